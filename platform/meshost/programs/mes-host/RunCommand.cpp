// mes-host run PROGID --lot LOTID... --ini FILE: runs a rule on each lot in turn, in the host's
// windows, and prints "Result: TEXT" for each; with --script a scripted operator works the windows.
#include <QApplication>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "CommandSupport.h"
#include "Commands.h"
#include "com/Failure.h"
#include "com/Loader.h"
#include "com/Strings.h"
#include "hostobjects/Host.h"
#include "hostobjects/LogFile.h"
#include "hostobjects/ProcessMemory.h"
#include "hostobjects/QtSurroundings.h"
#include "toolkit/Fonts.h"
#include "toolkit/Script.h"
#include "toolkit/ScriptedOperator.h"

namespace meshost::app {

namespace {

using com::text::terminalSafe;

// The log level of Qt's messages: below the host's faults (3), above the rules' trace lines (1).
constexpr std::int32_t QtMessageLevel = 2;

struct RunOptions {
  std::string progId;
  std::vector<std::string> lots;
  std::filesystem::path ini;
  std::string user;
  std::filesystem::path script;  // empty: no scripted operator
  std::filesystem::path shots;   // empty: the working folder
  bool narrate = false;          // the scripted operator prints a line on stdout for each step
};

int runRule(const RunOptions& options, int& argc, char** argv) {
  meshost::setUpHostMemory();
  // Without a display the windows still work, on the offscreen platform.
  if (unset("DISPLAY") && unset("WAYLAND_DISPLAY") && unset("QT_QPA_PLATFORM"))
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);

  if (!registryFound()) return ExitUsage;
  if (!std::filesystem::exists(options.ini)) {
    std::cerr << "mes-host: INI file not found: " << terminalSafe(options.ini.string()) << std::endl;
    return ExitUsage;
  }
  std::vector<toolkit::ScriptStep> steps;
  if (!options.script.empty()) {
    try {
      steps = toolkit::loadScript(options.script);
    } catch (const toolkit::ScriptError& error) {
      std::cerr << "mes-host: script " << terminalSafe(options.script.string()) << ": "
                << terminalSafe(error.what()) << std::endl;
      return ExitUsage;
    }
  }

  // Qt's own messages about its platform go to the host log once it is open, not to the terminal.
  const PrivateRuntimeFolder runtimeFolder;
  routeQtMessages(nullptr);
  // The font configuration loads while the host connects to its site and the rule prepares its
  // first form, which waits for it.
  QApplication app(argc, argv);
  toolkit::FontPreload fonts;

  std::unique_ptr<Host> host;
  try {
    host = std::make_unique<Host>(HostOptions{options.ini, options.user, {}});
  } catch (const com::Failure& failure) {
    std::cerr << "mes-host: " << terminalSafe(failure.description()) << std::endl;
    return ExitUsage;
  }
  for (const std::string& warning : host->warnings())
    std::cerr << "mes-host: warning: " << terminalSafe(warning) << std::endl;
  routeQtMessages(
      [log = host->log()](const std::string& text) { log->WriteLog(QtMessageLevel, "host: qt: " + text); });

  std::unique_ptr<toolkit::ScriptedOperator> scriptedOperator;
  if (!options.script.empty()) {
    toolkit::ScriptedOperator::Options operatorOptions;
    if (!options.shots.empty()) operatorOptions.shotsDir = options.shots;
    if (options.narrate) operatorOptions.narration = &std::cout;
    scriptedOperator = std::make_unique<toolkit::ScriptedOperator>(std::move(steps), operatorOptions);
    // The failure arrives inside the event loop of a window that nothing will close: end here.
    // The log is flushed line by line, so nothing written is lost.
    scriptedOperator->onFailure([runtime = runtimeFolder.path()](const std::string& reason) {
      std::cout << std::flush;
      std::cerr << "operator: " << terminalSafe(reason) << std::endl;
      std::error_code ignored;
      if (!runtime.empty()) std::filesystem::remove_all(runtime, ignored);
      std::_Exit(ExitOperator);
    });
  } else if (std::string(std::getenv("QT_QPA_PLATFORM") ? std::getenv("QT_QPA_PLATFORM") : "") ==
             "offscreen") {
    std::cerr << "mes-host: no display and no --script: the rule's windows will wait for nobody" << std::endl;
  }

  int status = ExitOk;
  for (const std::string& lotId : options.lots) {
    // A connection lost since the last lot (a restart, a failover) is opened again first.
    host->awaitSiteDatabase();
    try {
      if (!host->selectLot(lotId))
        std::cerr << "mes-host: lot " << terminalSafe(lotId)
                  << " is not in the host; the rule runs with no lot selected" << std::endl;
    } catch (const com::Failure& failure) {
      // The host's own tables cannot be read: a database of another application, or a damaged one.
      printFailure("cannot select lot " + lotId, failure);
      status = ExitFailed;
      break;
    }
    reconcileBeforeRun(host->store(), lotId);
    if (scriptedOperator) scriptedOperator->start();
    const RuleOutcome outcome = host->runRule(options.progId);
    if (outcome.status == RuleOutcome::Status::NotCreated) {
      std::cerr << "host: rule not created: " << terminalSafe(outcome.failureDescription) << std::endl;
      status = ExitNotCreated;
      break;
    }
    if (outcome.status == RuleOutcome::Status::Failed) {
      std::cerr << "host: rule failed: " << outcome.failureNumber << " "
                << terminalSafe(outcome.failureDescription) << std::endl;
      status = ExitRuleFailed;
      break;
    }
    std::cout << "Result: " << terminalSafe(outcome.result) << std::endl;
    if (const toolkit::ScriptStep* left = scriptedOperator ? scriptedOperator->nextStep() : nullptr) {
      std::cerr << "operator: the rule ended before the script did; first step never reached: "
                << terminalSafe(left->describe()) << std::endl;
      status = ExitOperator;
      break;
    }
  }
  if (scriptedOperator) scriptedOperator->stop();
  routeQtMessages(nullptr);
  host.reset();
  com::unloadUnusedModules();
  return status;
}

}  // namespace

void addRunCommand(CommandLine& commandLine, ProgramArguments arguments) {
  auto options = std::make_shared<RunOptions>();
  CLI::App& run = commandLine.addCommand(
      "run", "Runs a rule on each lot in turn and prints \"Result: TEXT\" for each.",
      {{ExitOk, "the rule ran on every lot, whatever its result"},
       ExitUsage,
       ExitOperator,
       ExitNotCreated,
       ExitRuleFailed},
      [=] {
        return guarded("run " + options->progId,
                       [&] { return runRule(*options, arguments.argc, arguments.argv); });
      });
  run.add_option("PROGID", options->progId, "the rule's ProgID, as registered")->required()->type_name("");
  run.add_option("--lot", options->lots, "a lot to select before the run; repeat for several runs")
      ->required()
      ->allow_extra_args(false)
      ->check(notBlank())
      ->type_name("LOTID");
  run.add_option("--ini", options->ini, "the host's INI file")->required()->type_name("FILE");
  run.add_option("--user", options->user, "the operator's user name")->check(notBlank())->type_name("NAME");
  CLI::Option* script =
      run.add_option("--script", options->script, "work the windows by the steps in FILE (scripted operator)")
          ->type_name("FILE");
  run.add_option("--shots", options->shots, "where the scripted operator writes window dumps (default: .)")
      ->type_name("DIR");
  run.add_flag("--narrate", options->narrate, "print a line for each step the scripted operator does")
      ->needs(script);
}

}  // namespace meshost::app
