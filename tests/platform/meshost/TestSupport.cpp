#include "TestSupport.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <zmq.hpp>

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#include "com/Ref.h"
#include "sitestore/SqlScript.h"

namespace meshost_test {

TempFolder::TempFolder() {
  std::random_device random;
  m_path = std::filesystem::temp_directory_path() /
           ("meshost-test-" + std::to_string(random()) + "-" + std::to_string(random()));
  std::filesystem::create_directories(m_path);
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(m_path, ignored);
}

std::string readFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void writeFile(const std::filesystem::path& file, const std::string& text) {
  std::ofstream out(file, std::ios::binary);
  out << text;
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> result;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) result.push_back(line);
  return result;
}

std::string createSite(const std::filesystem::path& folder, bool demo) {
  const std::string setting = "sqlite:" + (folder / "site.db").string();
  ::setenv("MES_DATABASE", setting.c_str(), 1);
  meshost::runSqlScriptOnFile(folder / "site.db",
                              readFile(std::filesystem::path(MESHOST_DATA_DIR) / "schema.sql"));
  if (demo)
    meshost::runSqlScriptOnFile(folder / "site.db",
                                readFile(std::filesystem::path(MESHOST_DATA_DIR) / "demo.sql"));
  return setting;
}

std::string freeTcpEndpoint() {
  zmq::context_t context;
  zmq::socket_t probe(context, zmq::socket_type::pub);
  probe.set(zmq::sockopt::linger, 0);
  probe.bind("tcp://127.0.0.1:*");
  return probe.get(zmq::sockopt::last_endpoint);
}

ProgramRun runProgram(const std::string& program, const QStringList& args,
                      const std::filesystem::path& workingDir,
                      const std::map<std::string, std::string>& environment) {
  QProcess process;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (const auto& [name, value] : environment) {
    if (value.empty())
      env.remove(QString::fromStdString(name));
    else
      env.insert(QString::fromStdString(name), QString::fromStdString(value));
  }
  process.setProcessEnvironment(env);
  process.setWorkingDirectory(QString::fromStdString(workingDir.string()));
  process.start(QString::fromStdString(program), args);
  ProgramRun run;
  if (!process.waitForStarted(10000) || !process.waitForFinished(60000)) {
    process.kill();
    process.waitForFinished();
    run.err = "did not finish: " + program;
    return run;
  }
  run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  run.out = process.readAllStandardOutput().toStdString();
  run.err = process.readAllStandardError().toStdString();
  return run;
}

}  // namespace meshost_test
