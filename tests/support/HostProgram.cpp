#include "HostProgram.h"

#include <QProcessEnvironment>

#include <zmq.hpp>

#include <stdexcept>

#include "FileText.h"

namespace test_support {

std::vector<std::string> ProgramRun::lines() const {
  return splitLines(out);
}

std::unique_ptr<QProcess> startProgram(const std::string& program, const QStringList& args,
                                       const std::filesystem::path& workingDir,
                                       const ProgramEnvironment& environment) {
  auto process = std::make_unique<QProcess>();
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (const auto& [name, value] : environment) {
    if (value.empty())
      env.remove(QString::fromStdString(name));
    else
      env.insert(QString::fromStdString(name), QString::fromStdString(value));
  }
  process->setProcessEnvironment(env);
  process->setWorkingDirectory(QString::fromStdString(workingDir.string()));
  process->start(QString::fromStdString(program), args);
  if (!process->waitForStarted(10000)) throw std::runtime_error(program + " did not start");
  process->closeWriteChannel();
  return process;
}

ProgramRun finishProgram(QProcess& process, int boundMs) {
  ProgramRun run;
  if (process.state() != QProcess::NotRunning && !process.waitForFinished(boundMs)) {
    process.kill();
    process.waitForFinished();
    run.exitCode = -2;
  } else {
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  }
  run.out = process.readAllStandardOutput().toStdString();
  run.err = process.readAllStandardError().toStdString();
  return run;
}

ProgramRun runProgram(const std::string& program, const QStringList& args,
                      const std::filesystem::path& workingDir, const ProgramEnvironment& environment) {
  return finishProgram(*startProgram(program, args, workingDir, environment));
}

std::string freeTcpEndpoint() {
  zmq::context_t context;
  zmq::socket_t probe(context, zmq::socket_type::pub);
  probe.set(zmq::sockopt::linger, 0);
  probe.bind("tcp://127.0.0.1:*");
  return probe.get(zmq::sockopt::last_endpoint);
}

}  // namespace test_support
