// mes-host: the stand-in MES host.
//
//   mes-host init [--demo]        create the schema in $MES_DATABASE (and the demo data)
//   mes-host register MODULE      call the module's DllRegisterServer
//   mes-host unregister MODULE    call the module's DllUnregisterServer
//   mes-host run PROGID --lot LOTID [--lot LOTID ...] --ini FILE [--user NAME] [--script FILE] [--shots DIR]
//   mes-host history LOTID        print what was recorded about the lot, by group history key
//
// Exit statuses: see HostCommands.h.
#include <iostream>
#include <string>
#include <vector>

#include "HostCommands.h"

namespace {

using namespace meshost::app;

int usage(const std::string& problem) {
  std::cerr << "mes-host: " << problem << "\n"
            << "usage: mes-host init [--demo]\n"
            << "       mes-host register MODULE\n"
            << "       mes-host unregister MODULE\n"
            << "       mes-host run PROGID --lot LOTID [--lot LOTID ...] --ini FILE [--user NAME]"
               " [--script FILE] [--shots DIR]\n"
            << "       mes-host history LOTID\n";
  return ExitUsage;
}

int run(const std::vector<std::string>& args, int& argc, char** argv) {
  RunOptions options;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg.rfind("--", 0) != 0) {
      if (!options.progId.empty()) return usage("run takes one PROGID (also got " + arg + ")");
      options.progId = arg;
      continue;
    }
    if (i + 1 >= args.size()) return usage("missing value after " + arg);
    const std::string& value = args[++i];
    if (arg == "--lot")
      options.lots.push_back(value);
    else if (arg == "--ini")
      options.ini = value;
    else if (arg == "--user")
      options.user = value;
    else if (arg == "--script")
      options.script = value;
    else if (arg == "--shots")
      options.shots = value;
    else
      return usage("unknown option " + arg);
  }
  if (options.progId.empty()) return usage("run needs the rule's PROGID");
  if (options.lots.empty()) return usage("run needs at least one --lot");
  if (options.ini.empty()) return usage("run needs --ini FILE");
  return runCommand(options, argc, argv);
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) return usage("no command");
  const std::string& command = args[0];
  if (command == "init") {
    if (args.size() > 2 || (args.size() == 2 && args[1] != "--demo")) return usage("init takes only --demo");
    return initCommand(args.size() == 2, argc, argv);
  }
  if (command == "register" || command == "unregister") {
    if (args.size() != 2) return usage(command + " takes one MODULE");
    return registerCommand(args[1], command == "unregister");
  }
  if (command == "run") return run(args, argc, argv);
  if (command == "history") {
    if (args.size() != 2) return usage("history takes one LOTID");
    return historyCommand(args[1], argc, argv);
  }
  return usage("unknown command " + command);
}
