// The commands of mes-host. Each returns the process's exit status (ExitStatus.h, listed in its
// --help).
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
