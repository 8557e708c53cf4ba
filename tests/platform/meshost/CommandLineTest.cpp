// The command lines of mes-host and mes-alarms as a user meets them: --help and --version on every
// program and command, usage errors on stderr with exit status 2, nothing done on the way.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <sstream>

#include "FileText.h"
#include "HostProgram.h"
#include "TempFolder.h"

namespace {

using test_support::contains;
using test_support::ProgramRun;
using test_support::runProgram;
using test_support::TempFolder;

const std::string Version = MES_VERSION;

// path is what gets started, and name is what the help prints after "Usage:". command goes ahead
// of the flags a test adds.
struct Program {
  std::string path;
  std::string name;
  QStringList command;  // empty for the program itself
};

class CommandLine : public ::testing::Test {
 protected:
  // Points the child process at a database and registry inside the test's own folder, so that no
  // real site is touched. The offscreen platform lets Qt programs start without a display.
  ProgramRun run(const std::string& program, const QStringList& args) {
    return runProgram(program, args, m_dir.path(),
                      {{"MES_DATABASE", "sqlite:" + (m_dir / "site.db").string()},
                       {"MES_REGISTRY", (m_dir / "registry").string()},
                       {"QT_QPA_PLATFORM", "offscreen"}});
  }

  // mes-host, every command its --help lists, and mes-alarms.
  std::vector<Program> programs() {
    std::vector<Program> all{{MES_HOST_PROGRAM, "mes-host", {}}};
    const std::string help = run(MES_HOST_PROGRAM, {"--help"}).out;
    // The heading with its two line breaks is 11 characters long, hence the 11 added below. If it
    // is not found, the text to scan is empty and no command is collected.
    const auto list = help.find("\nCommands:\n");
    // Takes a name only after exactly two spaces, so lines indented further, such as wrapped
    // descriptions, are skipped.
    const std::regex command(R"(^  ([a-z][a-z-]*) )");
    std::istringstream lines(help.substr(list == std::string::npos ? help.size() : list + 11));
    for (std::string line; std::getline(lines, line) && !line.empty();)
      if (std::smatch m; std::regex_search(line, m, command))
        all.push_back({MES_HOST_PROGRAM, "mes-host " + m[1].str(), {QString::fromStdString(m[1].str())}});
    all.push_back({MES_ALARMS_PROGRAM, "mes-alarms", {}});
    return all;
  }

  TempFolder m_dir;
};

TEST_F(CommandLine, MesHostListsItsCommands) {
  std::vector<std::string> names;
  for (const Program& program : programs()) names.push_back(program.name);
  for (const char* command : {"init", "register", "unregister", "setup", "lots", "run", "history", "report"})
    EXPECT_NE(std::find(names.begin(), names.end(), std::string("mes-host ") + command), names.end())
        << command;
}

TEST_F(CommandLine, HelpAndVersionOnStdoutForEveryProgramAndCommand) {
  for (const Program& program : programs()) {
    SCOPED_TRACE(program.name);
    for (const char* flag : {"--help", "-h"}) {
      const ProgramRun help = run(program.path, QStringList(program.command) << flag);
      EXPECT_EQ(help.exitCode, 0) << help.err;
      EXPECT_EQ(help.out.rfind("Usage: " + program.name + " ", 0), 0u) << help.out;
      EXPECT_TRUE(contains(help.out, "\nExit status:\n  0  ")) << help.out;
      EXPECT_TRUE(contains(help.out, "  2  bad usage")) << help.out;
      EXPECT_EQ(help.err, "");
    }
    const ProgramRun version = run(program.path, QStringList(program.command) << "--version");
    EXPECT_EQ(version.exitCode, 0) << version.err;
    EXPECT_EQ(version.out, program.name.substr(0, program.name.find(' ')) + " " + Version +
                               "\nCopyright (C) " + MES_COPYRIGHT + "\n");
    EXPECT_EQ(version.err, "");
  }
  // Help ahead of what would be a usage error still answers with help.
  EXPECT_EQ(run(MES_HOST_PROGRAM, {"run", "--help", "--no-such-option"}).exitCode, 0);
}

// Every option a --help shows is described in the program's manual page.
TEST_F(CommandLine, TheManualPagesDescribeEveryOptionOfTheHelp) {
  const std::regex option(R"((?:^|[ ,])(--[a-z][a-z-]*))");
  for (const Program& program : programs()) {
    SCOPED_TRACE(program.name);
    const std::string binary = program.name.substr(0, program.name.find(' '));
    const std::string page =
        test_support::readFile(std::filesystem::path(MESHOST_DOCS_DIR) / "man" / (binary + ".1"));
    ASSERT_FALSE(page.empty());
    if (!program.command.empty()) {
      EXPECT_TRUE(
          std::regex_search(page, std::regex("\\n\\.BI? " + program.command.front().toStdString() + "\\b")));
    }
    const std::string help = run(program.path, QStringList(program.command) << "--help").out;
    for (auto m = std::sregex_iterator(help.begin(), help.end(), option); m != std::sregex_iterator(); ++m) {
      std::string roff = (*m)[1].str();
      for (std::size_t at = 0; (at = roff.find('-', at)) != std::string::npos; at += 2) roff.insert(at, "\\");
      EXPECT_NE(page.find(roff), std::string::npos) << (*m)[1].str() << " is not in " << binary << ".1";
    }
  }
}

TEST_F(CommandLine, HelpAndVersionDoNothingElse) {
  // These arguments would otherwise start real work. The two paths checked below are the ones
  // run() hands to the program, so a file there means that the command began before it answered.
  for (const QStringList& args : {QStringList{"init", "--demo", "--help"}, QStringList{"init", "--version"},
                                  QStringList{"register", "module.so", "--help"}}) {
    SCOPED_TRACE(args.join(' ').toStdString());
    EXPECT_EQ(run(MES_HOST_PROGRAM, args).exitCode, 0);
    EXPECT_FALSE(std::filesystem::exists(m_dir / "site.db"));
    EXPECT_FALSE(std::filesystem::exists(m_dir / "registry"));
  }
}

TEST_F(CommandLine, UsageErrorsNameTheProblemOnStderrAndExit2) {
  struct Case {
    std::string program;
    QStringList args;
    std::string message;  // in stderr
    std::string helpFor;  // the command whose --help the message points to
  };
  const Case cases[] = {
      {MES_HOST_PROGRAM, {}, "mes-host: no command given", "mes-host"},
      // One wording for arguments nothing takes, CLI11's, with the arguments in their order.
      {MES_HOST_PROGRAM, {"bogus"}, "mes-host: The following argument was not expected: bogus\n", "mes-host"},
      {MES_HOST_PROGRAM,
       {"--bogus"},
       "mes-host: The following argument was not expected: --bogus\n",
       "mes-host"},
      {MES_HOST_PROGRAM,
       {"init", "--demo", "a", "b"},
       "mes-host init: The following arguments were not expected: a b\n",
       "mes-host init"},
      {MES_HOST_PROGRAM, {"init", "--demo", "extra"}, "mes-host init: ", "mes-host init"},
      {MES_HOST_PROGRAM, {"init", "--bogus"}, "--bogus", "mes-host init"},
      {MES_HOST_PROGRAM, {"register"}, "MODULE", "mes-host register"},
      {MES_HOST_PROGRAM, {"unregister", "a.so", "b.so"}, "b.so", "mes-host unregister"},
      {MES_HOST_PROGRAM, {"run", "Rule.Id", "--ini", "host.ini"}, "--lot", "mes-host run"},
      {MES_HOST_PROGRAM, {"run", "Rule.Id", "--lot", "A"}, "--ini", "mes-host run"},
      {MES_HOST_PROGRAM, {"run", "--lot", "A", "--ini", "host.ini"}, "PROGID", "mes-host run"},
      {MES_HOST_PROGRAM,
       {"run", "Rule.Id", "--lot", "A", "B", "C", "--ini", "host.ini"},
       "mes-host run: The following arguments were not expected: B C\n",
       "mes-host run"},
      {MES_HOST_PROGRAM, {"setup"}, "DIR", "mes-host setup"},
      {MES_HOST_PROGRAM, {"lots", "--scraped"}, "--scraped", "mes-host lots"},
      {MES_HOST_PROGRAM, {"run", "Rule.Id", "--lot"}, "--lot", "mes-host run"},
      {MES_HOST_PROGRAM,
       {"run", "Rule.Id", "--lot", "A", "--ini", "host.ini", "--narrate"},
       "mes-host run: --narrate requires --script",
       "mes-host run"},
      {MES_HOST_PROGRAM, {"history"}, "LOTID", "mes-host history"},
      {MES_HOST_PROGRAM, {"report", "--format", "xml"}, "--format", "mes-host report"},
      {MES_HOST_PROGRAM, {"report", "--from", "yesterday"}, "--from", "mes-host report"},
      // An empty lot or a blank user would act on every lot, or record nobody.
      {MES_HOST_PROGRAM,
       {"run", "Rule.Id", "--lot", "", "--ini", "host.ini"},
       "mes-host run: --lot: needs a value that is not empty or blank, not ''",
       "mes-host run"},
      {MES_HOST_PROGRAM,
       {"run", "Rule.Id", "--lot", "A", "--lot", " \t", "--ini", "host.ini"},
       "needs a value that is not empty or blank, not ' \\t'",
       "mes-host run"},
      {MES_HOST_PROGRAM,
       {"run", "Rule.Id", "--lot", "A", "--ini", "host.ini", "--user", " "},
       "mes-host run: --user: needs a value that is not empty or blank",
       "mes-host run"},
      {MES_HOST_PROGRAM,
       {"reconcile", "--lot", ""},
       "mes-host reconcile: --lot: needs a value",
       "mes-host reconcile"},
      {MES_HOST_PROGRAM, {"report", "--lot", ""}, "mes-host report: --lot: needs a value", "mes-host report"},
      {MES_HOST_PROGRAM,
       {"report", "--user", "  "},
       "mes-host report: --user: needs a value",
       "mes-host report"},
      {MES_ALARMS_PROGRAM, {}, "mes-alarms: --endpoint is required (or --list)", "mes-alarms"},
      // A port outside 1-65535 would be waited on for ever.
      {MES_ALARMS_PROGRAM,
       {"--endpoint", "tcp://127.0.0.1:0"},
       "mes-alarms: --endpoint: a tcp endpoint needs a port from 1 to 65535 (tcp://HOST:PORT), not "
       "tcp://127.0.0.1:0",
       "mes-alarms"},
      {MES_ALARMS_PROGRAM, {"--endpoint", "tcp://127.0.0.1:99999"}, "port from 1 to 65535", "mes-alarms"},
      {MES_ALARMS_PROGRAM, {"--endpoint", "tcp://[::1]:-5"}, "port from 1 to 65535", "mes-alarms"},
      {MES_ALARMS_PROGRAM, {"--endpoint", "tcp://host"}, "port from 1 to 65535", "mes-alarms"},
      {MES_ALARMS_PROGRAM,
       {"--endpoint", "ipc://x", "--endpoint", "tcp://127.0.0.1:*"},
       "port from 1 to 65535",
       "mes-alarms"},
      {MES_ALARMS_PROGRAM, {"--endpoint", "ipc://x", "--count", "0"}, "--count", "mes-alarms"},
      {MES_ALARMS_PROGRAM, {"--endpoint", "ipc://x", "--count", "2x"}, "--count", "mes-alarms"},
      {MES_ALARMS_PROGRAM, {"--endpoint", "ipc://x", "--timeout-ms", "-1"}, "--timeout-ms", "mes-alarms"},
      {MES_ALARMS_PROGRAM, {"--endpoint", "ipc://x", "--bogus", "1"}, "--bogus", "mes-alarms"},
      {MES_ALARMS_PROGRAM,
       {"--endpoint", "ipc://x", "--json", "--raw"},
       "mes-alarms: --json excludes --raw",
       "mes-alarms"},
      // --list takes none of the options of the bus.
      {MES_ALARMS_PROGRAM,
       {"--list", "--endpoint", "ipc://x"},
       "mes-alarms: --endpoint excludes --list",
       "mes-alarms"},
      {MES_ALARMS_PROGRAM,
       {"--list", "--subject", "S"},
       "mes-alarms: --subject excludes --list",
       "mes-alarms"},
      {MES_ALARMS_PROGRAM, {"--list", "--store"}, "mes-alarms: --store excludes --list", "mes-alarms"},
      {MES_ALARMS_PROGRAM, {"--list", "--count", "1"}, "mes-alarms: --count excludes --list", "mes-alarms"},
      {MES_ALARMS_PROGRAM,
       {"--list", "--timeout-ms", "1"},
       "mes-alarms: --timeout-ms excludes --list",
       "mes-alarms"},
      {MES_ALARMS_PROGRAM,
       {"--endpoint", "ipc://x", "--from", "2026-01-01"},
       "mes-alarms: --from requires --list",
       "mes-alarms"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.helpFor + " " + c.args.join(' ').toStdString());
    const ProgramRun usage = run(c.program, c.args);
    EXPECT_EQ(usage.exitCode, 2);
    EXPECT_TRUE(contains(usage.err, c.message)) << usage.err;
    EXPECT_TRUE(contains(usage.err, "Try '" + c.helpFor + " --help'")) << usage.err;
    EXPECT_EQ(usage.out, "");
  }
}

}  // namespace
