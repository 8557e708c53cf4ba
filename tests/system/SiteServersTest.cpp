// The server as a site runs it, with the servers started here (on loopback and Unix sockets):
// a standby that takes over from a primary stopped at once, a pooler in transaction mode between
// many workstations and a few server connections, a server whose backend stops in the middle of
// a press, and a server restarted while a host works through several lots.
#include <gtest/gtest.h>

#include <signal.h>

#include <QDateTime>
#include <QProcess>

#include <chrono>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "KillDriver.h"
#include "SiteDatabaseFile.h"
#include "SystemSite.h"
#include "ThrowawayPooler.h"
#include "ThrowawayServer.h"
#include "TransactionRecords.h"
#include "meslib/MesLibrary.h"

using namespace system_test;

namespace {

using test_support::SiteDatabaseFile;
using test_support::ThrowawayPooler;
using test_support::ThrowawayServer;

const std::string CancelScrap =
    "pick cboReasonCode CS01\ntype txtComments site servers\nclick cmdOK\nexpect Cancel Scrap Successful "
    "!!\n";

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Waits until the process is gone (it is not a child of this one), for at most a minute.
void awaitExit(long pid) {
  for (int polls = 0; polls < 60000 && ::kill(static_cast<pid_t>(pid), 0) == 0; ++polls)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// A trigger that stops the server (SIGQUIT: at once, as -m immediate; SIGINT: fast, ending the
// connections) when the lot's site lot status is written, the last write of its run, on that
// server only (a standby copies the trigger). The program reads what COPY sends it first, so that
// COPY never writes into a pipe that has no reader.
void stopServerAtStatusOf(SystemSite& site, const ThrowawayServer& server, const std::string& lotId,
                          const char* signal) {
  const std::string onThisServer =
      server.tcpPort() ? " AND inet_server_port() = " + std::to_string(server.tcpPort()) : std::string();
  site.addTrigger("AFTER UPDATE", "MES_LOT_INFO",
                  "EXECUTE format('COPY (SELECT 1) TO PROGRAM %L', 'cat >/dev/null; kill -" +
                      std::string(signal) + " " + std::to_string(server.serverProcess()) +
                      "'); PERFORM pg_terminate_backend(pg_backend_pid());",
                  "NEW.LotId = '" + lotId + "'" + onThisServer);
}

std::vector<std::string> resultLines(const RunResult& result) {
  return grep(result.lines(), "Result: ");
}

// Each workstation works through its lots one mes-host at a time, going on after a failed run;
// what each printed is kept per lot.
class WorkstationStream {
 public:
  WorkstationStream(SystemSite& site, int workstations, const std::vector<std::vector<std::string>>& lots) {
    for (int n = 0; n < workstations; ++n) {
      std::string command;
      for (const std::string& lot : lots[static_cast<std::size_t>(n)]) {
        std::vector<std::string> arguments =
            site.workstationRun("WS" + std::to_string(n + 1), lot, CancelScrap);
        command += "echo 'lot " + lot + "'; '" MES_HOST_PATH "'";
        for (const std::string& a : arguments) command += " '" + a + "'";
        command += " 2>&1; ";
      }
      auto process = std::make_unique<QProcess>();
      process->setProcessEnvironment(environment(site));
      process->start("sh", {"-c", QString::fromStdString(command)});
      m_processes.push_back(std::move(process));
    }
  }
  // Waits for every workstation; the lots that reported PASS.
  std::set<std::string> passed() {
    std::set<std::string> lots;
    for (auto& process : m_processes) {
      const RunResult result = SystemSite::finish(*process);
      std::string lot;
      for (const std::string& line : result.lines()) {
        if (line.rfind("lot ", 0) == 0) lot = line.substr(4);
        if (line == "Result: PASS") lots.insert(lot);
      }
    }
    return lots;
  }

 private:
  static QProcessEnvironment environment(SystemSite& site) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("MES_DATABASE", QString::fromStdString(site.databaseSetting()));
    env.insert("MES_REGISTRY", QString::fromStdString(site.registryPath().string()));
    env.insert("QT_QPA_PLATFORM", "offscreen");
    return env;
  }
  std::vector<std::unique_ptr<QProcess>> m_processes;
};

class SiteServers : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!SiteDatabaseFile::onPostgresql()) GTEST_SKIP() << "runs in the PostgreSQL part of the test run";
  }
};

// A primary and a standby made with pg_basebackup -c fast, the workstations on both through one
// URI with a port per host. The primary stops at once in the middle of the workstations' runs
// (when the multi-lot host's first lot writes its site lot status); the standby is promoted. Runs
// that start while neither server takes writes fail to start (exit 2, with the cause).
TEST_F(SiteServers, AFailoverToThePromotedStandbyLosesNoPassAndTheHostsGoOnThere) {
  constexpr int kWorkstations = 8;
  constexpr int kLotsEach = 6;
  ThrowawayServer primary(ThrowawayServer::freeLoopbackPort());
  primary.createDemoSite("site");
  ThrowawayServer standby(primary, ThrowawayServer::freeLoopbackPort());
  // A commit waits for the standby, so that no PASS can be missing there. Set on the primary only
  // once the standby is made: the promoted standby has no standby to wait for.
  primary.runScript("postgres",
                    "ALTER SYSTEM SET synchronous_standby_names = '*';\nSELECT pg_reload_conf();\n"
                    "ALTER DATABASE site SET synchronous_commit = on;\n");
  const std::string uri = "postgresql://mes_admin@" + primary.tcpAddress() + "," + standby.tcpAddress() +
                          "/site?target_session_attrs=read-write&connect_timeout=2";
  SystemSite site(uri);
  std::vector<std::vector<std::string>> lots(kWorkstations);
  std::vector<std::string> all;
  for (int n = 0; n < kWorkstations; ++n)
    for (int l = 0; l < kLotsEach; ++l) {
      lots[n].push_back("LOT-F" + std::to_string(n + 1) + "-" + std::to_string(l + 1));
      all.push_back(lots[n].back());
    }
  const std::vector<std::string> hostLots = {"LOT-M1", "LOT-M2", "LOT-M3"};
  for (const auto& lot : all) site.addScrappedLot(lot);
  for (const auto& lot : hostLots) site.addScrappedLot(lot);
  const long primaryProcess = primary.serverProcess();
  stopServerAtStatusOf(site, primary, "LOT-M1", "QUIT");

  WorkstationStream stream(site, kWorkstations, lots);
  // The multi-lot host starts once the stream has cancelled a third of its lots.
  for (int polls = 0; polls < 100000; ++polls)
    if (site.query(
                "SELECT count(*) FROM MES_SCRAP WHERE SCRAPLOTID LIKE 'LOT-F%' AND CANCELUSER = 'op01'")[0][0]
            .toInteger() >= 2 * kWorkstations * kLotsEach / 3)
      break;
  // The multi-lot host: one run for all three lots.
  std::vector<std::string> multi = site.workstationRun("WS9", "LOT-M1", CancelScrap);
  multi.insert(multi.begin() + 4, {"--lot", "LOT-M2", "--lot", "LOT-M3"});
  auto host = site.startMesHost(multi);

  awaitExit(primaryProcess);
  const auto stopped = std::chrono::steady_clock::now();
  standby.promote();
  std::cout << "promoted "
            << std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                     stopped)
                   .count()
            << " ms after the primary stopped" << std::endl;
  const std::set<std::string> passed = stream.passed();
  const RunResult hostRun = SystemSite::finish(*host);
  primary.stop();

  // The multi-lot host goes on with its next lots, on the new primary.
  EXPECT_EQ(hostRun.exitCode, 0) << hostRun.out << hostRun.err;
  EXPECT_EQ(resultLines(hostRun), std::vector<std::string>(3, "Result: PASS")) << hostRun.out << hostRun.err;
  site.reconnect();
  // Runs after the promote: a workstation each, all PASS.
  std::vector<std::unique_ptr<QProcess>> after;
  for (int n = 0; n < kWorkstations; ++n) {
    const std::string lot = "LOT-P" + std::to_string(n + 1);
    site.addScrappedLot(lot);
    after.push_back(site.startMesHost(site.workstationRun("WS" + std::to_string(n + 1), lot, CancelScrap)));
  }
  for (auto& process : after) {
    const RunResult result = SystemSite::finish(*process);
    EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
    EXPECT_EQ(resultLines(result), std::vector<std::string>{"Result: PASS"}) << result.out << result.err;
  }

  const RunResult reconcile = site.mesHost({"reconcile"});
  EXPECT_EQ(reconcile.exitCode, 0) << reconcile.out << reconcile.err;
  int cancelled = 0;
  std::vector<std::string> checked = all;
  checked.insert(checked.end(), hostLots.begin(), hostLots.end());
  for (const std::string& lot : checked) {
    SCOPED_TRACE(lot);
    std::string why;
    const LotState state = scrappedLotState(site, lot, why);
    // No run that reported PASS is missing on the new primary; reconcile leaves every lot whole.
    if (passed.count(lot) || lot.rfind("LOT-M", 0) == 0) {
      EXPECT_EQ(state, LotState::FullyCancelled) << why;
    }
    EXPECT_NE(state, LotState::Other) << why;
    cancelled += state == LotState::FullyCancelled;
  }
  std::cout << passed.size() << " of " << all.size() << " runs of the stream reported PASS; " << cancelled
            << " of " << checked.size() << " lots cancelled after reconcile" << std::endl;
}

// 64 workstations through a pooler in transaction mode with 16 server connections: every run
// passes, and no server connection is left with a setting of a run.
TEST_F(SiteServers, APoolerInTransactionModeServesManyWorkstationsWithFewServerConnections) {
  constexpr int kWorkstations = 64;
  constexpr int kPool = 16;
  ThrowawayServer server;
  server.createDemoSite("site");
  ThrowawayPooler pooler(server, kPool);
  SystemSite site(pooler.uri("site"));
  std::vector<std::unique_ptr<QProcess>> runs;
  for (int n = 0; n < kWorkstations; ++n) site.addScrappedLot("LOT-B" + std::to_string(n + 1));
  for (int n = 0; n < kWorkstations; ++n)
    runs.push_back(site.startMesHost(
        site.workstationRun("WS" + std::to_string(n + 1), "LOT-B" + std::to_string(n + 1), CancelScrap)));
  for (int n = 0; n < kWorkstations; ++n) {
    SCOPED_TRACE("workstation " + std::to_string(n + 1));
    const RunResult result = SystemSite::finish(*runs[static_cast<std::size_t>(n)]);
    EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
    EXPECT_EQ(resultLines(result), std::vector<std::string>{"Result: PASS"}) << result.out << result.err;
    std::string why;
    EXPECT_EQ(scrappedLotState(site, "LOT-B" + std::to_string(n + 1), why), LotState::FullyCancelled) << why;
  }

  // Every server connection of the pool at once: each client holds one in a transaction that waits
  // for a lock this test holds, and reads the settings that connection has.
  ::setenv("MES_DATABASE", server.uri("site").c_str(), 1);
  auto direct = meslib::createMesDatabase();
  auto watcher = meslib::createMesDatabase();
  std::string message;
  ASSERT_TRUE(direct->Connect(message, false)) << message;
  ASSERT_TRUE(watcher->Connect(message, false)) << message;
  direct->BeginTrans();
  direct->OpenRecordset("SELECT pg_advisory_xact_lock(4711)");
  std::vector<std::unique_ptr<QProcess>> readers;
  for (int n = 0; n < kPool; ++n) {
    auto reader = std::make_unique<QProcess>();
    reader->start("psql",
                  {"-X", "-q", "-At", "-d", QString::fromStdString(pooler.uri("site")), "-c", "BEGIN", "-c",
                   "SELECT current_setting('lock_timeout') || ' ' || current_setting('statement_timeout') "
                   "|| ' ' || pg_backend_pid() FROM (SELECT pg_advisory_xact_lock_shared(4711)) AS waited",
                   "-c", "COMMIT"});
    readers.push_back(std::move(reader));
  }
  for (int polls = 0; polls < 60000; ++polls) {
    if (watcher->OpenRecordset("SELECT count(*) FROM pg_stat_activity WHERE wait_event = 'advisory'")
            ->Field(0)
            .toInteger() == kPool)
      break;
  }
  direct->CommitTrans();
  std::set<std::string> backends;
  for (auto& reader : readers) {
    ASSERT_TRUE(reader->waitForFinished(60000));
    const std::string out = reader->readAllStandardOutput().toStdString();
    std::istringstream fields(out);
    std::string lock, statement, backend;
    fields >> lock >> statement >> backend;
    EXPECT_EQ(lock + " " + statement, "0 0") << out << reader->readAllStandardError().toStdString();
    backends.insert(backend);
  }
  EXPECT_EQ(backends.size(), static_cast<std::size_t>(kPool));
}

// The backend of the rule's connection stops (SIGSTOP) while it updates the scrap rows: the press
// fails after the statement timeout, the dialog answers, and reconcile completes the lot.
TEST_F(SiteServers, AStalledServerEndsThePressAfterTheStatementTimeout) {
  ThrowawayServer server;
  server.createDemoSite("site");
  SystemSite site(server.uri("site"));
  site.setIni("Host", "StatementTimeout", "2");
  site.addScrappedLot("LOT-S1");
  // Once only (a sequence is not rolled back with the stopped transaction): reconcile updates the
  // same rows afterwards.
  const std::string pidFile = server.socketFolder() + "/stopped-backend";
  site.execute("CREATE SEQUENCE STALL_ONCE");
  site.addTrigger(
      "BEFORE UPDATE", "MES_SCRAP",
      "IF nextval('STALL_ONCE') = 1 THEN EXECUTE format('COPY (SELECT pg_backend_pid()) TO PROGRAM %L', "
      "'cat > " +
          pidFile + "; kill -STOP $(cat " + pidFile + ")'); END IF;",
      "OLD.GROUPHISTKEY = 'S2'");
  const auto alarms = site.startAlarmSubscriber(1, 60000, 10000);
  const RunResult run = site.run({"LOT-S1"}, "pick cboReasonCode CS01\nclick cmdOK\nclick cmdCancel\n");
  ASSERT_TRUE(alarms->waitForFinished(60000));
  const std::string received = alarms->readAllStandardOutput().toStdString();
  long stoppedBackend = 0;
  std::ifstream(pidFile) >> stoppedBackend;
  ASSERT_GT(stoppedBackend, 0);
  ::kill(static_cast<pid_t>(stoppedBackend), SIGCONT);
  awaitExit(stoppedBackend);

  // The dialog answered the operator's Cancel after the failed press.
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_EQ(resultLines(run), std::vector<std::string>{"Result: CANCEL"}) << run.out;
  const auto log = site.logLines();
  EXPECT_EQ(errorLines(log, "frmMain.cmdOK_Click"), std::vector<std::string>{"230"});
  const std::string description = lastErrorDetail(log, "frmMain.cmdOK_Click", "Error Description=");
  EXPECT_TRUE(contains(description, "gave no answer within 2500 ms")) << description;
  EXPECT_TRUE(contains(received, "|cmdOK_Click|230|")) << received;
  // How long the press took, from the host log's own time stamps.
  std::ifstream in(site.logPath());
  QDateTime pressed, failed;
  for (std::string line; std::getline(in, line);) {
    const QDateTime at =
        QDateTime::fromString(QString::fromStdString(line.substr(0, 23)), "yyyy-MM-dd HH:mm:ss.zzz");
    if (contains(line, "{frmMain.cmdOK_Click} Executing")) pressed = at;
    if (contains(line, "{frmMain.cmdOK_Click} Completed with Error")) failed = at;
  }
  std::cout << "the press failed " << pressed.msecsTo(failed) << " ms after OK (statement timeout 2000 ms)"
            << std::endl;

  const RunResult reconcile = site.mesHost({"reconcile"});
  EXPECT_EQ(reconcile.exitCode, 0) << reconcile.out << reconcile.err;
  std::string why;
  EXPECT_EQ(scrappedLotState(site, "LOT-S1", why), LotState::FullyCancelled) << why;
}

// The server ends the rule's connection while it updates the scrap rows: the press fails there
// with its error block and alarm, and the next press in the same dialog runs on a new connection.
TEST_F(SiteServers, APressWhoseConnectionEndsFailsAndTheNextPressRunsOnANewOne) {
  SystemSite site;
  site.addScrappedLot("LOT-L1");
  site.execute("CREATE SEQUENCE END_ONCE");
  site.addTrigger("BEFORE UPDATE", "MES_SCRAP",
                  "IF nextval('END_ONCE') = 1 THEN PERFORM pg_terminate_backend(pg_backend_pid()); END IF;",
                  "OLD.GROUPHISTKEY = 'S2'");
  const auto alarms = site.startAlarmSubscriber(1, 60000, 10000);
  const RunResult run = site.run(
      {"LOT-L1"}, "pick cboReasonCode CS01\nclick cmdOK\nclick cmdOK\nexpect Cancel Scrap Successful !!\n");
  ASSERT_TRUE(alarms->waitForFinished(60000));
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_EQ(resultLines(run), std::vector<std::string>{"Result: PASS"}) << run.out << run.err;
  const auto log = site.logLines();
  EXPECT_EQ(errorLines(log, "frmMain.cmdOK_Click"), std::vector<std::string>{"230"});
  const std::string description = lastErrorDetail(log, "frmMain.cmdOK_Click", "Error Description=");
  EXPECT_TRUE(contains(description, "terminating connection due to administrator command")) << description;
  EXPECT_TRUE(contains(description, "was lost")) << description;
  EXPECT_TRUE(contains(alarms->readAllStandardOutput().toStdString(), "|cmdOK_Click|230|"));
  EXPECT_FALSE(grep(log, "connected again").empty());
  std::string why;
  EXPECT_EQ(scrappedLotState(site, "LOT-L1", why), LotState::FullyCancelled) << why;
}

// The server restarts after the first of three lots: the host waits for it and runs the others.
TEST_F(SiteServers, AServerRestartBetweenLotsLeavesTheHostToRunTheLotsAfterIt) {
  ThrowawayServer server;
  server.createDemoSite("site");
  SystemSite site(server.uri("site"));
  for (const char* lot : {"LOT-R1", "LOT-R2", "LOT-R3"}) site.addScrappedLot(lot);
  const long serverProcess = server.serverProcess();
  stopServerAtStatusOf(site, server, "LOT-R1", "INT");
  std::vector<std::string> arguments = site.workstationRun("WS01", "LOT-R1", CancelScrap);
  arguments.insert(arguments.begin() + 4, {"--lot", "LOT-R2", "--lot", "LOT-R3"});
  auto host = site.startMesHost(arguments);
  awaitExit(serverProcess);
  server.stop();
  server.resume();
  const RunResult run = SystemSite::finish(*host);
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_EQ(resultLines(run), std::vector<std::string>(3, "Result: PASS")) << run.out << run.err;
  // The client library's and the server's messages went to the log.
  EXPECT_FALSE(contains(run.err, "terminating connection")) << run.err;
  EXPECT_FALSE(contains(run.err, "server closed the connection")) << run.err;
  site.reconnect();
  for (const char* lot : {"LOT-R2", "LOT-R3"}) {
    std::string why;
    EXPECT_EQ(scrappedLotState(site, lot, why), LotState::FullyCancelled) << lot << ": " << why;
  }
  const auto log = site.logLines(site.workstationLog("WS01"));
  EXPECT_FALSE(grep(log, "connected again").empty());
}

}  // namespace
