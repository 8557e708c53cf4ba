// The command-line forms of init, register, unregister, run and history: their options, their help
// and the exit statuses they can end with.
#include <memory>

#include "HostCommands.h"

namespace meshost::app {

void addInitCommand(CommandLine& commandLine, ProgramArguments arguments) {
  auto demo = std::make_shared<bool>(false);
  CLI::App& init = commandLine.addCommand(
      "init", "Creates the site's schema in the database MES_DATABASE names (SQLite or PostgreSQL).",
      {ExitOk, ExitFailed, ExitUsage}, [=] { return initCommand(*demo, arguments.argc, arguments.argv); });
  init.add_flag("--demo", *demo, "also load the demo lots, users and reason codes");
}

void addRegisterCommands(CommandLine& commandLine) {
  for (const bool unregister : {false, true}) {
    auto module = std::make_shared<std::string>();
    CLI::App& command = commandLine.addCommand(
        unregister ? "unregister" : "register",
        unregister ? "Removes a rule module's classes from the registry (MES_REGISTRY)."
                   : "Enters a rule module's classes in the registry (MES_REGISTRY).",
        {ExitOk, ExitFailed, ExitUsage}, [=] { return registerCommand(*module, unregister); });
    command.add_option("MODULE", *module, "the rule module (.so)")->required()->type_name("");
  }
}

void addRunCommand(CommandLine& commandLine, ProgramArguments arguments) {
  auto options = std::make_shared<RunOptions>();
  CLI::App& run =
      commandLine.addCommand("run", "Runs a rule on each lot in turn and prints \"Result: TEXT\" for each.",
                             {{ExitOk, "the rule ran on every lot, whatever its result"},
                              ExitUsage,
                              ExitOperator,
                              ExitNotCreated,
                              ExitRuleFailed},
                             [=] { return runCommand(*options, arguments.argc, arguments.argv); });
  run.add_option("PROGID", options->progId, "the rule's ProgID, as registered")->required()->type_name("");
  run.add_option("--lot", options->lots, "a lot to select before the run; repeat for several runs")
      ->required()
      ->allow_extra_args(false)
      ->type_name("LOTID");
  run.add_option("--ini", options->ini, "the host's INI file")->required()->type_name("FILE");
  run.add_option("--user", options->user, "the operator's user name")->type_name("NAME");
  CLI::Option* script =
      run.add_option("--script", options->script, "work the windows by the steps in FILE (scripted operator)")
          ->type_name("FILE");
  run.add_option("--shots", options->shots, "where the scripted operator writes window dumps (default: .)")
      ->type_name("DIR");
  run.add_flag("--narrate", options->narrate, "print a line for each step the scripted operator does")
      ->needs(script);
}

void addHistoryCommand(CommandLine& commandLine, ProgramArguments arguments) {
  auto lotId = std::make_shared<std::string>();
  CLI::App& history = commandLine.addCommand(
      "history", "Prints what the site database recorded about a lot.",
      {ExitOk,
       {ExitFailed, "the lot is neither in the host nor in its records, or a database error"},
       ExitUsage},
      [=] { return historyCommand(*lotId, arguments.argc, arguments.argv); });
  history.add_option("LOTID", *lotId, "the lot")->required()->type_name("");
}

}  // namespace meshost::app
