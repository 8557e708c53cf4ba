#include "ThrowawayServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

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

ThrowawayServer::ThrowawayServer(int tcpPort) : m_port(tcpPort) {
  if (!m_dir.isValid()) throw std::runtime_error("cannot create a temporary folder");
  QStringList arguments{QStringLiteral("start"), m_dir.path()};
  if (m_port) arguments << QString::number(m_port);
  runServerScript(arguments);
  m_running = true;
}

ThrowawayServer::ThrowawayServer(const ThrowawayServer& primary, int tcpPort) : m_port(tcpPort) {
  if (!m_dir.isValid()) throw std::runtime_error("cannot create a temporary folder");
  QStringList arguments{QStringLiteral("standby"), m_dir.path(), primary.m_dir.path()};
  if (m_port) arguments << QString::number(m_port);
  runServerScript(arguments);
  m_running = true;
}

int ThrowawayServer::freeLoopbackPort() {
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (s < 0 || ::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    if (s >= 0) ::close(s);
    throw std::runtime_error("no loopback port");
  }
  ::close(s);
  return ntohs(address.sin_port);
}

std::string ThrowawayServer::tcpAddress() const {
  return "127.0.0.1:" + std::to_string(m_port);
}

void ThrowawayServer::promote() {
  runServerScript({QStringLiteral("promote"), m_dir.path()});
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
  const std::string port = m_port ? ":" + std::to_string(m_port) : std::string();
  return "postgresql://mes_admin@" + port + "/" + database + "?host=" + socketFolder();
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
