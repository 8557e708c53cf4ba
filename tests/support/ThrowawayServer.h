// ThrowawayServer: a PostgreSQL server of one test's own, for what the test run's shared server
// must not be put through (stopped in the middle of a run, a login that needs a password). Started
// by scripts/pg-server in a temporary folder, listening on a socket there only; stopped and removed
// with the object.
#pragma once

#include <QTemporaryDir>

#include <string>

namespace test_support {

class ThrowawayServer {
 public:
  // tcpPort: also listen on 127.0.0.1 at that port (0: the socket only).
  explicit ThrowawayServer(int tcpPort = 0);
  // A streaming standby of primary (pg_basebackup -c fast -R), listening on 127.0.0.1:tcpPort too.
  ThrowawayServer(const ThrowawayServer& primary, int tcpPort);
  ~ThrowawayServer();
  ThrowawayServer(const ThrowawayServer&) = delete;
  ThrowawayServer& operator=(const ThrowawayServer&) = delete;

  // The folder of the server's socket.
  std::string socketFolder() const;
  // The URI of database on this server as the superuser mes_admin (no password needed).
  std::string uri(const std::string& database) const;
  // 127.0.0.1:PORT, when the server listens there.
  std::string tcpAddress() const;
  int tcpPort() const { return m_port; }
  // A loopback port that nothing listens on at the moment.
  static int freeLoopbackPort();
  // A new database holding the schema and the demo data.
  void createDemoSite(const std::string& database);
  // A login role that must give password over the socket.
  void addPasswordLogin(const std::string& user, const std::string& password);
  // Runs SQL script text on database as mes_admin.
  void runScript(const std::string& database, const std::string& script) const;
  // The process id of the server's main process.
  long serverProcess() const;
  // Stops the server at once (-m immediate), as a crash would.
  void stop();
  void resume();
  // A standby becomes a primary.
  void promote();

 private:
  // In /tmp (as scripts/pg-server run makes its folder): reachable by the server's user, and short
  // enough for a socket path.
  QTemporaryDir m_dir{QStringLiteral("/tmp/mes-pg-test-XXXXXX")};
  bool m_running = false;
  int m_port = 0;
};

}  // namespace test_support
