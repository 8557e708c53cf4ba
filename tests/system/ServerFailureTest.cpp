// A workstation whose PostgreSQL site database cannot be had: a wrong password, a host that never
// answers, a database that is not there, a server that stops in the middle of a run. Each is a
// clear message naming the target without its password, the failure of the statement that was
// running, nothing half-written, and a host process that ends on its own terms. Each test has a
// server of its own (ThrowawayServer), since these are done to a server.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QProcess>
#include <QProcessEnvironment>

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "FileText.h"
#include "SiteDatabaseFile.h"
#include "SystemSite.h"
#include "ThrowawayServer.h"
#include "TransactionRecords.h"

using namespace system_test;

namespace {

using test_support::contains;
using test_support::SiteDatabaseFile;
using test_support::ThrowawayServer;

// A loopback port that takes connections and never answers them: a host that does not respond.
class SilentPort {
 public:
  SilentPort() : m_socket(::socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (m_socket < 0 || ::bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(m_socket, 8) != 0 ||
        ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length) != 0)
      throw std::runtime_error("no loopback port");
    m_port = ntohs(address.sin_port);
  }
  ~SilentPort() { ::close(m_socket); }
  std::string port() const { return std::to_string(m_port); }

 private:
  int m_socket;
  int m_port = 0;
};

TEST(ServerFailure, AWorkstationThatCannotConnectSaysWhyAndNamesTheServer) {
  if (!SiteDatabaseFile::onPostgresql()) GTEST_SKIP() << "runs in the PostgreSQL part of the test run";
  ThrowawayServer server;
  server.createDemoSite("site");
  server.addPasswordLogin("mes_login", "Right-4711");
  const SilentPort silent;
  const std::string silentPort = silent.port();
  const std::string socket = "?host=" + server.socketFolder();

  SystemSite site(server.uri("site"));
  struct Case {
    const char* name;
    std::string setting;
    std::string shown;   // the target as the message names it
    std::string reason;  // the server's or the client library's reason
  };
  const Case cases[] = {
      {"wrong password", "postgresql://mes_login:Wrong-4711@/site" + socket,
       "postgresql://mes_login@/site" + socket, "password authentication failed for user \"mes_login\""},
      {"password for a database that is not there",
       "postgresql://mes_login:Right-4711@/no_such_site" + socket,
       "postgresql://mes_login@/no_such_site" + socket, "database \"no_such_site\" does not exist"},
      {"host that does not answer",
       "postgresql://mes_login:Right-4711@127.0.0.1:" + silentPort + "/site?connect_timeout=2",
       "postgresql://mes_login@127.0.0.1:" + silentPort + "/site?connect_timeout=2", "timeout expired"},
      {"no server in the socket folder", "postgresql://mes_admin@/site?host=" + site.dir().string(),
       "postgresql://mes_admin@/site?host=" + site.dir().string(), "No such file or directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    site.setEnv("MES_DATABASE", c.setting);
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"history", "LOT-A001"}, std::vector<std::string>{"init"}}) {
      const RunResult result = site.mesHost(command);
      EXPECT_EQ(result.exitCode, 2) << result.out << result.err;
      EXPECT_TRUE(contains(result.err, c.shown)) << result.err;
      EXPECT_TRUE(contains(result.err, c.reason)) << result.err;
      EXPECT_FALSE(contains(result.out + result.err, "4711")) << result.out << result.err;
    }
    const RunResult run = site.run({"LOT-A001"}, "click cmdCancel\n");
    EXPECT_EQ(run.exitCode, 2) << run.out << run.err;
    EXPECT_TRUE(contains(run.err, c.shown)) << run.err;
    EXPECT_FALSE(contains(run.out + run.err, "4711")) << run.out << run.err;
  }
  // Nothing of a password reached the host's log either.
  for (const std::string& line : site.logLines()) EXPECT_FALSE(contains(line, "4711")) << line;
}

// A URI whose user part holds an unencoded "/", "?" or "#" is refused before anything is tried;
// no command shows any of what stands before its last "@", on its output, its errors or the log.
TEST(ServerFailure, AUriWithUnencodedDelimitersInItsUserPartIsShownNowhere) {
  SystemSite site;
  const std::vector<std::pair<std::string, std::vector<std::string>>> uris = {
      {"postgresql://mes6:2024/Spring!@db.site.example/mes_site", {"mes6", "2024", "Spring!"}},
      {"postgres://opX:Aut?umn-77@127.0.0.1:1,127.0.0.1:2/site", {"opX", "Aut", "umn-77"}},
      {"postgresql://opY:Win#ter-88@/site?host=/run/pg", {"opY", "Win", "ter-88"}},
  };
  for (const auto& [uri, secrets] : uris) {
    SCOPED_TRACE(uri);
    site.setEnv("MES_DATABASE", uri);
    std::vector<RunResult> results;
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"init"}, {"history", "LOT-A001"}, {"report"}, {"reconcile"}})
      results.push_back(site.mesHost(command));
    results.push_back(site.run({"LOT-A001"}, "click cmdCancel\n"));
    QProcess alarms;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("MES_DATABASE", QString::fromStdString(uri));
    alarms.setProcessEnvironment(env);
    alarms.start(MES_ALARMS_PATH, {"--list"});
    ASSERT_TRUE(alarms.waitForStarted(10000));
    results.push_back(SystemSite::finish(alarms));
    for (const RunResult& result : results) {
      EXPECT_NE(result.exitCode, 0);
      EXPECT_TRUE(contains(result.err, "must be percent-encoded")) << result.err;
      for (const std::string& secret : secrets)
        EXPECT_FALSE(contains(result.out + result.err, secret)) << result.out << result.err;
    }
  }
  for (const std::string& line : site.logLines())
    for (const char* secret : {"Spring", "umn-77", "ter-88"}) EXPECT_FALSE(contains(line, secret)) << line;
}

TEST(ServerFailure, ServerStoppedDuringTheTransactionUndoesItAndTheHostCarriesOn) {
  if (!SiteDatabaseFile::onPostgresql()) GTEST_SKIP() << "runs in the PostgreSQL part of the test run";
  ThrowawayServer server;
  server.createDemoSite("site");
  SystemSite site(server.uri("site"));
  const LotRecords before = lotRecords(site, "LOT-A001");
  // The server shuts down (fast: open connections are ended) as the scrap rows are updated, inside
  // the transaction of statements 210 to 240. The program reads what COPY sends it first, so that
  // COPY never writes into a pipe that has no reader. The shutdown ends the connections in its own
  // time; the trigger ends its own one at once, so that the transaction can never reach its commit.
  server.runScript("site",
                   "CREATE FUNCTION STOP_SERVER() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                   "EXECUTE format('COPY (SELECT 1) TO PROGRAM %L', 'cat >/dev/null; kill -INT " +
                       std::to_string(server.serverProcess()) +
                       "'); PERFORM pg_terminate_backend(pg_backend_pid()); RETURN NEW; END $$;\n"
                       "CREATE TRIGGER STOP_SERVER BEFORE UPDATE ON MES_SCRAP FOR EACH ROW EXECUTE FUNCTION "
                       "STOP_SERVER();\n");

  const RunResult run = site.run({"LOT-A001"}, "pick cboReasonCode CS01\nclick cmdOK\nclick cmdCancel\n");
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_EQ(run.lines().back(), "Result: CANCEL") << run.out;
  const auto log = site.logLines();
  // The server ends the connection while the update runs or right after it: the update or the
  // commit fails, and the failure says that the connection to the server was lost.
  const auto failedAt = errorLines(log, "frmMain.cmdOK_Click");
  ASSERT_EQ(failedAt.size(), 1u);
  EXPECT_TRUE(failedAt[0] == "230" || failedAt[0] == "240") << failedAt[0];
  const std::string description = lastErrorDetail(log, "frmMain.cmdOK_Click", "Error Description=");
  EXPECT_TRUE(
      contains(description, "the connection to the site database " + server.uri("site") + " was lost"))
      << description;

  server.stop();
  server.resume();
  site.reconnect();
  const LotRecords after = lotRecords(site, "LOT-A001");
  // The transaction is undone whole: the scrap rows and the site lot status are as they were.
  EXPECT_EQ(after.scraps, before.scraps);
  EXPECT_EQ(after.lotInfo, before.lotInfo);
  // What the rule committed before it (statements 130 to 200) stays, as after any failure there.
  ASSERT_EQ(after.wip.size(), before.wip.size() + 1);
  EXPECT_EQ(after.lotScrap, "N");
}

// A workstation holds the scrap rows of the lot in a transaction that does not end: the rule's
// update waits the lock timeout out and fails at its own statement, and nothing of the
// transaction is kept. The site's URI sets a short lock timeout of its own.
TEST(ServerFailure, ARowLockedByAnotherWorkstationFailsTheUpdateAfterTheLockTimeout) {
  if (!SiteDatabaseFile::onPostgresql()) GTEST_SKIP() << "runs in the PostgreSQL part of the test run";
  SystemSite site;
  const LotRecords before = lotRecords(site, "LOT-A001");
  site.setEnv("MES_DATABASE", site.databaseSetting() + "&options=-c%20lock_timeout%3D1s");
  site.execute("BEGIN");
  site.execute("UPDATE MES_SCRAP SET MODIFYUSER = MODIFYUSER WHERE SCRAPLOTID = 'LOT-A001'");

  const RunResult run = site.run({"LOT-A001"}, "pick cboReasonCode CS01\nclick cmdOK\nclick cmdCancel\n");
  site.execute("ROLLBACK");
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_EQ(run.lines().back(), "Result: CANCEL") << run.out;
  const auto log = site.logLines();
  EXPECT_EQ(errorLines(log, "frmMain.cmdOK_Click"), std::vector<std::string>{"230"});
  EXPECT_TRUE(
      contains(lastErrorDetail(log, "frmMain.cmdOK_Click", "Error Description="), "(SQLSTATE 55P03)"));
  EXPECT_EQ(lastErrorDetail(log, "frmMain.cmdOK_Click", "Error Number="), "8663763");  // 55P03 in base 36
  const LotRecords after = lotRecords(site, "LOT-A001");
  EXPECT_EQ(after.scraps, before.scraps);
  EXPECT_EQ(after.lotInfo, before.lotInfo);
}

}  // namespace
