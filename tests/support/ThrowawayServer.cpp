#include "ThrowawayServer.h"

#include <QProcess>
#include <QStringList>

#include <fstream>
#include <stdexcept>

#include "FileText.h"
#include "SiteDatabaseFile.h"

namespace test_support {
namespace {

std::string runServerScript(const QStringList& arguments) {
  QProcess process;
  process.start(QStringLiteral("bash"),
                QStringList{QStringLiteral(MES_SCRIPTS_DIR "/pg-server")} + arguments);
  if (!process.waitForStarted() || !process.waitForFinished(120000)) {
    process.kill();
    process.waitForFinished();
    throw std::runtime_error("scripts/pg-server did not finish");
  }
  if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
    throw std::runtime_error("scripts/pg-server " + arguments.join(' ').toStdString() +
                             " failed: " + process.readAllStandardError().toStdString());
  return process.readAllStandardOutput().toStdString();
}

}  // namespace

ThrowawayServer::ThrowawayServer() {
  if (!m_dir.isValid()) throw std::runtime_error("cannot create a temporary folder");
  runServerScript({QStringLiteral("start"), m_dir.path()});
  m_running = true;
}

ThrowawayServer::~ThrowawayServer() {
  try {
    stop();
  } catch (const std::exception&) {
    // The folder goes all the same; a server left running has lost its files and ends on its own.
  }
}

std::string ThrowawayServer::socketFolder() const {
  return m_dir.path().toStdString();
}

std::string ThrowawayServer::uri(const std::string& database) const {
  return "postgresql://mes_admin@/" + database + "?host=" + socketFolder();
}

void ThrowawayServer::runScript(const std::string& database, const std::string& script) const {
  SiteDatabaseFile::runPsqlScript(uri(database), script);
}

void ThrowawayServer::createDemoSite(const std::string& database) {
  runScript("postgres", "CREATE DATABASE " + database + ";\n");
  runScript(database, "BEGIN;\n" + SiteDatabaseFile::postgresqlScript(SiteDatabaseFile::Content::WithDemo) +
                          "\nCOMMIT;\n");
}

void ThrowawayServer::addPasswordLogin(const std::string& user, const std::string& password) {
  runScript("postgres", "CREATE ROLE " + user + " LOGIN PASSWORD '" + password + "';\n");
  // The server reads its rules top down: the role's password line goes before the trust lines.
  const std::string hba = socketFolder() + "/data/pg_hba.conf";
  const std::string rules = readFile(hba);
  std::ofstream(hba, std::ios::trunc) << "local all " << user << " scram-sha-256\n" << rules;
  runScript("postgres", "SELECT pg_reload_conf();\n");
}

long ThrowawayServer::serverProcess() const {
  std::ifstream in(socketFolder() + "/data/postmaster.pid");
  long pid = 0;
  if (!(in >> pid)) throw std::runtime_error("the server of " + socketFolder() + " is not running");
  return pid;
}

void ThrowawayServer::stop() {
  if (!m_running) return;
  m_running = false;
  runServerScript({QStringLiteral("stop"), m_dir.path()});
}

void ThrowawayServer::resume() {
  if (m_running) return;
  runServerScript({QStringLiteral("resume"), m_dir.path()});
  m_running = true;
}

}  // namespace test_support
