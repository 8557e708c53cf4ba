// mes-host reconcile [--lot LOTID]: completes the cancel-scraps that a killed host left half-done
// (cancellations/Reconcile.h), on every lot with a cancel-scrap press or on the one lot given, and
// prints one line per lot saying what it found and what it did. run reconciles each lot likewise
// before it runs the rule (reconcileBeforeRun).
#include <QCoreApplication>

#include <iostream>
#include <memory>
#include <optional>
#include <vector>

#include "CommandSupport.h"
#include "Commands.h"
#include "cancellations/CancellationCheck.h"
#include "cancellations/Reconcile.h"
#include "com/Failure.h"
#include "com/Strings.h"
#include "sitestore/LotStore.h"

namespace meshost::app {

namespace {

using com::text::terminalSafe;

int reconcile(const std::optional<std::string>& lotId, int& argc, char** argv) {
  QCoreApplication app(argc, argv);
  com::Ref<host::MesDatabase> database = connectDatabase();
  if (!database) return ExitUsage;
  try {
    LotStore store(database);
    if (lotId) {
      std::cout << terminalSafe(reconcileLot(store, *lotId).line()) << std::endl;
    } else {
      // Each lot's line as soon as its writes are committed; a lot that cannot be reconciled now
      // is named and the others go on.
      int lots = 0;
      const int left = reconcileSite(
          store,
          [&](const ReconcileOutcome& outcome) {
            ++lots;
            std::cout << terminalSafe(outcome.line()) << std::endl;
          },
          [&](const std::string& lot, const com::Failure& failure) {
            ++lots;
            std::cerr << "mes-host: reconcile of " << terminalSafe(lot)
                      << " failed, the lot is left as it was: " << failure.number() << " "
                      << terminalSafe(failure.description()) << std::endl;
          });
      if (lots == 0) std::cout << "no lot has a cancel-scrap recorded" << std::endl;
      if (left > 0) {
        std::cerr << "mes-host: reconcile left " << left << (left == 1 ? " lot" : " lots")
                  << " as they were; run it again" << std::endl;
        return ExitFailed;
      }
    }
  } catch (const com::Failure& failure) {
    printFailure("reconcile failed", failure);
    return ExitFailed;
  }
  return ExitOk;
}

}  // namespace

void addReconcileCommand(CommandLine& commandLine, ProgramArguments arguments) {
  auto lotId = std::make_shared<std::string>();
  CLI::App& command = commandLine.addCommand(
      "reconcile", "Completes the cancel-scraps a killed host left half-done; prints a line per lot.",
      {ExitOk,
       {ExitFailed, "a database error, or a lot that could not be reconciled (named on stderr)"},
       ExitUsage},
      [=] {
        return reconcile(lotId->empty() ? std::nullopt : std::optional<std::string>(*lotId), arguments.argc,
                         arguments.argv);
      });
  command.add_option("--lot", *lotId, "only this lot (default: every lot with a cancel-scrap recorded)")
      ->check(notBlank())
      ->type_name("LOTID");
}

void reconcileBeforeRun(LotStore& store, const std::string& lotId) {
  try {
    // Most lots were never pressed: one statement tells, instead of reading all their records.
    if (!hasCancelPress(store, lotId)) return;
    const ReconcileOutcome outcome = reconcileLot(store, lotId);
    if (outcome.changed()) std::cout << "reconcile: " << terminalSafe(outcome.line()) << std::endl;
  } catch (const com::Failure& failure) {
    // The rule makes its own checks of the lot: the run goes on.
    printFailure("reconcile of " + lotId + " failed", failure);
  }
}

}  // namespace meshost::app
