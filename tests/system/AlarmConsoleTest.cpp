// The alarm console end to end: two workstations (two mes-host configurations with their own
// ClientId, bus endpoint and log) each raise an exception alarm while one storing console listens
// on both buses. The console's lines and the stored rows are compared field by field with the
// error blocks the workstations logged; then the console is stopped by SIGTERM, started again with
// a client filter, and the stored alarms are listed.
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "SystemSite.h"

using namespace system_test;

namespace {

// What a workstation's log says about one failure, and so what its alarm carries.
struct Expected {
  std::string module, procedure;
  long long statement = 0, number = 0;
  std::string description, client, endpoint;
};

// The error blocks of a log file: "[3] {M.P} Completed with Error..." and four detail lines.
std::vector<Expected> errorBlocks(const std::filesystem::path& log, const std::string& client,
                                  const std::string& endpoint) {
  const std::vector<std::string> lines = test_support::logLines(log);
  auto detail = [](const std::string& line, const std::string& label) {
    const auto at = line.find(label);
    return at == std::string::npos ? std::string("(missing " + label + ")") : line.substr(at + label.size());
  };
  std::vector<Expected> blocks;
  const std::string tail = "} Completed with Error...";
  for (std::size_t i = 0; i + 4 < lines.size(); ++i) {
    const std::string& head = lines[i];
    if (head.rfind("[3] {", 0) != 0 || head.size() < tail.size() ||
        head.compare(head.size() - tail.size(), tail.size(), tail) != 0)
      continue;
    const std::string name = head.substr(5, head.size() - 5 - tail.size());
    blocks.push_back({name.substr(0, name.find('.')), name.substr(name.find('.') + 1),
                      std::stoll(detail(lines[i + 2], "Error Line=")),
                      std::stoll(detail(lines[i + 3], "Error Number=")),
                      detail(lines[i + 4], "Error Description="), client, endpoint});
  }
  return blocks;
}

class Console {
 public:
  Console(SystemSite& site, const QStringList& arguments) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // On PostgreSQL as the site's console role.
    env.insert("MES_DATABASE", QString::fromStdString(site.jobSetting("console")));
    m_process.setProcessEnvironment(env);
    m_process.start(MES_ALARMS_PATH, arguments);
    if (!m_process.waitForStarted(10000)) ADD_FAILURE() << "mes-alarms did not start";
  }
  ~Console() {
    if (m_process.state() != QProcess::NotRunning) {
      m_process.kill();
      m_process.waitForFinished();
    }
  }
  // Reads until at least n lines have come (each wait bounded); the lines read so far.
  std::vector<std::string> lines(std::size_t n) {
    while (count() < n && m_process.waitForReadyRead(30000))
      m_out += m_process.readAllStandardOutput().toStdString();
    std::vector<std::string> out;
    std::istringstream in(m_out);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
  }
  // Ends the process by signal (or waits for it to end by itself); its exit status.
  int stop(bool signal) {
    if (signal) m_process.terminate();
    if (!m_process.waitForFinished(30000)) return -2;
    m_out += m_process.readAllStandardOutput().toStdString();
    m_err = m_process.readAllStandardError().toStdString();
    return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
  }
  const std::string& err() const { return m_err; }
  const std::string& out() const { return m_out; }

 private:
  std::size_t count() const { return static_cast<std::size_t>(std::count(m_out.begin(), m_out.end(), '\n')); }
  QProcess m_process;
  std::string m_out, m_err;
};

void expectAlarm(const nlohmann::json& shown, const Expected& e) {
  EXPECT_EQ(shown["alarm"], true);
  EXPECT_EQ(shown["subject"], "AlarmEvent");
  EXPECT_EQ(shown["endpoint"], e.endpoint);
  EXPECT_EQ(shown["module"], e.module);
  EXPECT_EQ(shown["procedure"], e.procedure);
  EXPECT_EQ(shown["statement"], e.statement);
  EXPECT_EQ(shown["rule"], "OV_CancelScrap");
  EXPECT_EQ(shown["client"], e.client);
  EXPECT_EQ(shown["error_number"], e.number);
  EXPECT_EQ(shown["description"], e.description);
  EXPECT_EQ(shown["received"].get<std::string>().size(), std::string("YYYY-MM-DD HH:MM:SS.mmm").size());
}

}  // namespace

TEST(AlarmConsole, ShowsAndStoresTheAlarmsOfTwoWorkstationsAndListsThemAfterARestart) {
  SystemSite site;
  struct Workstation {
    std::string client, endpoint;
    std::filesystem::path log;
  };
  const Workstation ws1{"WS01.1234", "ipc://" + (site.dir() / "ws1.bus").string(), site.dir() / "ws1.log"};
  const Workstation ws2{"WS02.0002", "ipc://" + (site.dir() / "ws2.bus").string(), site.dir() / "ws2.log"};
  site.setIni("MessageBus", "SubscriberWaitMs", "20000");
  auto runOn = [&](const Workstation& ws, const std::string& lot, const std::string& script) {
    site.setIni("Host", "ClientId", ws.client);
    site.setIni("Host", "LogFile", ws.log.string());
    site.setIni("MessageBus", "Endpoint", ws.endpoint);
    return site.run({lot}, script);
  };
  // The faults: LOTBROWSER no longer shows LOT-A001 (Init fails), LOT-D001 has no Lot_Scrap (OK fails).
  site.hideFromLotBrowser("LOT-A001");
  const std::string pressOk = "pick cboReasonCode CS01\nclick cmdOK\nclick cmdCancel\n";
  const QStringList both = {"--endpoint", QString::fromStdString(ws1.endpoint), "--endpoint",
                            QString::fromStdString(ws2.endpoint)};

  std::vector<Expected> expected;
  {
    Console console(site, both + QStringList{"--json", "--store"});
    ASSERT_EQ(runOn(ws1, "LOT-A001", "").lines().back(), "Result: CANCEL");
    expected = errorBlocks(ws1.log, ws1.client, ws1.endpoint);
    ASSERT_EQ(runOn(ws2, "LOT-D001", pressOk).lines().back(), "Result: CANCEL");
    for (const Expected& e : errorBlocks(ws2.log, ws2.client, ws2.endpoint)) expected.push_back(e);
    ASSERT_GE(expected.size(), 2u);
    EXPECT_EQ(expected.front().procedure, "Init");
    EXPECT_EQ(expected.back().procedure, "cmdOK_Click");

    const std::vector<std::string> lines = console.lines(expected.size());
    ASSERT_EQ(lines.size(), expected.size()) << console.out();
    for (std::size_t i = 0; i < lines.size(); ++i) {
      SCOPED_TRACE(lines[i]);
      expectAlarm(nlohmann::json::parse(lines[i]), expected[i]);
    }
    // SIGTERM between alarms: a clean end.
    EXPECT_EQ(console.stop(true), 0) << console.err();
    EXPECT_NE(console.err().find("stopped by a signal"), std::string::npos) << console.err();
    EXPECT_EQ(console.out().find('\n', console.out().size() - 1), console.out().size() - 1);

    // Every alarm shown is stored whole, field by field.
    const auto rows = site.query(
        "SELECT RECEIVED_TIME, ENDPOINT, SUBJECT, MESSAGE, MODULE_NAME, PROCEDURE_NAME, STATEMENT_NO, "
        "RULE_NAME, "
        "CLIENT_ID, SERVER_TIME, ERROR_NUMBER, DESCRIPTION FROM MES_ALARM ORDER BY ALARM_ID");
    ASSERT_EQ(rows.size(), lines.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const auto shown = nlohmann::json::parse(lines[i]);
      const auto& r = rows[i];
      EXPECT_EQ(r[0].toText(), shown["received"]);
      EXPECT_EQ(r[1].toText(), shown["endpoint"]);
      EXPECT_EQ(r[2].toText(), "AlarmEvent");
      EXPECT_EQ(r[3].toText(), shown["message"]);
      EXPECT_EQ(r[4].toText(), expected[i].module);
      EXPECT_EQ(r[5].toText(), expected[i].procedure);
      EXPECT_EQ(r[6].toInteger(), expected[i].statement);
      EXPECT_EQ(r[7].toText(), "OV_CancelScrap");
      EXPECT_EQ(r[8].toText(), expected[i].client);
      EXPECT_EQ(r[9].toText(), shown["server_time"]);
      EXPECT_EQ(r[10].toInteger(), expected[i].number);
      EXPECT_EQ(r[11].toText(), expected[i].description);
    }
  }

  // Started again, keeping only WS01's alarms: WS02's next one is neither shown nor stored.
  {
    Console console(
        site, both + QStringList{"--store", "--client", QString::fromStdString(ws1.client), "--count", "1"});
    const std::size_t ws2Before = errorBlocks(ws2.log, ws2.client, ws2.endpoint).size();
    ASSERT_EQ(runOn(ws2, "LOT-D001", pressOk).lines().back(), "Result: CANCEL");
    ASSERT_GT(errorBlocks(ws2.log, ws2.client, ws2.endpoint).size(), ws2Before);
    ASSERT_EQ(runOn(ws1, "LOT-A001", "").lines().back(), "Result: CANCEL");
    EXPECT_EQ(console.stop(false), 0) << console.err();
    // The text layout: a heading with time, client, rule and endpoint, then one labelled line a field.
    const std::vector<std::string> lines = console.lines(0);
    ASSERT_GE(lines.size(), 6u) << console.out();
    EXPECT_NE(lines[0].find("  alarm from " + ws1.client + "  rule OV_CancelScrap  on " + ws1.endpoint),
              std::string::npos)
        << lines[0];
    std::map<std::string, std::string> fields;
    for (std::size_t i = 1; i < lines.size() && !lines[i].empty(); ++i)
      fields[lines[i].substr(2, 11)] = lines[i].substr(15);
    const Expected& first = expected.front();
    EXPECT_EQ(fields["procedure  "], first.module + "." + first.procedure);
    EXPECT_EQ(fields["statement  "], std::to_string(first.statement));
    EXPECT_EQ(fields["error      "], std::to_string(first.number));
    EXPECT_EQ(fields["description"], first.description);
    expected.push_back(first);
  }

  const RunResult list = [&] {
    Console console(site, {"--list", "--json"});
    RunResult r;
    r.exitCode = console.stop(false);
    r.out = console.out();
    r.err = console.err();
    return r;
  }();
  ASSERT_EQ(list.exitCode, 0) << list.err;
  const std::vector<std::string> listed = list.lines();
  ASSERT_EQ(listed.size(), expected.size()) << list.out;
  for (std::size_t i = 0; i < listed.size(); ++i) {
    SCOPED_TRACE(listed[i]);
    expectAlarm(nlohmann::json::parse(listed[i]), expected[i]);
  }

  struct Listing {
    QStringList arguments;
    std::size_t rows;
  };
  const auto ofWs2 = static_cast<std::size_t>(std::count_if(
      expected.begin(), expected.end(), [&](const Expected& e) { return e.client == ws2.client; }));
  const std::vector<Listing> listings = {
      {{"--list", "--json", "--client", QString::fromStdString(ws2.client)}, ofWs2},
      {{"--list", "--json", "--rule", "OtherRule"}, 0},
      {{"--list", "--json", "--from", "2999-01-01"}, 0},
      {{"--list", "--json", "--from", "2000-01-01"}, expected.size()},
  };
  for (const Listing& l : listings) {
    SCOPED_TRACE(l.arguments.join(' ').toStdString());
    Console console(site, l.arguments);
    EXPECT_EQ(console.stop(false), 0) << console.err();
    EXPECT_EQ(console.lines(0).size(), l.rows) << console.out();
  }
}
