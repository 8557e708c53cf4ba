// ThrowawayPooler: Debian's PgBouncer in front of a ThrowawayServer, in transaction mode, for one
// test: started in a temporary folder of its own, listening on 127.0.0.1 at a port of its own,
// passing every database on to the server's socket as the user that logs in (trusted, as the
// server trusts the socket), and stopped with the object.
#pragma once

#include <QProcess>
#include <QTemporaryDir>

#include <string>

#include "ThrowawayServer.h"

namespace test_support {

class ThrowawayPooler {
 public:
  // poolSize: server connections per database and user; clients beyond them wait their turn.
  // queryWaitSeconds: how long a client waits for a server connection before the pooler gives up.
  ThrowawayPooler(const ThrowawayServer& server, int poolSize, int queryWaitSeconds = 120);
  ~ThrowawayPooler();
  ThrowawayPooler(const ThrowawayPooler&) = delete;
  ThrowawayPooler& operator=(const ThrowawayPooler&) = delete;

  // The URI of database through the pooler as mes_admin.
  std::string uri(const std::string& database) const;
  // What the pooler wrote to its log.
  std::string log() const;

 private:
  QTemporaryDir m_dir{QStringLiteral("/tmp/mes-pgb-test-XXXXXX")};
  int m_port = 0;
  QProcess m_process;
};

}  // namespace test_support
