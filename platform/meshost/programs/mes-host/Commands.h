// The commands of mes-host, one source each: <Name>Command.cpp holds the add function that puts the
// command and its options on the CommandLine, and what the command runs. main (mes-host.cpp) adds
// them all. Each command returns the process's exit status (ExitStatus.h), as its --help lists.
#pragma once

#include <string>

#include "CommandLine.h"

namespace meshost {
class LotStore;
}

namespace meshost::app {

// The program's own argc and argv: Qt's application objects keep referring to them.
struct ProgramArguments {
  int& argc;
  char** argv;
};

void addInitCommand(CommandLine& commandLine, ProgramArguments arguments);
// register and unregister.
void addRegisterCommands(CommandLine& commandLine);
void addRunCommand(CommandLine& commandLine, ProgramArguments arguments);
void addHistoryCommand(CommandLine& commandLine, ProgramArguments arguments);
void addReportCommand(CommandLine& commandLine, ProgramArguments arguments);
void addReconcileCommand(CommandLine& commandLine, ProgramArguments arguments);
void addSetupCommand(CommandLine& commandLine);
void addLotsCommand(CommandLine& commandLine, ProgramArguments arguments);
void addUpgradeCommand(CommandLine& commandLine, ProgramArguments arguments);
void addGrantCommand(CommandLine& commandLine, ProgramArguments arguments);

// What run does for each lot before it runs the rule (ReconcileCommand.cpp): reconciles that lot on
// the host's store and prints "reconcile: LINE" only when something was done.
void reconcileBeforeRun(LotStore& store, const std::string& lotId);

}  // namespace meshost::app
