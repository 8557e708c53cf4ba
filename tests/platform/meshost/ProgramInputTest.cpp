// mes-host given broken databases, damaged or misplaced modules, files that are no text files and
// scripts that do not fit the run: each ends with a message and its exit status, never a signal.
#include <gtest/gtest.h>

#include <fstream>

#include "FileText.h"
#include "FixtureRule.h"
#include "HostProgram.h"
#include "HostProgramTest.h"

namespace {

namespace fs = std::filesystem;
using test_support::contains;
using test_support::ProgramRun;
using test_support::readFile;
using test_support::runProgram;
using test_support::writeFile;

// Runs the sqlite3 command-line tool on one file, with that file's own folder as working folder.
// The tool creates a database that is not there yet, which the foreign-database test relies on.
// Callers check exitCode themselves.
ProgramRun sqlite(const fs::path& file, const std::string& sql) {
  return runProgram("sqlite3", {QString::fromStdString(file.string()), QString::fromStdString(sql)},
                    file.parent_path());
}

class MesHostInput : public meshost_test::HostProgramTest {
 protected:
  // The base set-up has to come first and to succeed: the macro leaves this function when it
  // failed, so no file is written on top of a half-made fixture.
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(HostProgramTest::SetUp());
    writeFile(m_dir / "host.ini", "[Host]\nClientId=WS-T\nLogFile=" + (m_dir / "host.log").string() + "\n");
    writeFile(m_dir / "hide.script", "click cmdHide\n");
  }

  // Runs the fixture rule for LOT-A001 and lets a test replace just the part it wants to spoil.
  // Bare file names are looked up in the test's folder, because that is the program's working
  // folder; absolute paths work as well.
  ProgramRun run(const std::string& script = "hide.script", const std::string& ini = "host.ini",
                 std::map<std::string, std::string> env = {},
                 const std::string& progId = meshost_fixture::ProgId) {
    return host({"run", QString::fromStdString(progId), "--lot", "LOT-A001", "--ini",
                 QString::fromStdString(ini), "--script", QString::fromStdString(script)},
                std::move(env));
  }
};

TEST_F(MesHostInput, DatabaseErrorsWhileSelectingTheLotEndWithAMessage) {
  struct Case {
    const char* name;
    std::string sql;  // what breaks a copy of the site database
    std::string error;
  };
  const Case cases[] = {
      {"no FW_LOT", "DROP VIEW LOTBROWSER; DROP TABLE FW_LOT;", "no such table: FW_LOT"},
      {"no FW_LOT_ATTRIBUTE", "DROP VIEW LOTBROWSER; DROP TABLE FW_LOT_ATTRIBUTE;",
       "no such table: FW_LOT_ATTRIBUTE"},
      {"no FW_STEP_RULE", "DROP TABLE FW_STEP_RULE;", "no such table: FW_STEP_RULE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path broken = m_dir / "broken.db";
    // Each case damages a fresh copy, so the site database stays whole and the cases do not add
    // up. Without overwrite_existing the second pass would throw, because broken.db is still there
    // from the first.
    fs::copy_file(site(), broken, fs::copy_options::overwrite_existing);
    // With foreign keys enforced, SQLite deletes a table's rows before dropping it and can refuse
    // when other tables refer to them.
    ASSERT_EQ(sqlite(broken, "PRAGMA foreign_keys = OFF; " + c.sql).exitCode, 0);
    const ProgramRun r = run("hide.script", "host.ini", {{"MES_DATABASE", "sqlite:" + broken.string()}});
    EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
    // The 1 before the text is SQLite's general error code; a damaged file gives 11 instead, as
    // DamagedTablePageIsADatabaseError expects.
    EXPECT_TRUE(contains(r.err, "mes-host: cannot select lot LOT-A001: 1 " + c.error)) << r.err;
    // The C++ runtime prints these words when an exception leaves the program uncaught, so their
    // absence shows that the error was handled.
    EXPECT_FALSE(contains(r.err, "terminate called")) << r.err;
  }
}

TEST_F(MesHostInput, ForeignDatabaseIsRefusedAndLeftAsItWas) {
  const fs::path foreign = m_dir / "foreign.db";
  ASSERT_EQ(sqlite(foreign,
                   "CREATE TABLE invoices (id INTEGER PRIMARY KEY, total REAL);"
                   "INSERT INTO invoices (total) VALUES (12.5);")
                .exitCode,
            0);
  const std::string before = readFile(foreign);
  const std::map<std::string, std::string> env{{"MES_DATABASE", "sqlite:" + foreign.string()}};
  for (const QStringList& args :
       {QStringList{"history", "LOT-A001"}, QStringList{"upgrade"}, QStringList{}}) {
    const ProgramRun r = args.isEmpty() ? run("hide.script", "host.ini", env) : host(args, env);
    EXPECT_EQ(r.exitCode, 2) << r.out << r.err;
    EXPECT_TRUE(contains(r.err, "mes-host: the database sqlite:" + foreign.string() +
                                    " is not a site database of this release or an earlier one: it has no "
                                    "MES_SCHEMA_VERSION table"))
        << r.err;
  }
  EXPECT_EQ(readFile(foreign), before) << "the foreign file was changed";
  EXPECT_EQ(sqlite(foreign, "PRAGMA journal_mode;").out, "delete\n");
}

TEST_F(MesHostInput, DamagedTablePageIsADatabaseError) {
  // The schema stays readable, so the file opens; the page that holds FW_LOT is garbage.
  const fs::path damaged = m_dir / "damaged.db";
  // VACUUM INTO writes a complete single-file copy, so no table content is left behind in a
  // separate journal. It needs a target that does not exist yet or is empty.
  ASSERT_EQ(sqlite(site(), "VACUUM INTO '" + damaged.string() + "';").exitCode, 0);
  const ProgramRun where = sqlite(damaged, "SELECT rootpage FROM sqlite_master WHERE name = 'FW_LOT';");
  const ProgramRun pageSize = sqlite(damaged, "PRAGMA page_size;");
  // stoul stops at the line break that sqlite3 prints after the number. If the query found nothing
  // it throws, and the test fails here instead of damaging the wrong page.
  const std::size_t page = std::stoul(where.out);
  const std::size_t size = std::stoul(pageSize.out);
  std::string bytes = readFile(damaged);
  // Keeps the loop below inside the string, whose bytes it writes without a bounds check.
  ASSERT_GE(bytes.size(), page * size);
  // SQLite counts pages from 1, so page 5 of 4096 bytes covers offsets 16384 to 20479. The pattern
  // changes only the low six bits of 0xA5, which gives bytes from 0x80 to 0xBF; the first one,
  // 0xA5, is no valid b-tree page type, so the page cannot pass for an empty table.
  for (std::size_t i = (page - 1) * size; i < page * size; ++i)
    bytes[i] = static_cast<char>(0xA5 ^ (i & 0x3F));
  writeFile(damaged, bytes);
  const std::map<std::string, std::string> env{{"MES_DATABASE", "sqlite:" + damaged.string()}};
  const ProgramRun r = run("hide.script", "host.ini", env);
  EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
  // 11 is SQLite's code for a corrupt database.
  EXPECT_TRUE(contains(r.err, "mes-host: cannot select lot LOT-A001: 11 database disk image is malformed"))
      << r.err;
}

TEST_F(MesHostInput, TruncatedModuleIsRefusedByRegisterAndRun) {
  const std::string module = readFile(FIXTURE_RULE_MODULE);
  // Three cuts at very different depths, so that the check cannot depend on one particular part of
  // the module being absent. The assertion on the size makes sure that each is a real cut.
  for (std::size_t size : {std::size_t{1000}, std::size_t{50000}, std::size_t{200000}}) {
    SCOPED_TRACE(size);
    ASSERT_LT(size, module.size());
    const fs::path cut = m_dir / "cut.so";
    writeFile(cut, module.substr(0, size));
    const ProgramRun reg = host({"register", QString::fromStdString(cut.string())});
    // The same damage ends with 1 when registering and with 4 when running, where it means that
    // the rule could not be created.
    EXPECT_EQ(reg.exitCode, 1) << reg.out << reg.err;
    EXPECT_TRUE(contains(reg.err, cut.string() + ": not loadable: cut short")) << reg.err;

    // The registry entry written by hand, as a site's installation might leave it.
    std::string registry = readFile(m_dir / "registry");
    // Replaces the text from "module=" up to the line break, which stays, so the rest of the entry
    // is untouched. If the registry held no such line, replace would throw and the test would
    // fail.
    const std::size_t at = registry.find("module=");
    registry.replace(at, registry.find('\n', at) - at, "module=" + cut.string());
    writeFile(m_dir / "registry", registry);
    const ProgramRun r = run();
    EXPECT_EQ(r.exitCode, 4) << r.out << r.err;
    EXPECT_TRUE(contains(r.out + r.err, cut.string() + ": not loadable: cut short")) << r.out << r.err;
    // Registering the whole module has to work even while the registry names the damaged one, and
    // it gives the next size a good entry to start from.
    ASSERT_EQ(host({"register", FIXTURE_RULE_MODULE}).exitCode, 0);
  }
}

TEST_F(MesHostInput, RelativeModuleAndRegistryPathsAreNotFollowed) {
  fs::create_directories(m_dir / "sub");
  fs::copy_file(FIXTURE_RULE_MODULE, m_dir / "sub" / "x.so");
  const std::string original = readFile(m_dir / "registry");
  const std::string up = "../" + m_dir.path().filename().string() + "/sub/x.so";
  for (const std::string& relative : {std::string("./sub/x.so"), std::string("sub/x.so"), up}) {
    SCOPED_TRACE(relative);
    std::string registry = original;
    const std::size_t at = registry.find("module=");
    registry.replace(at, registry.find('\n', at) - at, "module=" + relative);
    writeFile(m_dir / "registry", registry);
    const ProgramRun r = run();
    EXPECT_EQ(r.exitCode, 4) << r.out << r.err;
    EXPECT_TRUE(contains(r.out + r.err, "module " + relative + ": module path is not absolute"))
        << r.out << r.err;
  }
  writeFile(m_dir / "registry", original);

  // A registry that cannot be found is a set-up error (2), for run and register alike, said plainly.
  const ProgramRun relativeRegistry = run("hide.script", "host.ini", {{"MES_REGISTRY", "registry"}});
  EXPECT_EQ(relativeRegistry.exitCode, 2) << relativeRegistry.out << relativeRegistry.err;
  EXPECT_EQ(relativeRegistry.err,
            "mes-host: registry: MES_REGISTRY must be an absolute path, not \"registry\"\n");
  const ProgramRun relativeRegister = host({"register", "sub/x.so"}, {{"MES_REGISTRY", "registry"}});
  EXPECT_EQ(relativeRegister.exitCode, 2) << relativeRegister.out << relativeRegister.err;
  EXPECT_EQ(relativeRegister.err, relativeRegistry.err);
  EXPECT_FALSE(fs::exists(m_dir / "sub" / "registry"));
  const ProgramRun relativeHome =
      run("hide.script", "host.ini", {{"MES_REGISTRY", ""}, {"XDG_CONFIG_HOME", ""}, {"HOME", "."}});
  EXPECT_FALSE(contains(relativeHome.out + relativeHome.err, "registry ./"))
      << relativeHome.out << relativeHome.err;

  // A module named on the command line is the one in the working folder, registered by its full path.
  const ProgramRun reg = host({"register", "sub/x.so"});
  EXPECT_EQ(reg.exitCode, 0) << reg.err;
  EXPECT_TRUE(contains(readFile(m_dir / "registry"), "module=" + (m_dir / "sub" / "x.so").string() + "\n"));
}

TEST_F(MesHostInput, FoldersAndBinaryFilesWhereTextIsExpectedAreNamed) {
  fs::create_directory(m_dir / "folder");
  // The length is given because the text holds a zero byte that would otherwise end it: 14 bytes
  // for the first line, then the zero, 0x7F and the three letters make 19. The literal is split
  // because the E would otherwise be read as a further hex digit of \x7F.
  writeFile(m_dir / "binary", std::string("click cmdHide\n\0\x7F"
                                          "ELF",
                                          19));
  struct Case {
    const char* name;
    std::string script;
    std::string ini;
    std::string message;
  };
  const std::string folder = (m_dir / "folder").string();
  const std::string binary = (m_dir / "binary").string();
  const Case cases[] = {
      {"script folder", folder, "host.ini",
       "script " + folder + ": line 0: cannot read the script " + folder + ": is a folder, not a file"},
      {"script binary", binary, "host.ini", "cannot read the script " + binary + ": is not a text file"},
      {"INI folder", "hide.script", folder, "INI file " + folder + ": is a folder, not a file"},
      {"INI binary", "hide.script", binary, "INI file " + binary + ": is not a text file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ProgramRun r = run(c.script, c.ini);
    EXPECT_EQ(r.exitCode, 2) << r.out << r.err;
    EXPECT_TRUE(contains(r.err, c.message)) << r.err;
    // A result line would mean that the rule was run in spite of the unusable input.
    EXPECT_FALSE(contains(r.out, "Result:")) << r.out;
  }
}

TEST_F(MesHostInput, ScriptStepsLeftWhenTheRuleEndsAreNamedAndExitThree) {
  writeFile(m_dir / "long.script",
            "type txtInput x\nclick cmdHide\n# after the window is gone\nclick cmdSend\nclick cmdHide\n");
  const ProgramRun r = run("long.script");
  EXPECT_EQ(r.exitCode, 3) << r.out << r.err;
  EXPECT_TRUE(contains(r.out, "Result: DONE|x||")) << r.out;
  EXPECT_TRUE(contains(r.err,
                       "operator: the rule ended before the script did; first step never reached: line 4: "
                       "click cmdSend\n"))
      << r.err;
}

TEST_F(MesHostInput, HistoryShowsControlCharactersEscaped) {
  // The characters go in through char(), so they reach the table raw, past any check the host
  // makes when it writes history itself. The line break followed by "reason" imitates a further
  // record in the listing.
  ASSERT_EQ(sqlite(site(),
                   "INSERT INTO FW_WIP_HISTORY (LOTID, RULE_NAME, USER_NAME, GROUPHISTKEY, REASON_CODE, "
                   "DESCRIPTION, COMMENTS, TXN_TIME) VALUES ('LOT-A001', 'OV_CancelScrap', 'op' || "
                   "char(27) || ']0;owned' || char(7), 'K1', 'CS01', 'd', 'red' || char(27) || '[31m' || "
                   "char(10) || '  reason  faked' || char(13) || char(9) || char(127) || char(155) || "
                   "'中文', '2026-01-01 10:00:00');")
                .exitCode,
            0);
  const ProgramRun r = host({"history", "LOT-A001"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(contains(r.out, "by op\\x1B]0;owned\\x07  code")) << r.out;
  EXPECT_TRUE(contains(r.out, "comment \"red\\x1B[31m\\n  reason  faked\\r\\t\\x7F\\u009B中文\"")) << r.out;
  // Line breaks are allowed, since the listing has lines of its own. The cast matters where char
  // is signed: the bytes of Chinese text would be negative there and count as below 0x20.
  for (char c : r.out)
    EXPECT_FALSE((static_cast<unsigned char>(c) < 0x20 && c != '\n') || c == 0x7F) << int(c);
}

// Lot ids, script words and what the rule gives back reach the terminal escaped, so that none of
// them can clear the screen, retitle it, turn the text's direction or forge a line.
TEST_F(MesHostInput, EveryEchoOfALotIdScriptWordOrResultIsEscaped) {
  const std::string hostile = "X\x1B[2J\x1B]0;t\x07\u202E\n  faked\u2066";
  const std::string shown = "X\\x1B[2J\\x1B]0;t\\x07\\u202E\\n  faked\\u2066";
  writeFile(m_dir / "hostile.script", "type txtInput " + hostile.substr(0, hostile.find('\n')) +
                                          "\nclick cmdHide\nclick cmd\x1B[31mNext\n");
  const QString lot = QString::fromStdString(hostile);
  const ProgramRun runs[] = {
      host({"run", QString::fromStdString(meshost_fixture::ProgId), "--lot", lot, "--ini", "host.ini",
            "--script", "hostile.script", "--narrate"}),
      host({"reconcile", "--lot", lot}),
      host({"history", lot}),
  };
  EXPECT_TRUE(contains(runs[0].err, "mes-host: lot " + shown + " is not in the host")) << runs[0].err;
  EXPECT_TRUE(contains(runs[0].out, "operator: types \"X\\x1B[2J\\x1B]0;t\\x07\\u202E\" into txtInput"))
      << runs[0].out;
  EXPECT_TRUE(contains(runs[0].err, "first step never reached: line 3: click cmd\\x1B[31mNext"))
      << runs[0].err;
  EXPECT_TRUE(contains(runs[1].out, shown + ": ")) << runs[1].out;
  EXPECT_TRUE(contains(runs[2].err, "mes-host: lot " + shown + " is not in the host and has no records"))
      << runs[2].err;
  for (const ProgramRun& r : runs) {
    for (const std::string& text : {r.out, r.err}) {
      for (char c : text) EXPECT_FALSE(static_cast<unsigned char>(c) < 0x20 && c != '\n') << int(c) << text;
      EXPECT_FALSE(contains(text, "\u202E") || contains(text, "\u2066")) << text;
      EXPECT_FALSE(contains(text, "\n  faked")) << text;
    }
  }
}

TEST_F(MesHostInput, SiteDatabaseOnAReadOnlyMediumIsNamedAsSuch) {
  // A read-only bind mount of the folder, in a mount namespace of the test's own.
  fs::create_directory(m_dir / "ro");
  fs::copy_file(site(), m_dir / "ro" / "site.db");
  const std::string folder = (m_dir / "ro").string();
  // Binds the folder onto itself, so the path in MES_DATABASE stays the same and only writing is
  // barred. exec puts the host in the shell's place, so the exit status checked below is the
  // host's own.
  const std::string command = "mount --bind -o ro '" + folder + "' '" + folder + "' && exec '" +
                              MES_HOST_PROGRAM + "' history LOT-A001";
  const ProgramRun r = runProgram("unshare", {"-m", "sh", "-c", QString::fromStdString(command)},
                                  m_dir.path(), {{"MES_DATABASE", "sqlite:" + folder + "/site.db"}});
  // These signs mean that the namespace or the mount could not be set up, as is common without the
  // needed rights. The host was then not tested at all, so the test is skipped and not failed.
  if (r.exitCode == -1 || contains(r.err, "unshare:") || contains(r.err, "mount:"))
    GTEST_SKIP() << "no mount namespace here: " << r.err;
  EXPECT_EQ(r.exitCode, 2) << r.out << r.err;
  EXPECT_TRUE(contains(r.err, "site.db cannot be written: Read-only file system")) << r.err;
}

}  // namespace
