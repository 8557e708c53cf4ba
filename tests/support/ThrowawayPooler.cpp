#include "ThrowawayPooler.h"

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <stdexcept>

#include "FileText.h"
#include "SiteDatabaseFile.h"

namespace test_support {

ThrowawayPooler::ThrowawayPooler(const ThrowawayServer& server, int poolSize, int queryWaitSeconds)
    : m_port(ThrowawayServer::freeLoopbackPort()) {
  if (!m_dir.isValid()) throw std::runtime_error("cannot create a temporary folder");
  const std::string dir = m_dir.path().toStdString();
  const std::string port = server.tcpPort() ? std::to_string(server.tcpPort()) : "5432";
  std::ofstream(dir + "/users.txt") << "\"mes_admin\" \"\"\n";
  std::ofstream(dir + "/pgbouncer.ini") << "[databases]\n"
                                        << "* = host=" << server.socketFolder() << " port=" << port << "\n"
                                        << "[pgbouncer]\n"
                                        << "listen_addr = 127.0.0.1\n"
                                        << "listen_port = " << m_port << "\n"
                                        << "unix_socket_dir =\n"
                                        << "auth_type = trust\n"
                                        << "auth_file = " << dir << "/users.txt\n"
                                        << "pool_mode = transaction\n"
                                        << "default_pool_size = " << poolSize << "\n"
                                        << "max_client_conn = 500\n"
                                        << "query_wait_timeout = " << queryWaitSeconds << "\n"
                                        << "logfile = " << dir << "/pgbouncer.log\n";
  // The pooler refuses to run as root: as root it runs as the server's user.
  QStringList arguments{QString::fromStdString(dir + "/pgbouncer.ini")};
  QString program = QStringLiteral("pgbouncer");
  if (::getuid() == 0) {
    ::chmod(dir.c_str(), 0777);
    arguments = QStringList{QStringLiteral("-u"), QStringLiteral("postgres"), QStringLiteral("--"), program} +
                arguments;
    program = QStringLiteral("runuser");
  }
  m_process.start(program, arguments);
  if (!m_process.waitForStarted())
    throw std::runtime_error("pgbouncer cannot be started (install pgbouncer)");
  // Ready once it answers a query.
  for (int attempt = 0;; ++attempt) {
    try {
      SiteDatabaseFile::runPsqlScript(uri("postgres"), "SELECT 1;\n");
      return;
    } catch (const std::runtime_error& error) {
      if (attempt == 200 || m_process.state() == QProcess::NotRunning)
        throw std::runtime_error("pgbouncer does not answer: " + std::string(error.what()) + "\n" + log());
    }
    m_process.waitForFinished(50);  // it ends only if it failed to start
  }
}

ThrowawayPooler::~ThrowawayPooler() {
  m_process.terminate();
  if (!m_process.waitForFinished(10000)) {
    m_process.kill();
    m_process.waitForFinished();
  }
}

std::string ThrowawayPooler::uri(const std::string& database) const {
  return "postgresql://mes_admin@127.0.0.1:" + std::to_string(m_port) + "/" + database;
}

std::string ThrowawayPooler::log() const {
  try {
    return readFile(m_dir.path().toStdString() + "/pgbouncer.log");
  } catch (const std::exception&) {
    return {};
  }
}

}  // namespace test_support
