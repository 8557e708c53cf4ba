// mes-host setup DIR: makes a workstation in DIR that runs as it is: DIR/host.ini (the example host
// INI built into the program, every key explained, with this workstation's values), the caption
// files the program ships copied where that INI makes the rule look, and the run command to use.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <system_error>

#include "CommandSupport.h"
#include "Commands.h"
#include "com/Failure.h"
#include "com/IniText.h"
#include "com/Strings.h"
#include "hostobjects/HostClient.h"

namespace meshost::embedded {
extern const char HostIniExample[];
}  // namespace meshost::embedded

namespace meshost::app {

namespace {

namespace fs = std::filesystem;

constexpr const char* CaptionFiles[] = {"Charset_BIG5.ini", "Charset_EN.ini"};

struct SetupOptions {
  std::string dir;
  std::string environment = "PROD";
  std::string clientId;
  const CLI::Option* clientIdOption = nullptr;  // given: clientId, even empty, is the ClientId
  std::string endpoint;
  bool force = false;
};

// This program's file, read from the system, so that a moved or unpacked tree finds its data.
fs::path programFile() {
  std::error_code error;
  const fs::path self = fs::read_symlink("/proc/self/exe", error);
  return error ? fs::path() : self;
}

// The data the program ships: share/ov-cancelscrap beside its bin/ folder, installed or in the
// build tree alike.
fs::path dataFolder(const fs::path& program) {
  return (program.parent_path() / ".." / "share" / "ov-cancelscrap").lexically_normal();
}

// How to name this program in a command to paste: "mes-host" when that is what PATH finds.
std::string programName(const fs::path& program) {
  const char* path = std::getenv("PATH");
  std::error_code error;
  for (const std::string& folder : com::text::split(path ? path : "", ":")) {
    if (folder.empty()) continue;
    const fs::path candidate = fs::path(folder) / "mes-host";
    if (::access(candidate.c_str(), X_OK) != 0) continue;
    return fs::equivalent(candidate, program, error) ? "mes-host" : program.string();
  }
  return program.string();
}

// A word for a POSIX shell: as it is when it holds nothing the shell would read, else quoted.
std::string shellWord(const std::string& word) {
  const bool plain = !word.empty() && word.find_first_not_of(
                                          "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                          "0123456789_-+./:=,@%") == std::string::npos;
  if (plain) return word;
  std::string quoted = "'";
  for (const char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// Why the environment's name cannot be a folder of DIR, or nothing.
std::optional<std::string> unusableEnvironment(const std::string& name) {
  if (name.empty() || name == "." || name == ".." || name.find_first_of("/\\") != std::string::npos ||
      com::text::trim(name) != name || name.find_first_of(std::string("\0\r\n\t", 4)) != std::string::npos)
    return "--environment \"" + com::text::terminalSafe(name) +
           "\" cannot name a folder (no \"/\", \"\\\", blanks at either end or line breaks)";
  return std::nullopt;
}

int setUp(const SetupOptions& options) {
  if (const std::optional<std::string> problem = unusableEnvironment(options.environment)) {
    std::cerr << "mes-host: setup: " << *problem << std::endl;
    return ExitUsage;
  }
  const fs::path dir = fs::absolute(options.dir).lexically_normal();
  // "DIR/" and "DIR" alike: the INI names the folder without a trailing "/" of its own.
  const fs::path home = dir.has_filename() ? dir : dir.parent_path();
  const fs::path ini = home / "host.ini";
  const std::string clientId = options.clientIdOption->count() ? options.clientId : defaultClientId(ini);
  if (const std::optional<std::string> problem = unusableClientId(clientId)) {
    std::cerr << "mes-host: setup: --client-id: " << *problem << std::endl;
    return ExitUsage;
  }
  std::error_code error;
  if (fs::exists(fs::symlink_status(ini, error)) && !options.force) {
    std::cerr << "mes-host: setup: " << ini.string() << " already exists; --force replaces it" << std::endl;
    return ExitUsage;
  }

  const fs::path program = programFile();
  const fs::path captionsFrom = dataFolder(program) / "INI";
  for (const char* file : CaptionFiles) {
    if (!fs::is_regular_file(captionsFrom / file, error)) {
      std::cerr << "mes-host: setup: the caption file " << (captionsFrom / file).string()
                << " that comes with the program is missing" << std::endl;
      return ExitFailed;
    }
  }

  com::IniText text{std::string(embedded::HostIniExample)};
  try {
    text = com::IniText(text.withValue("Host", "RootPath", home.string() + "/"));
    text = com::IniText(text.withValue("Host", "Environment", options.environment));
    text = com::IniText(text.withValue("Host", "ClientId", clientId));
    text = com::IniText(text.withValue("Host", "LogFile", (home / "mes-host.log").string()));
    if (!options.endpoint.empty())
      text = com::IniText(text.withValue("MessageBus", "Endpoint", options.endpoint));
  } catch (const com::Failure& failure) {
    // A value the INI cannot hold as given (a line break in a folder name or an endpoint).
    std::cerr << "mes-host: setup: " << failure.description() << std::endl;
    return ExitUsage;
  }

  const fs::path captionsTo = home / options.environment / "INI";
  fs::create_directories(captionsTo, error);
  if (error) {
    std::cerr << "mes-host: setup: cannot make " << captionsTo.string() << ": " << error.message()
              << std::endl;
    return ExitFailed;
  }
  for (const char* file : CaptionFiles) {
    fs::copy_file(captionsFrom / file, captionsTo / file, fs::copy_options::overwrite_existing, error);
    if (error) {
      std::cerr << "mes-host: setup: cannot copy " << (captionsFrom / file).string() << " to "
                << captionsTo.string() << ": " << error.message() << std::endl;
      return ExitFailed;
    }
  }
  com::writeFileAtomically(ini, text.text());

  const std::string name = programName(program);
  const fs::path script = dataFolder(program) / "demo" / "cancel-scrap.script";
  std::cout << "workstation set up in " << home.string() << "\n"
            << "  host INI       " << ini.string() << " (ClientId " << clientId << ", log "
            << (home / "mes-host.log").string() << ")\n"
            << "  caption files  " << captionsTo.string() << "/\n"
            << "Run the rule on a lot there (`" << name
            << " lots --scrapped` lists the lots it can run on):\n"
            << "  " << shellWord(name) << " run OV_CancelScrap.RuleInstance --ini " << shellWord(ini.string())
            << " --lot LOT-A001\n"
            << "Without a display, let the demo's scripted operator work the windows: add\n"
            << "  --script " << shellWord(script.string()) << " --narrate" << std::endl;
  return ExitOk;
}

}  // namespace

void addSetupCommand(CommandLine& commandLine) {
  auto options = std::make_shared<SetupOptions>();
  CLI::App& setup = commandLine.addCommand(
      "setup",
      "Makes a workstation in DIR: DIR/host.ini (every key explained; log, caption files and home\n"
      "folder in DIR) and the caption files, and prints the run command to use.\n\n"
      "The ClientId is built from the host name unless --client-id gives one; either must fit the\n"
      "group history key. An existing DIR/host.ini is kept unless --force is given.",
      {ExitOk,
       {ExitFailed, "the caption files that come with the program are missing, or DIR cannot be written"},
       {ExitUsage, "bad usage, DIR/host.ini exists, or a value the workstation cannot take"}},
      [=] { return guarded("setup " + options->dir, [&] { return setUp(*options); }); });
  setup.add_option("DIR", options->dir, "the workstation's folder (made when missing)")
      ->required()
      ->type_name("");
  setup
      .add_option("--environment", options->environment,
                  "the environment's name, a folder of DIR (default: PROD)")
      ->type_name("NAME");
  options->clientIdOption = setup
                                .add_option("--client-id", options->clientId,
                                            "this workstation's ClientId (default: from the host name)")
                                ->type_name("ID");
  setup
      .add_option("--endpoint", options->endpoint, "where the host publishes its messages (default: no bus)")
      ->type_name("URL");
  setup.add_flag("--force", options->force, "replace an existing DIR/host.ini");
}

}  // namespace meshost::app
