// The commands of mes-host. Each returns the process's exit status (listed in its --help):
//   0  done (for run: the rule ran, whatever its result)
//   1  the command failed (database error, module not registrable, ...)
//   2  bad usage, or the host could not be set up (INI file missing, database not configured)
//   3  run: the scripted operator failed, the script ended with a window of the rule still open,
//      or the rule ended before the script's last step
//   4  run: the rule could not be created
//   5  run: a call into the rule returned a failure
//
// Each command is one add...Command function, called from main in mes-host.cpp, that adds the
// subcommand and its options to the CommandLine and gives it the function that runs it.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "CommandLine.h"
#include "com/Failure.h"
#include "com/Ref.h"
#include "host/MesDatabase.h"

namespace meshost::app {

inline constexpr int ExitOk = 0;
inline constexpr int ExitFailed = ExitCommandFailed;
inline constexpr int ExitUsage = ExitUsageError;
inline constexpr int ExitOperator = 3;
inline constexpr int ExitNotCreated = 4;
inline constexpr int ExitRuleFailed = 5;

// The lines of the exit statuses' lists in --help.
inline const ExitStatus StatusOk{ExitOk, "done"};
inline const ExitStatus StatusFailed{ExitFailed,
                                     "the command failed (database error, module not registrable, ...)"};
inline const ExitStatus StatusUsage{ExitUsage, "bad usage, or the host could not be set up"};
inline const ExitStatus StatusOperator{
    ExitOperator,
    "the scripted operator failed, the script left a window open, or the rule ended before the script"};
inline const ExitStatus StatusNotCreated{ExitNotCreated, "the rule could not be created"};
inline const ExitStatus StatusRuleFailed{ExitRuleFailed, "a call into the rule returned a failure"};

// The program's own argc and argv: Qt's application objects keep referring to them.
struct ProgramArguments {
  int& argc;
  char** argv;
};

void addInitCommand(CommandLine& commandLine, ProgramArguments arguments);
void addRegisterCommands(CommandLine& commandLine);
void addRunCommand(CommandLine& commandLine, ProgramArguments arguments);
void addHistoryCommand(CommandLine& commandLine, ProgramArguments arguments);
void addReportCommand(CommandLine& commandLine, ProgramArguments arguments);

struct RunOptions {
  std::string progId;
  std::vector<std::string> lots;
  std::filesystem::path ini;
  std::string user;
  std::filesystem::path script;  // empty: no scripted operator
  std::filesystem::path shots;   // empty: the working folder
  bool narrate = false;          // the scripted operator prints a line on stdout for each step
};

// argc and argv are the program's own; Qt keeps referring to them.
int initCommand(bool demo, int& argc, char** argv);
int registerCommand(const std::filesystem::path& module, bool unregister);
int runCommand(const RunOptions& options, int& argc, char** argv);
int historyCommand(const std::string& lotId, int& argc, char** argv);

// The site database named by MES_DATABASE, connected; nothing after a message on stderr.
com::Ref<host::MesDatabase> connectDatabase();
// "mes-host: WHAT: NUMBER DESCRIPTION" on stderr.
void printFailure(const std::string& what, const com::Failure& failure);

}  // namespace meshost::app
