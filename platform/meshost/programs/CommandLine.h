// The command line of mes-host and mes-alarms, over CLI11.
//
// A program makes one CommandLine, adds its options (or its subcommands, each with its options and
// the function that runs it) and calls run(). run() answers --help and --version on the program and
// on every subcommand (on stdout, exit 0), reports a usage error on stderr with a pointer to --help
// (ExitUsage), and otherwise returns what the chosen function returns; a failure that the function
// lets escape is reported on stderr with ExitFailed. The exit statuses a program or a subcommand can
// end with are listed at the end of its --help.
//
// Which options exclude or need others is said to CLI11 (Option::excludes, Option::needs), which
// reports "--json excludes --raw" or "--from requires --list" as a usage error. A check of the whole
// command line that those cannot express goes into the program's or the subcommand's callback and
// throws a CLI::ParseError: run() reports it alike.
//
// The CommandLine owns the CLI11 application and its subcommands; the caller owns the variables the
// options write to, which must outlive run().
#pragma once

#include <CLI/CLI.hpp>

#include <functional>
#include <string>
#include <vector>

#include "ExitStatus.h"

namespace meshost::app {

// Checks an option's value: a whole number no smaller than minimum.
CLI::Validator wholeNumberFrom(long minimum);
// Checks an option's value: a date YYYY-MM-DD [HH:MM[:SS]], as lowerTimeBound reads it.
CLI::Validator dateAndTime();
// Checks an option's value: not empty and not only blanks (a lot id, a user name).
CLI::Validator notBlank();
// Checks an endpoint to connect to: a tcp:// one must end in a port from 1 to 65535.
CLI::Validator endpointWithPort();

class CommandLine {
 public:
  using Body = std::function<int()>;

  // name: the program's name; version: printed by --version after the name.
  CommandLine(std::string name, std::string description, std::string version);

  // The program itself: add its own options here.
  CLI::App& program() { return m_program; }

  // The exit statuses listed under the program's --help.
  void setExitStatuses(std::vector<ExitStatus> statuses);

  // A subcommand: add its options to the answer. body runs when it is the command given. The
  // program's list of commands shows the description up to its first blank line.
  CLI::App& addCommand(const std::string& name, const std::string& description,
                       std::vector<ExitStatus> statuses, Body body);

  // Parses argv and runs the subcommand given, or main for a program without subcommands.
  int run(int argc, char** argv, const Body& main = {});

 private:
  std::string m_name;
  std::string m_version;
  CLI::App m_program;
  std::vector<std::pair<CLI::App*, Body>> m_commands;
};

}  // namespace meshost::app
