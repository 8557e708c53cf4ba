// mes-host: the stand-in MES host. `mes-host --help` lists its commands, `mes-host COMMAND --help`
// a command's options and exit statuses.
#include "Commands.h"

int main(int argc, char** argv) {
  using namespace meshost::app;
  CommandLine commandLine(
      "mes-host",
      "The stand-in MES host: creates a site database or brings one forward, gives the database\n"
      "roles of a server site their jobs, registers rule modules, sets up a workstation, lists the\n"
      "site's lots, runs a rule on lots in its windows, prints a lot's recorded history, reports the\n"
      "site's scrap cancellations and completes half-done ones.",
      MES_VERSION);
  commandLine.setExitStatuses({ExitOk, ExitFailed, ExitUsage, ExitOperator, ExitNotCreated, ExitRuleFailed});
  const ProgramArguments arguments{argc, argv};
  addInitCommand(commandLine, arguments);
  addUpgradeCommand(commandLine, arguments);
  addGrantCommand(commandLine, arguments);
  addRegisterCommands(commandLine);
  addSetupCommand(commandLine);
  addLotsCommand(commandLine, arguments);
  addRunCommand(commandLine, arguments);
  addHistoryCommand(commandLine, arguments);
  addReportCommand(commandLine, arguments);
  addReconcileCommand(commandLine, arguments);
  return commandLine.run(argc, argv);
}
