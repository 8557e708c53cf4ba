#include "ReconcileCommand.h"

#include <QCoreApplication>

#include <iostream>
#include <memory>
#include "cancellations/CancellationCheck.h"
#include "cancellations/Reconcile.h"
#include "com/Failure.h"
#include "sitestore/LotStore.h"

namespace meshost::app {

void addReconcileCommand(CommandLine& commandLine, ProgramArguments arguments) {
  auto lotId = std::make_shared<std::string>();
  CLI::App& reconcile = commandLine.addCommand(
      "reconcile", "Completes the cancel-scraps a killed host left half-done; prints a line per lot.",
      {ExitOk, {ExitFailed, "a database error"}, ExitUsage}, [=] {
        return reconcileCommand(lotId->empty() ? std::nullopt : std::optional<std::string>(*lotId),
                                arguments.argc, arguments.argv);
      });
  reconcile.add_option("--lot", *lotId, "only this lot (default: every lot with a cancel-scrap recorded)")
      ->type_name("LOTID");
}

int reconcileCommand(const std::optional<std::string>& lotId, int& argc, char** argv) {
  QCoreApplication app(argc, argv);
  com::Ref<host::MesDatabase> database = connectDatabase();
  if (!database) return ExitUsage;
  try {
    LotStore store(database);
    if (lotId) {
      std::cout << reconcileLot(store, *lotId).line() << std::endl;
    } else {
      const std::vector<ReconcileOutcome> outcomes = reconcileSite(store);
      for (const ReconcileOutcome& outcome : outcomes) std::cout << outcome.line() << std::endl;
      if (outcomes.empty()) std::cout << "no lot has a cancel-scrap recorded" << std::endl;
    }
  } catch (const com::Failure& failure) {
    std::cerr << "mes-host: reconcile failed: " << failure.number() << " " << failure.description()
              << std::endl;
    return ExitFailed;
  }
  return ExitOk;
}

void reconcileBeforeRun(LotStore& store, const std::string& lotId) {
  try {
    // Most lots were never pressed: one statement tells, instead of reading all their records.
    if (!hasCancelPress(store, lotId)) return;
    const ReconcileOutcome outcome = reconcileLot(store, lotId);
    if (outcome.changed()) std::cout << "reconcile: " << outcome.line() << std::endl;
  } catch (const com::Failure& failure) {
    // The rule makes its own checks of the lot: the run goes on.
    std::cerr << "mes-host: reconcile of " << lotId << " failed: " << failure.number() << " "
              << failure.description() << std::endl;
  }
}

}  // namespace meshost::app
