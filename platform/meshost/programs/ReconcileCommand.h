// mes-host reconcile [--lot LOTID]: completes the cancel-scraps that a killed host left half-done
// (meshost/Reconcile.h), on every lot with a cancel-scrap press or on the one lot given, and prints
// one line per lot saying what it found and what it did. Exit status 0, or 1 after a database
// error (2 when the database is not configured).
//
// reconcileBeforeRun: what `mes-host run` does for each lot before it runs the rule: reconciles
// that lot on the host's store and prints "reconcile: LINE" only when something was done.
#pragma once

#include <optional>
#include <string>

#include "HostCommands.h"

namespace meshost {
class LotStore;
}

namespace meshost::app {

void addReconcileCommand(CommandLine& commandLine, ProgramArguments arguments);
int reconcileCommand(const std::optional<std::string>& lotId, int& argc, char** argv);
void reconcileBeforeRun(LotStore& store, const std::string& lotId);

}  // namespace meshost::app
