#include "HostCommands.h"

#include <QApplication>
#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <optional>

#include "ReconcileCommand.h"
#include "com/Failure.h"
#include "com/Loader.h"
#include "hostobjects/Host.h"
#include "hostobjects/ProcessMemory.h"
#include "meslib/DatabaseSetting.h"
#include "sitestore/HistoryReport.h"
#include "sitestore/HostFailures.h"
#include "sitestore/LotStore.h"
#include "sitestore/SiteConnection.h"
#include "sitestore/SiteInit.h"
#include "toolkit/Fonts.h"
#include "toolkit/Script.h"
#include "toolkit/ScriptedOperator.h"

namespace meshost::embedded {
extern const char SchemaSql[];
extern const char SchemaPostgresqlSql[];
extern const char DemoSql[];
}  // namespace meshost::embedded

namespace meshost::app {

namespace {

bool unset(const char* name) {
  const char* value = std::getenv(name);
  return !value || !*value;
}

}  // namespace

// The site database through the MES library, or nothing after a message on stderr.
com::Ref<host::MesDatabase> connectDatabase() {
  std::string message;
  com::Ref<host::MesDatabase> database = connectSiteDatabase(message);
  if (!database) std::cerr << "mes-host: " << message << std::endl;
  return database;
}

void printFailure(const std::string& what, const com::Failure& failure) {
  std::cerr << "mes-host: " << what << ": " << failure.number() << " " << failure.description() << std::endl;
}

namespace {

// Runs a command's body; a failure nothing in it expected (out of memory, a file system error)
// ends the command with a message and ExitFailed instead of ending the process with a signal.
template <class Body>
int guarded(const std::string& what, Body&& body) {
  try {
    return body();
  } catch (const com::Failure& failure) {
    printFailure(what, failure);
  } catch (const std::exception& error) {
    std::cerr << "mes-host: " << what << ": " << error.what() << std::endl;
  }
  return ExitFailed;
}

}  // namespace

namespace {

int initUnguarded(bool demo, int& argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (unset("MES_DATABASE")) {
    std::cerr << "mes-host: MES_DATABASE is not set (for example MES_DATABASE=sqlite:/path/site.db)"
              << std::endl;
    return ExitUsage;
  }
  std::string error;
  const std::optional<meslib::DatabaseSetting> setting =
      meslib::parseDatabaseSetting(std::getenv("MES_DATABASE"), error);
  if (!setting) {
    std::cerr << "mes-host: " << error << std::endl;
    return ExitUsage;
  }
  try {
    initSiteDatabase(*setting, {embedded::SchemaSql, embedded::SchemaPostgresqlSql,
                                demo ? std::optional<std::string_view>(embedded::DemoSql) : std::nullopt});
  } catch (const com::Failure& failure) {
    if (failure.number() == failures::SiteNotOpened) {
      std::cerr << "mes-host: " << failure.description() << std::endl;
      return ExitUsage;
    }
    printFailure(demo ? "init --demo failed" : "init failed", failure);
    return ExitFailed;
  }
  std::cout << (demo ? "schema and demo data created in " : "schema created in ") << setting->shown()
            << std::endl;
  return ExitOk;
}

}  // namespace

int initCommand(bool demo, int& argc, char** argv) {
  return guarded(demo ? "init --demo" : "init", [&] { return initUnguarded(demo, argc, argv); });
}

int registerCommand(const std::filesystem::path& given, bool unregister) {
  return guarded((unregister ? "unregister " : "register ") + given.string(), [&] {
    // The loader takes absolute paths only: a file named on the command line is the one in the
    // working folder.
    const std::filesystem::path module = std::filesystem::absolute(given);
    if (unregister)
      com::unregisterModule(module);
    else
      com::registerModule(module);
    std::cout << (unregister ? "unregistered " : "registered ") << module.string() << std::endl;
    return ExitOk;
  });
}

int historyCommand(const std::string& lotId, int& argc, char** argv) {
  QCoreApplication app(argc, argv);
  com::Ref<host::MesDatabase> database = connectDatabase();
  if (!database) return ExitUsage;
  return guarded("history of " + lotId, [&] {
    LotStore store(database);
    const HistoryReport report(store, lotId);
    // A lot that is gone from the host keeps its history; one with neither is most likely mistyped.
    if (report.empty() && !store.findLot(lotId)) {
      std::cerr << "mes-host: lot " << lotId << " is not in the host and has no records" << std::endl;
      return ExitFailed;
    }
    std::cout << report.text() << std::flush;
    return ExitOk;
  });
}

namespace {

int runUnguarded(const RunOptions& options, int& argc, char** argv) {
  meshost::setUpHostMemory();
  // Without a display the windows still work, on the offscreen platform.
  if (unset("DISPLAY") && unset("WAYLAND_DISPLAY") && unset("QT_QPA_PLATFORM"))
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);

  if (!std::filesystem::exists(options.ini)) {
    std::cerr << "mes-host: INI file not found: " << options.ini.string() << std::endl;
    return ExitUsage;
  }
  std::vector<toolkit::ScriptStep> steps;
  if (!options.script.empty()) {
    try {
      steps = toolkit::loadScript(options.script);
    } catch (const toolkit::ScriptError& error) {
      std::cerr << "mes-host: script " << options.script.string() << ": " << error.what() << std::endl;
      return ExitUsage;
    }
  }

  // The font configuration loads while the host connects to its site and the rule prepares its
  // first form, which waits for it.
  QApplication app(argc, argv);
  toolkit::FontPreload fonts;

  std::unique_ptr<Host> host;
  try {
    host = std::make_unique<Host>(HostOptions{options.ini, options.user, {}});
  } catch (const com::Failure& failure) {
    std::cerr << "mes-host: " << failure.description() << std::endl;
    return ExitUsage;
  }

  std::unique_ptr<toolkit::ScriptedOperator> scriptedOperator;
  if (!options.script.empty()) {
    toolkit::ScriptedOperator::Options operatorOptions;
    if (!options.shots.empty()) operatorOptions.shotsDir = options.shots;
    if (options.narrate) operatorOptions.narration = &std::cout;
    scriptedOperator = std::make_unique<toolkit::ScriptedOperator>(std::move(steps), operatorOptions);
    // The failure arrives inside the event loop of a window that nothing will close: end here.
    // The log is flushed line by line, so nothing written is lost.
    scriptedOperator->onFailure([](const std::string& reason) {
      std::cout << std::flush;
      std::cerr << "operator: " << reason << std::endl;
      std::_Exit(ExitOperator);
    });
  } else if (std::string(std::getenv("QT_QPA_PLATFORM") ? std::getenv("QT_QPA_PLATFORM") : "") ==
             "offscreen") {
    std::cerr << "mes-host: no display and no --script: the rule's windows will wait for nobody" << std::endl;
  }

  int status = ExitOk;
  for (const std::string& lotId : options.lots) {
    try {
      if (!host->selectLot(lotId))
        std::cerr << "mes-host: lot " << lotId << " is not in the host; the rule runs with no lot selected"
                  << std::endl;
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
      std::cerr << "host: rule not created: " << outcome.failureDescription << std::endl;
      status = ExitNotCreated;
      break;
    }
    if (outcome.status == RuleOutcome::Status::Failed) {
      std::cerr << "host: rule failed: " << outcome.failureNumber << " " << outcome.failureDescription
                << std::endl;
      status = ExitRuleFailed;
      break;
    }
    std::cout << "Result: " << outcome.result << std::endl;
    if (const toolkit::ScriptStep* left = scriptedOperator ? scriptedOperator->nextStep() : nullptr) {
      std::cerr << "operator: the rule ended before the script did; first step never reached: "
                << left->describe() << std::endl;
      status = ExitOperator;
      break;
    }
  }
  if (scriptedOperator) scriptedOperator->stop();
  host.reset();
  com::unloadUnusedModules();
  return status;
}

}  // namespace

int runCommand(const RunOptions& options, int& argc, char** argv) {
  return guarded("run " + options.progId, [&] { return runUnguarded(options, argc, argv); });
}

}  // namespace meshost::app
