// The host's programs (mes-host, mes-alarms) and the engines' own clients run by a test as separate
// processes: started in a folder with the test process's environment and the test's own variables,
// waited for within a bound, and what they printed collected. The caller owns a started process.
#pragma once

#include <QProcess>
#include <QStringList>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace test_support {

struct ProgramRun {
  int exitCode = -1;  // -1 when the program crashed, -2 when it did not end within the bound
  std::string out;    // standard output
  std::string err;    // standard error
  std::vector<std::string> lines() const;  // out, split into lines
};

// Variables set for the program over the test process's environment, in order (a later one wins);
// an empty value removes the variable.
using ProgramEnvironment = std::vector<std::pair<std::string, std::string>>;

// Starts program with args in workingDir, its standard input closed; throws when it cannot start.
std::unique_ptr<QProcess> startProgram(const std::string& program, const QStringList& args,
                                       const std::filesystem::path& workingDir,
                                       const ProgramEnvironment& environment = {});
// Waits for a started program to end (two minutes at most unless told otherwise, then kills it) and
// collects its output.
ProgramRun finishProgram(QProcess& process, int boundMs = 120000);
// Both in one.
ProgramRun runProgram(const std::string& program, const QStringList& args,
                      const std::filesystem::path& workingDir, const ProgramEnvironment& environment = {});

// "tcp://127.0.0.1:PORT" with a port nobody listens on right now.
std::string freeTcpEndpoint();

}  // namespace test_support
