// `mes-host upgrade` on the test run's engine, on the sites of the earlier releases (their schema,
// demo data and a cancellation of LOT-A001 that the release itself wrote, tests/support/releases):
// the site brought forward keeps every row and value and fills in what the new schema derives, the
// old cancellation reads back whole, a new one passes and reconcile finds nothing to do. Before it,
// every other program refuses the site, changing nothing. Sites that are no known release's, two
// upgrades at once, a killed upgrade and a step that fails.
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>

#include <algorithm>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "FileText.h"
#include "ReleaseSite.h"
#include "SystemSite.h"
#include "sitestore/SiteSchema.h"
#include "sitestore/SiteUpgrade.h"

using namespace system_test;
using test_support::EarlierRelease;
using test_support::SiteDatabaseFile;

namespace {

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

const EarlierRelease& release(int schemaVersion) {
  for (const EarlierRelease& r : test_support::earlierReleases())
    if (r.schemaVersion == schemaVersion) return r;
  throw std::out_of_range("no earlier release of schema version " + std::to_string(schemaVersion));
}

// "schema version 4 (release 1.3.0.0)", this release's.
std::string currentVersion() {
  return "schema version " + std::to_string(meshost::currentSchemaVersion()) + " (release " +
         meshost::currentRelease() + ")";
}

// The lines an upgrade prints for each step from version `from` on: "schema version N (release R):
// WHAT ... done", as data/upgrade names them.
std::vector<std::string> stepLines(int from) {
  std::vector<std::string> lines;
  for (const auto& [name, text] : test_support::upgradeStepFiles()) {
    const meshost::UpgradeStep step = meshost::parseUpgradeStep(name, text);
    if (step.reaches.number > from)
      lines.push_back(step.reaches.describe() + ": " + step.title + " ... done");
  }
  return lines;
}

// A site of an earlier release (or another database) with a workstation on it.
struct Site {
  SiteDatabaseFile file{SiteDatabaseFile::Content::Empty};
  std::unique_ptr<SystemSite> station;

  explicit Site(const EarlierRelease& release) {
    test_support::loadReleaseSite(file, release);
    station = std::make_unique<SystemSite>(file.setting());
  }
  explicit Site(const std::string& script) {
    file.runScript(script);
    station = std::make_unique<SystemSite>(file.setting());
  }
  SystemSite& operator*() { return *station; }
  SystemSite* operator->() { return station.get(); }
};

// A table's columns in order.
std::vector<std::string> columnsOf(SystemSite& site, const std::string& table) {
  std::vector<std::string> columns;
  const auto rows = SiteDatabaseFile::onPostgresql()
                        ? site.query(
                              "SELECT column_name FROM information_schema.columns WHERE table_schema = "
                              "current_schema() AND table_name = ? ORDER BY ordinal_position",
                              {table})
                        : site.query("SELECT name FROM pragma_table_info(?) ORDER BY cid", {table});
  for (const auto& row : rows) columns.push_back(row[0].toText());
  return columns;
}

// Every table with its columns, by name in lower case.
std::map<std::string, std::vector<std::string>> tablesOf(SystemSite& site) {
  std::map<std::string, std::vector<std::string>> tables;
  const auto rows =
      SiteDatabaseFile::onPostgresql()
          ? site.query(
                "SELECT table_name FROM information_schema.tables WHERE table_schema = "
                "current_schema() AND table_type = 'BASE TABLE'")
          : site.query("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'");
  for (const auto& row : rows) {
    std::string name = row[0].toText();
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    tables[name] = columnsOf(site, row[0].toText());
  }
  return tables;
}

// The rows of the tables, each one text of the given columns' values, in order: what an upgrade
// keeps.
std::map<std::string, std::vector<std::string>> rowsOf(
    SystemSite& site, const std::map<std::string, std::vector<std::string>>& tables) {
  std::map<std::string, std::vector<std::string>> out;
  for (const auto& [table, columns] : tables) {
    std::string list;
    for (const std::string& c : columns) list += (list.empty() ? "" : ", ") + c;
    std::vector<std::string>& rows = out[table];
    for (const auto& row : site.query("SELECT " + list + " FROM " + table + " ORDER BY " + list)) {
      std::string text;
      for (const ado::Variant& v : row)
        text += (v.isNull() ? std::string("NULL") : v.toTextOrEmpty()) + " | ";
      rows.push_back(text);
    }
  }
  return out;
}

// The site's tables, columns and rows.
struct Snapshot {
  std::map<std::string, std::vector<std::string>> tables;
  std::map<std::string, std::vector<std::string>> rows;
  explicit Snapshot(SystemSite& site) : tables(tablesOf(site)), rows(rowsOf(site, tables)) {}
  friend bool operator==(const Snapshot&, const Snapshot&) = default;
};

nlohmann::json reportOf(SystemSite& site, const std::string& lot) {
  const RunResult report = site.mesHost({"report", "--lot", lot, "--format", "json"});
  EXPECT_EQ(report.exitCode, 0) << report.err;
  return nlohmann::json::parse(report.out);
}

// mes-alarms with arguments on the site.
RunResult mesAlarms(SystemSite& site, const QStringList& arguments) {
  QProcess process;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("MES_DATABASE", QString::fromStdString(site.databaseSetting()));
  process.setProcessEnvironment(env);
  process.start(MES_ALARMS_PATH, arguments);
  if (!process.waitForStarted(10000)) return {.exitCode = -2, .out = {}, .err = "mes-alarms did not start"};
  return SystemSite::finish(process);
}

const std::string DemoScript =
    test_support::readFile(std::string(MES_DATA_DIR) + "/demo/cancel-scrap.script");
const std::string Key = "051.0000000000000000000000000121.021.0001.++++++++++WS-ETCH-01.A++++";

class ReleaseUpgrade : public ::testing::TestWithParam<EarlierRelease> {};

TEST_P(ReleaseUpgrade, KeepsEveryRecordAndTheSiteWorksOn) {
  const EarlierRelease& from = GetParam();
  Site site(from);
  // An attribute change made and removed again: the next id goes on from the counter, not from the
  // highest row.
  site->execute(
      "INSERT INTO FW_ATTRIBUTE_HISTORY (LOTID, NAME, OLD_VALUE, NEW_VALUE, USER_NAME, TXN_TIME) "
      "VALUES ('LOT-B001', 'Note', NULL, 'x', 'eng01', '2026-12-01 08:00:00')");
  site->execute("DELETE FROM FW_ATTRIBUTE_HISTORY WHERE NAME = 'Note'");
  const Snapshot before(*site);

  const RunResult upgrade = site->mesHost({"upgrade"});
  ASSERT_EQ(upgrade.exitCode, 0) << upgrade.out << upgrade.err;
  std::vector<std::string> expected = {"upgrading the site database " + site->databaseSetting() + " from " +
                                       from.describe + " to " + currentVersion()};
  for (const std::string& line : stepLines(from.schemaVersion)) expected.push_back(line);
  expected.push_back("the site database " + site->databaseSetting() + " is at " + currentVersion());
  EXPECT_EQ(upgrade.lines(), expected);
  EXPECT_EQ(upgrade.err, "");

  // Every row and value as it was, in the columns the release had.
  EXPECT_EQ(rowsOf(*site, before.tables), before.rows);
  const auto stamp = site->query("SELECT VERSION, RELEASE FROM MES_SCHEMA_VERSION");
  ASSERT_EQ(stamp.size(), 1u);
  EXPECT_EQ(stamp[0][0].toInteger(), meshost::currentSchemaVersion());
  EXPECT_EQ(stamp[0][1].toText(), meshost::currentRelease());
  // What the new columns hold: the attributes' order (1, 2, ... for each lot; the first release
  // kept it in ROWID, which the server has not), and the change tied to the press's record.
  std::map<std::string, std::string> order;
  std::map<std::string, long long> count;
  for (const auto& row :
       site->query("SELECT LOTID, NAME, POSITION FROM FW_LOT_ATTRIBUTE ORDER BY LOTID, POSITION")) {
    EXPECT_EQ(row[2].toInteger(), ++count[row[0].toText()]) << row[0].toText();
    order[row[0].toText()] += row[1].toText() + " ";
  }
  if (!(SiteDatabaseFile::onPostgresql() && from.schemaVersion == 1)) {
    EXPECT_EQ(order["LOT-A001"], "Lot_Scrap Priority ");
    EXPECT_EQ(order["LOT-C003"], "Lot_Scrap ShipFlag ");
  }
  const auto tie = site->query(
      "SELECT a.HISTORY_ID, w.HISTORY_ID FROM FW_ATTRIBUTE_HISTORY a, FW_WIP_HISTORY w "
      "WHERE a.LOTID = 'LOT-A001' AND w.GROUPHISTKEY = ?",
      {Key});
  ASSERT_EQ(tie.size(), 1u);
  EXPECT_EQ(tie[0][0].toInteger(), tie[0][1].toInteger());

  // The release's own cancellation reads back whole.
  const RunResult history = site->mesHost({"history", "LOT-A001"});
  ASSERT_EQ(history.exitCode, 0) << history.err;
  const std::vector<std::string> lines = history.lines();
  const auto group = std::find(lines.begin(), lines.end(), "Group history key " + Key);
  ASSERT_NE(group, lines.end()) << history.out;
  ASSERT_GE(lines.end() - group, 5) << history.out;
  EXPECT_TRUE(group[1].starts_with("  wip history ")) << history.out;
  EXPECT_TRUE(group[2].starts_with("  attribute ") && contains(group[2], "Lot_Scrap \"Y\" -> \"N\" by op01"))
      << history.out;
  EXPECT_TRUE(group[3].starts_with("  reason ")) << history.out;
  EXPECT_TRUE(group[4].starts_with("  scrap cancelled ")) << history.out;
  const nlohmann::json old = reportOf(*site, "LOT-A001");
  ASSERT_EQ(old.size(), 1u) << old.dump();
  EXPECT_TRUE(old[0]["complete"].get<bool>()) << old.dump();
  EXPECT_EQ(old[0]["state"], "cancelled") << old.dump();
  EXPECT_EQ(old[0]["group_history_key"], Key);

  // A new cancellation passes and reads back whole; reconcile has nothing to do on any lot.
  const RunResult run = site->run({"LOT-A004"}, DemoScript);
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  const std::vector<std::string> runLines = run.lines();
  EXPECT_NE(std::find(runLines.begin(), runLines.end(), "Result: PASS"), runLines.end()) << run.out;
  const nlohmann::json fresh = reportOf(*site, "LOT-A004");
  ASSERT_EQ(fresh.size(), 1u) << fresh.dump();
  EXPECT_TRUE(fresh[0]["complete"].get<bool>()) << fresh.dump();
  EXPECT_EQ(fresh[0]["state"], "cancelled") << fresh.dump();
  const auto change = site->query("SELECT ID FROM FW_ATTRIBUTE_HISTORY WHERE LOTID = 'LOT-A004'");
  ASSERT_EQ(change.size(), 1u);
  EXPECT_EQ(change[0][0].toInteger(), 3);
  const RunResult reconcile = site->mesHost({"reconcile"});
  ASSERT_EQ(reconcile.exitCode, 0) << reconcile.err;
  ASSERT_FALSE(reconcile.lines().empty());
  for (const std::string& line : reconcile.lines()) EXPECT_TRUE(line.ends_with("; nothing to do")) << line;

  // Once there, a second upgrade has nothing to do.
  const RunResult again = site->mesHost({"upgrade"});
  EXPECT_EQ(again.exitCode, 0) << again.err;
  EXPECT_EQ(again.out, "the site database " + site->databaseSetting() + " is at " + currentVersion() +
                           ", this release's: nothing to do\n");
}

TEST_P(ReleaseUpgrade, EveryOtherProgramRefusesTheSiteUntilItIsUpgraded) {
  const EarlierRelease& from = GetParam();
  Site site(from);
  const Snapshot before(*site);
  const std::string bus = "ipc://" + (site->dir() / "bus").string();
  const std::vector<std::pair<std::string, std::function<RunResult()>>> programs = {
      {"run", [&] { return site->run({"LOT-A002"}, DemoScript); }},
      {"history",
       [&] {
         return site->mesHost({"history", "LOT-A001"});
       }},
      {"report", [&] { return site->mesHost({"report"}); }},
      {"reconcile", [&] { return site->mesHost({"reconcile"}); }},
      {"mes-alarms --store",
       [&] {
         return mesAlarms(*site,
                          {"--endpoint", QString::fromStdString(bus), "--store", "--timeout-ms", "100"});
       }},
      {"mes-alarms --list", [&] { return mesAlarms(*site, {"--list"}); }},
  };
  for (const auto& [name, program] : programs) {
    SCOPED_TRACE(name);
    const RunResult refused = program();
    EXPECT_EQ(refused.exitCode, 2) << refused.out << refused.err;
    for (const std::string& part :
         {"the site database " + site->databaseSetting() + " has " + from.describe,
          "needs schema version " + std::to_string(meshost::currentSchemaVersion()) + " of this release (" +
              meshost::currentRelease() + ")",
          std::string("`mes-host upgrade`"), std::string("nothing was read or written")})
      EXPECT_TRUE(contains(refused.err, part)) << part << "\n" << refused.err;
    EXPECT_FALSE(contains(refused.out, "Result:")) << refused.out;
  }
  EXPECT_TRUE(Snapshot(*site) == before) << "a refused program changed the site";
}

INSTANTIATE_TEST_SUITE_P(EarlierReleases, ReleaseUpgrade,
                         ::testing::ValuesIn(test_support::earlierReleases()), [](const auto& info) {
                           return info.param.schemaVersion == 1 ? std::string("FirstRelease")
                                                                : std::string("Release1204");
                         });

// The first release tied an attribute change to the lot's last WIP history record at or before the
// change's time: the upgrade ties it so wherever the time tells, and leaves it NULL where it does not.
TEST(Upgrade, TiesTheFirstReleasesAttributeChangesByTimeWhereTheTimeTells) {
  Site site(release(1));
  struct Record {
    const char* lot;
    const char* key;
    const char* time;
  };
  for (const Record& r : {Record{"LOT-B002", "K-B002-1", "2026-12-17 10:00:00"},
                          Record{"LOT-C002", "K-C002-1", "2026-12-18 14:00:00"},
                          Record{"LOT-C002", "K-C002-2", "2026-12-18 14:00:00"}})
    site->execute(
        "INSERT INTO FW_WIP_HISTORY (LOTID, RULE_NAME, USER_NAME, GROUPHISTKEY, TXN_TIME) VALUES (?, "
        "'OV_SingleMoveIn', 'op01', ?, ?)",
        {r.lot, r.key, r.time});
  struct Case {
    const char* name;
    const char* lot;
    const char* time;
    const char* key;  // the record the change is tied to; nullptr: NULL
  };
  const Case cases[] = {
      {"the lot's last record before it", "LOT-B002", "2026-12-17 10:00:05", "K-B002-1"},
      {"no record at or before it", "LOT-B002", "2026-12-17 09:59:59", nullptr},
      {"one record in its own second", "LOT-B002", "2026-12-17 10:00:00", "K-B002-1"},
      {"two records in its own second", "LOT-C002", "2026-12-18 14:00:00", nullptr},
      {"the later of two in an earlier second", "LOT-C002", "2026-12-18 14:00:09", "K-C002-2"},
  };
  for (const Case& c : cases)
    site->execute(
        "INSERT INTO FW_ATTRIBUTE_HISTORY (LOTID, NAME, OLD_VALUE, NEW_VALUE, USER_NAME, TXN_TIME) VALUES "
        "(?, "
        "?, 'a', 'b', 'op01', ?)",
        {c.lot, c.name, c.time});

  const RunResult upgrade = site->mesHost({"upgrade"});
  ASSERT_EQ(upgrade.exitCode, 0) << upgrade.out << upgrade.err;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto tied = site->query(
        "SELECT w.GROUPHISTKEY FROM FW_ATTRIBUTE_HISTORY a LEFT JOIN FW_WIP_HISTORY w ON w.HISTORY_ID = "
        "a.HISTORY_ID WHERE a.NAME = ?",
        {c.name});
    ASSERT_EQ(tied.size(), 1u);
    if (c.key)
      EXPECT_EQ(tied[0][0].toTextOrEmpty(), c.key);
    else
      EXPECT_TRUE(tied[0][0].isNull()) << tied[0][0].toTextOrEmpty();
  }
}

TEST(Upgrade, ASiteMadeByThisReleaseIsCurrentAndANewerOneIsRefused) {
  SystemSite site;  // the demo site, as init makes it
  const Snapshot before(site);
  const RunResult current = site.mesHost({"upgrade"});
  EXPECT_EQ(current.exitCode, 0) << current.err;
  EXPECT_EQ(current.out, "the site database " + site.databaseSetting() + " is at " + currentVersion() +
                             ", this release's: nothing to do\n");
  EXPECT_TRUE(Snapshot(site) == before);

  // As a later release would leave it.
  site.execute("UPDATE MES_SCHEMA_VERSION SET VERSION = VERSION + 1, RELEASE = '9.1.0.0'");
  const Snapshot newer(site);
  const std::string version = "schema version " + std::to_string(meshost::currentSchemaVersion() + 1);
  for (const std::vector<std::string>& command :
       {std::vector<std::string>{"upgrade"}, {"history", "LOT-A001"}}) {
    SCOPED_TRACE(command[0]);
    const RunResult refused = site.mesHost(command);
    EXPECT_EQ(refused.exitCode, 2) << refused.out << refused.err;
    EXPECT_TRUE(contains(refused.err, "has " + version + " (release 9.1.0.0), newer than schema version " +
                                          std::to_string(meshost::currentSchemaVersion())))
        << refused.err;
    EXPECT_TRUE(contains(refused.err, "Use the programs of release 9.1.0.0 or later")) << refused.err;
  }
  EXPECT_TRUE(Snapshot(site) == newer);

  // The stamp is the site's text: shown escaped, as history shows a stored text.
  site.execute("UPDATE MES_SCHEMA_VERSION SET RELEASE = ?", {"9.1\x1b[2J"});
  const RunResult escaped = site.mesHost({"history", "LOT-A001"});
  EXPECT_EQ(escaped.exitCode, 2);
  EXPECT_TRUE(contains(escaped.err, "(release 9.1\\x1B[2J)")) << escaped.err;
  EXPECT_FALSE(contains(escaped.err, "\x1b")) << escaped.err;
}

// Sites that are neither this release's nor an earlier one's: refused with what was found and what
// was expected, by upgrade and by the other programs alike, and left as they were.
TEST(Upgrade, ASiteOfNoKnownReleaseIsRefusedWithWhatWasFoundAndNothingChanged) {
  struct Case {
    const char* name;
    std::function<std::unique_ptr<Site>()> make;
    std::string found;
  };
  const auto edited = [](const std::string& edit) {
    return [edit] {
      auto site = std::make_unique<Site>(release(2));
      EXPECT_EQ((*site)->mesHost({"upgrade"}).exitCode, 0);
      (*site)->execute(edit);
      return site;
    };
  };
  const Case cases[] = {
      {"a foreign database",
       [] { return std::make_unique<Site>("CREATE TABLE invoices (id INTEGER PRIMARY KEY, total REAL);"); },
       "it has no MES_SCHEMA_VERSION table, and its tables are not those of schema version 1 (the first "
       "release) or schema version 2 (release 1.2.0.4): against schema version 1 (the first release), no "
       "table dual"},
      {"a table missing",
       [] {
         auto site = std::make_unique<Site>(release(1));
         (*site)->execute("DROP TABLE FW_ITEM");
         return site;
       },
       "against schema version 1 (the first release), no table FW_ITEM"},
      {"a column missing",
       [] {
         auto site = std::make_unique<Site>(release(2));
         (*site)->execute("ALTER TABLE MES_ALARM DROP COLUMN DESCRIPTION");
         return site;
       },
       "against schema version 2 (release 1.2.0.4), MES_ALARM has the columns ALARM_ID, RECEIVED_TIME, "
       "ENDPOINT, "
       "SUBJECT, MESSAGE, MODULE_NAME, PROCEDURE_NAME, STATEMENT_NO, RULE_NAME, CLIENT_ID, SERVER_TIME, "
       "ERROR_NUMBER instead of ALARM_ID, RECEIVED_TIME, ENDPOINT, SUBJECT, MESSAGE, MODULE_NAME, "
       "PROCEDURE_NAME, "
       "STATEMENT_NO, RULE_NAME, CLIENT_ID, SERVER_TIME, ERROR_NUMBER, DESCRIPTION"},
      {"the stamp's version edited", edited("UPDATE MES_SCHEMA_VERSION SET VERSION = 2"),
       "MES_SCHEMA_VERSION holds VERSION '2', RELEASE '1.3.0.0'; expected one row with a whole VERSION from "
       "3 on"},
      {"the stamp's version made a text", edited("UPDATE MES_SCHEMA_VERSION SET VERSION = 'three'"),
       "MES_SCHEMA_VERSION holds VERSION 'three'"},
      {"a second stamp", edited("INSERT INTO MES_SCHEMA_VERSION (VERSION, RELEASE) VALUES (3, '1.3.0.0')"),
       "MES_SCHEMA_VERSION holds 2 rows"},
      {"no stamp", edited("DELETE FROM MES_SCHEMA_VERSION"), "MES_SCHEMA_VERSION holds 0 rows"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (SiteDatabaseFile::onPostgresql() && std::string(c.name) == "the stamp's version made a text")
      continue;  // the server's INTEGER column takes no text
    std::unique_ptr<Site> site = c.make();
    const Snapshot before(**site);
    for (const std::vector<std::string>& command : {std::vector<std::string>{"upgrade"}, {"report"}}) {
      const RunResult refused = (*site)->mesHost(command);
      EXPECT_EQ(refused.exitCode, 2) << command[0] << "\n" << refused.out << refused.err;
      EXPECT_TRUE(contains(refused.err, "is not a site database of this release or an earlier one: "))
          << refused.err;
      EXPECT_TRUE(contains(refused.err, c.found)) << c.found << "\n" << refused.err;
      EXPECT_TRUE(contains(refused.err, "expected ")) << refused.err;
      EXPECT_TRUE(contains(refused.err, command[0] == "upgrade" ? "; the upgrade has changed nothing."
                                                                : "; nothing was read or written."))
          << refused.err;
      EXPECT_EQ(refused.out, "");
    }
    EXPECT_TRUE(Snapshot(**site) == before) << "the site was changed";
  }
}

// Reads the process's standard output until a line holding text has come (bounded), into out.
bool waitForLine(QProcess& process, std::string& out, const std::string& text) {
  for (int i = 0; i < 600 && !contains(out, text); ++i) {
    process.waitForReadyRead(100);
    out += process.readAllStandardOutput().toStdString();
    if (process.state() == QProcess::NotRunning) break;
  }
  return contains(out, text);
}

TEST(Upgrade, TwoUpgradesAtOnceTakeTurnsAndEachStepRunsOnce) {
  Site site(release(1));
  // The site held as another upgrade would hold it, until both have said that they wait.
  const bool server = SiteDatabaseFile::onPostgresql();
  if (server)
    ASSERT_EQ(site->query("SELECT CASE WHEN pg_try_advisory_lock(CAST(? AS BIGINT)) THEN 1 ELSE 0 END",
                          {meshost::UpgradeLockKey})[0][0]
                  .toInteger(),
              1);
  else
    site->execute("BEGIN IMMEDIATE");
  auto first = site->startMesHost({"upgrade"});
  auto second = site->startMesHost({"upgrade"});
  std::string firstOut, secondOut;
  EXPECT_TRUE(waitForLine(*first, firstOut, "waiting for another upgrade")) << firstOut;
  EXPECT_TRUE(waitForLine(*second, secondOut, "waiting for another upgrade")) << secondOut;
  if (server)
    site->query("SELECT CASE WHEN pg_advisory_unlock(CAST(? AS BIGINT)) THEN 1 ELSE 0 END",
                {meshost::UpgradeLockKey});
  else
    site->execute("ROLLBACK");
  RunResult a = SystemSite::finish(*first);
  RunResult b = SystemSite::finish(*second);
  a.out = firstOut + a.out;
  b.out = secondOut + b.out;
  EXPECT_EQ(a.exitCode, 0) << a.out << a.err;
  EXPECT_EQ(b.exitCode, 0) << b.out << b.err;
  for (const std::string& step : stepLines(1)) {
    const bool byA = contains(a.out, step), byB = contains(b.out, step);
    EXPECT_TRUE(byA != byB) << step << "\n" << a.out << "\n" << b.out;
  }
  for (const RunResult* r : {&a, &b})
    EXPECT_TRUE(r->lines().back().starts_with("the site database " + site->databaseSetting() + " is at " +
                                              currentVersion()))
        << r->out;
  // On the server the lock is held for the whole upgrade: the one that waited finds it done.
  if (server) {
    EXPECT_TRUE(contains(a.out + b.out, "this release's: nothing to do")) << a.out << "\n" << b.out;
  }
  EXPECT_EQ(site->query("SELECT VERSION FROM MES_SCHEMA_VERSION")[0][0].toInteger(),
            meshost::currentSchemaVersion());
}

// A host killed in the middle of a step: nothing of that step is left, and the next upgrade goes on
// from the last step committed. (The kill points are the connection's own: a kill from outside
// cannot land at a chosen statement.)
TEST(Upgrade, AKilledUpgradeIsFinishedByTheNextFromTheLastStepCommitted) {
  struct Case {
    const char* killAt;
    int versionLeft;
  };
  for (const Case& c : {Case{"uncommitted:DROP TABLE FW_ATTRIBUTE_HISTORY", 1},
                        Case{"before:CREATE TABLE MES_SCHEMA_VERSION", 2}}) {
    SCOPED_TRACE(c.killAt);
    Site site(release(1));
    const Snapshot before(*site);
    auto killed = site->startMesHost({"upgrade"}, {{"MES_FAULT_KILL", c.killAt}});
    const RunResult cut = SystemSite::finish(*killed);
    ASSERT_EQ(cut.exitCode, -1) << cut.out << cut.err;  // ended by the signal
    if (c.versionLeft == 1) {
      EXPECT_TRUE(Snapshot(*site) == before) << "a part of the killed step was kept";
    }

    const RunResult next = site->mesHost({"upgrade"});
    ASSERT_EQ(next.exitCode, 0) << next.out << next.err;
    std::vector<std::string> expected = {"upgrading the site database " + site->databaseSetting() + " from " +
                                         release(c.versionLeft).describe + " to " + currentVersion()};
    for (const std::string& line : stepLines(c.versionLeft)) expected.push_back(line);
    expected.push_back("the site database " + site->databaseSetting() + " is at " + currentVersion());
    EXPECT_EQ(next.lines(), expected);
    EXPECT_EQ(rowsOf(*site, before.tables), before.rows);
  }
}

// A step that fails is rolled back whole; the site stays at the version the step before reached, as
// that version's release left its sites, and an upgrade goes on from there once the cause is gone.
TEST(Upgrade, AFailedStepIsRolledBackAndTheSiteStaysAtTheLastVersionReached) {
  Site site(release(1));
  // A view of the site's own in the way of the table of step 3.
  site->execute("CREATE VIEW MES_SCHEMA_VERSION AS SELECT 1 AS ANSWER FROM dual");
  const std::string stepThree = "schema version 3 (release 1.3.0.0)";
  const Snapshot before(*site);
  const RunResult failed = site->mesHost({"upgrade"});
  EXPECT_EQ(failed.exitCode, 1) << failed.out << failed.err;
  const std::vector<std::string> lines = failed.lines();
  ASSERT_EQ(lines.size(), 3u) << failed.out;
  EXPECT_EQ(lines[1], stepLines(1)[0]);
  EXPECT_TRUE(lines[2].starts_with(stepThree + ": ") && lines[2].ends_with(" ... failed")) << lines[2];
  EXPECT_TRUE(contains(failed.err, "mes-host: upgrade failed: ")) << failed.err;
  EXPECT_TRUE(contains(failed.err, stepThree + " failed and was rolled back: statement 1 (CREATE TABLE "
                                               "MES_SCHEMA_VERSION ("))
      << failed.err;
  EXPECT_TRUE(contains(failed.err, "The site database stays at schema version 2 (release 1.2.0.4)."))
      << failed.err;
  EXPECT_EQ(rowsOf(*site, before.tables), before.rows);

  // The site is release 1.2.0.4's now: the programs of this release name that version.
  const RunResult refused = site->mesHost({"history", "LOT-A001"});
  EXPECT_EQ(refused.exitCode, 2);
  EXPECT_TRUE(contains(refused.err, "has schema version 2 (release 1.2.0.4)")) << refused.err;

  site->execute("DROP VIEW MES_SCHEMA_VERSION");
  const RunResult next = site->mesHost({"upgrade"});
  ASSERT_EQ(next.exitCode, 0) << next.out << next.err;
  EXPECT_TRUE(next.lines()[0].ends_with(" from schema version 2 (release 1.2.0.4) to " + currentVersion()))
      << next.out;
}

}  // namespace
