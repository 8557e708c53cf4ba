// The database roles of a site on a PostgreSQL server: what each job's role is refused, what
// `mes-host grant` refuses to give, that only the site's owner grants and upgrades, and that an
// upgrade keeps the grants. (The rest of the suite shows that each job's role can do its work: on
// PostgreSQL every workstation, report and console of SystemSite connects as one.) On SQLite there
// are no roles: grant says so.
#include <gtest/gtest.h>

#include <sstream>

#include "FileText.h"
#include "RaisedFailure.h"
#include "ReleaseSite.h"
#include "ScopedEnv.h"
#include "SiteSql.h"
#include "SystemSite.h"
#include "TempFolder.h"
#include "meslib/DatabaseSetting.h"
#include "meslib/MesLibrary.h"
#include "sitestore/SiteUpgrade.h"

using namespace system_test;

namespace {

using test_support::contains;
using test_support::SiteDatabaseFile;
using test_support::SiteSql;

#define SKIP_UNLESS_ON_A_SERVER() \
  if (!SiteDatabaseFile::onPostgresql()) GTEST_SKIP() << "database roles are a server's; SQLite has none"

// What the site's records look like: a change to any of them shows.
std::vector<std::vector<std::string>> records(SystemSite& site) {
  std::vector<std::vector<std::string>> out;
  for (const char* query :
       {"SELECT COUNT(*), MAX(HISTORY_ID), string_agg(COMMENTS, '|' ORDER BY HISTORY_ID) FROM FW_WIP_HISTORY",
        "SELECT COUNT(*), string_agg(NEW_VALUE, '|' ORDER BY ID) FROM FW_ATTRIBUTE_HISTORY",
        "SELECT COUNT(*), string_agg(COMMENTS, '|' ORDER BY TXN_REASON_ID) FROM MES_TXN_REASON",
        "SELECT COUNT(*), string_agg(MESSAGE, '|' ORDER BY ALARM_ID) FROM MES_ALARM",
        "SELECT string_agg(SCRAP_ID || DELETEFLAG || COALESCE(GROUPHISTKEY_CANCEL, '') || SCRAPQTY, '|' "
        "ORDER BY SCRAP_ID) FROM MES_SCRAP",
        "SELECT string_agg(NAME || LAST_VALUE || INCREMENT, '|' ORDER BY NAME) FROM MES_SEQUENCE",
        "SELECT string_agg(ROLE_NAME || JOB, '|' ORDER BY ROLE_NAME) FROM MES_ROLE_GRANT",
        "SELECT string_agg(tgname::text || tgenabled::text, '|' ORDER BY tgname) FROM pg_trigger WHERE NOT "
        "tgisinternal",
        "SELECT COUNT(*) FROM information_schema.tables WHERE table_schema = current_schema()"}) {
    std::vector<std::string> row;
    const auto rows = site.query(query);
    for (const ado::Variant& value : rows.at(0)) row.push_back(value.toTextOrEmpty());
    out.push_back(row);
  }
  return out;
}

struct Refusal {
  const char* what;
  const char* statement;
};

// Each statement, run as the role, must be refused for want of a right, and leave the records as
// they were.
void expectRefused(SystemSite& site, const std::string& setting, const std::vector<Refusal>& refusals) {
  SiteSql as(setting);
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.what);
    const auto before = records(site);
    const std::optional<com::Failure> failure = test_support::failureOf([&] { as.execute(r.statement); });
    ASSERT_TRUE(failure) << r.statement << " was not refused";
    // Refused for want of a right (or by the triggers, for the same reason), not by some other fault.
    EXPECT_TRUE(contains(failure->description(), "(SQLSTATE 42501)")) << failure->description();
    EXPECT_EQ(records(site), before);
  }
}

// A cancellation of LOT-A001 by a workstation, so that every kind of record is there to attack,
// and an alarm stored by the console.
void recordACancellation(SystemSite& site) {
  const RunResult run = site.run(
      {"LOT-A001"}, "pick cboReasonCode CS01\ntype txtComments first\nclick cmdOK\nexpect Successful\n");
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  SiteSql console(site.jobSetting("console"));
  console.execute(
      "INSERT INTO MES_ALARM (RECEIVED_TIME, ENDPOINT, SUBJECT, MESSAGE) VALUES ('2027-01-01 10:00:00.000', "
      "'ipc:///bus', 'AlarmEvent', 'kept')");
}

TEST(SiteRoles, AWorkstationsRoleIsRefusedWhatARunHistoryAndReconcileDoNotNeed) {
  SKIP_UNLESS_ON_A_SERVER();
  SystemSite site;
  ASSERT_NO_FATAL_FAILURE(recordACancellation(site));
  const std::string workstation = site.jobSetting("workstation");
  expectRefused(
      site, workstation,
      {{"drop a history table", "DROP TABLE FW_ATTRIBUTE_HISTORY"},
       {"drop the site's function", "DROP FUNCTION MES_NEXT_VALUE(TEXT)"},
       {"truncate the history", "TRUNCATE FW_WIP_HISTORY"},
       {"truncate the scraps", "TRUNCATE MES_SCRAP"},
       {"delete history", "DELETE FROM FW_WIP_HISTORY"},
       {"delete attribute changes", "DELETE FROM FW_ATTRIBUTE_HISTORY"},
       {"delete reason rows", "DELETE FROM MES_TXN_REASON"},
       {"delete scrap rows", "DELETE FROM MES_SCRAP"},
       {"rewrite history", "UPDATE FW_WIP_HISTORY SET COMMENTS = 'rewritten'"},
       {"rewrite an attribute change", "UPDATE FW_ATTRIBUTE_HISTORY SET OLD_VALUE = 'N'"},
       {"rewrite a reason row", "UPDATE MES_TXN_REASON SET COMMENTS = 'rewritten'"},
       {"set DELETEFLAG back", "UPDATE MES_SCRAP SET DELETEFLAG = 'N' WHERE DELETEFLAG = 'Y'"},
       {"move a cancellation to another key",
        "UPDATE MES_SCRAP SET GROUPHISTKEY_CANCEL = 'other' WHERE DELETEFLAG = 'Y'"},
       {"change a column the rule does not", "UPDATE MES_SCRAP SET SCRAPQTY = 0"},
       {"add a scrap", "INSERT INTO MES_SCRAP (SCRAPLOTID) VALUES ('LOT-A001')"},
       {"set the key counter back", "UPDATE MES_SEQUENCE SET LAST_VALUE = 0"},
       {"make the counter go down", "UPDATE MES_SEQUENCE SET INCREMENT = -1"},
       {"take the counter away", "DELETE FROM MES_SEQUENCE"},
       {"disable the triggers", "ALTER TABLE MES_SCRAP DISABLE TRIGGER ALL"},
       {"disable one trigger", "ALTER TABLE FW_WIP_HISTORY DISABLE TRIGGER FW_WIP_HISTORY_KEPT"},
       {"bypass the triggers for the session", "SET session_replication_role = replica"},
       {"make a trigger",
        "CREATE TRIGGER T_OWN BEFORE UPDATE ON MES_SCRAP FOR EACH ROW EXECUTE FUNCTION "
        "MES_OWNER_ONLY()"},
       {"make a table", "CREATE TABLE FW_OWN (A INTEGER)"},
       {"change a table", "ALTER TABLE FW_LOT ADD COLUMN OWN TEXT"},
       {"store an alarm",
        "INSERT INTO MES_ALARM (RECEIVED_TIME, ENDPOINT, SUBJECT, MESSAGE) VALUES ('t', "
        "'e', 's', 'm')"},
       {"read the roles", "SELECT * FROM MES_ROLE_GRANT"},
       {"record itself another job", "INSERT INTO MES_ROLE_GRANT (ROLE_NAME, JOB) VALUES ('x', 'report')"},
       {"read the employees' table", "SELECT * FROM ERP_EMPLOYEE"}});

  // What it may do with the counter: advance it, by its increment.
  SiteSql as(workstation);
  const std::int64_t before = site.query("SELECT LAST_VALUE FROM MES_SEQUENCE")[0][0].toInteger();
  EXPECT_EQ(as.query("SELECT MES_NEXT_VALUE('MesGroupHisKey')")[0][0].toInteger(), before + 1);
  EXPECT_FALSE(test_support::failureOf([&] { as.query("SELECT Count(*) FROM LOTBROWSER"); }));
}

TEST(SiteRoles, TheReportsAndTheConsolesRolesOnlyReadAndStoreAlarms) {
  SKIP_UNLESS_ON_A_SERVER();
  SystemSite site;
  ASSERT_NO_FATAL_FAILURE(recordACancellation(site));
  expectRefused(site, site.jobSetting("report"),
                {{"add history", "INSERT INTO FW_WIP_HISTORY (LOTID) VALUES ('LOT-A001')"},
                 {"cancel a scrap", "UPDATE MES_SCRAP SET DELETEFLAG = 'Y'"},
                 {"write a lot status", "UPDATE MES_LOT_INFO SET OVLotStatus = 'X'"},
                 {"change an attribute", "UPDATE FW_LOT_ATTRIBUTE SET VALUE = 'N'"},
                 {"advance the counter", "SELECT MES_NEXT_VALUE('MesGroupHisKey')"},
                 {"store an alarm",
                  "INSERT INTO MES_ALARM (RECEIVED_TIME, ENDPOINT, SUBJECT, MESSAGE) VALUES "
                  "('t', 'e', 's', 'm')"},
                 {"delete reason rows", "DELETE FROM MES_TXN_REASON"},
                 {"truncate the history", "TRUNCATE FW_WIP_HISTORY"},
                 {"drop a table", "DROP TABLE MES_LOT_INFO"}});
  expectRefused(site, site.jobSetting("console"),
                {{"rewrite an alarm", "UPDATE MES_ALARM SET MESSAGE = 'rewritten'"},
                 {"delete alarms", "DELETE FROM MES_ALARM"},
                 {"truncate the alarms", "TRUNCATE MES_ALARM"},
                 {"read the history", "SELECT * FROM FW_WIP_HISTORY"},
                 {"add a reason row", "INSERT INTO MES_TXN_REASON (GROUPHISTKEY) VALUES ('k')"},
                 {"drop the alarms", "DROP TABLE MES_ALARM"}});
}

// Records stay as written also for a role the owner gave every right by hand: only the owner (and
// its members) may change or remove them.
TEST(SiteRoles, HistoryReasonAlarmAndCancelledScrapRowsAreKeptForAllButTheOwner) {
  SKIP_UNLESS_ON_A_SERVER();
  SystemSite site;
  ASSERT_NO_FATAL_FAILURE(recordACancellation(site));
  const std::string handGranted = SystemSite::jobRole("by_hand");
  const std::string asHandGranted = site.settingAs(handGranted);
  site.execute("GRANT ALL ON ALL TABLES IN SCHEMA public TO " + handGranted);
  expectRefused(site, asHandGranted,
                {{"rewrite history", "UPDATE FW_WIP_HISTORY SET COMMENTS = 'rewritten'"},
                 {"delete attribute changes", "DELETE FROM FW_ATTRIBUTE_HISTORY"},
                 {"truncate reason rows", "TRUNCATE MES_TXN_REASON"},
                 {"delete alarms", "DELETE FROM MES_ALARM"},
                 {"set DELETEFLAG back", "UPDATE MES_SCRAP SET DELETEFLAG = 'N' WHERE DELETEFLAG = 'Y'"},
                 {"delete scrap rows", "DELETE FROM MES_SCRAP"}});
  // The owner may (a correction by the site's administrator).
  site.execute("UPDATE MES_SCRAP SET DELETEFLAG = 'N' WHERE SCRAPLOTID = 'LOT-A001' AND DELETEFLAG = 'Y'");
  site.execute("DELETE FROM MES_ALARM");
  EXPECT_EQ(site.query("SELECT COUNT(*) FROM MES_ALARM")[0][0].toInteger(), 0);
}

TEST(SiteRoles, GrantGivesTheJobAloneAndRefusesWhatItCannotGive) {
  SKIP_UNLESS_ON_A_SERVER();
  SystemSite site;
  const std::string role = SystemSite::jobRole("workstation");
  const std::string workstation = site.jobSetting("workstation");
  // Another job replaces the first: the role can store alarms now, and no longer read the lots.
  RunResult granted = site.mesHost({"grant", "console", role});
  ASSERT_EQ(granted.exitCode, 0) << granted.err;
  EXPECT_EQ(granted.out, role + " holds the rights of an alarm console on " +
                             meslib::parseDatabaseSetting(site.databaseSetting(), granted.err)->shown() +
                             " and no others there\n");
  {
    SiteSql as(workstation);
    EXPECT_TRUE(test_support::failureOf([&] { as.query("SELECT * FROM FW_LOT"); }));
    EXPECT_FALSE(test_support::failureOf([&] { as.query("SELECT * FROM MES_ALARM"); }));
  }
  EXPECT_EQ(site.query("SELECT JOB FROM MES_ROLE_GRANT WHERE ROLE_NAME = ?", {role})[0][0].toText(),
            "console");
  ASSERT_EQ(site.mesHost({"grant", "workstation", role}).exitCode, 0);

  site.execute(
      "DO $$ BEGIN CREATE ROLE mes_test_group NOLOGIN; EXCEPTION WHEN duplicate_object OR "
      "unique_violation THEN NULL; END $$");
  site.execute(
      "DO $$ BEGIN CREATE ROLE mes_test_superuser LOGIN SUPERUSER; EXCEPTION WHEN duplicate_object "
      "OR unique_violation THEN NULL; END $$");
  site.execute(
      "DO $$ BEGIN CREATE ROLE mes_test_owners_member LOGIN IN ROLE mes_admin; EXCEPTION WHEN "
      "duplicate_object OR unique_violation THEN NULL; END $$");
  const std::string owner = site.query("SELECT current_user")[0][0].toText();
  struct Case {
    std::vector<std::string> arguments;
    std::string setting;  // MES_DATABASE; the owner's when empty
    std::string message;
  };
  const std::vector<Case> cases = {
      {{"grant", "workstation", "mes_test_nobody"},
       "",
       "the role mes_test_nobody does not exist on the server"},
      {{"grant", "workstation", "mes_test_group"}, "", "the role mes_test_group cannot log in"},
      {{"grant", "report", owner}, "", "is the site's owner, which holds every right on it already"},
      {{"grant", "report", "mes_test_superuser"}, "", "is a superuser, whom no grant can limit"},
      {{"grant", "report", "mes_test_owners_member"}, "", "is a member of the site's owner " + owner},
      {{"grant", "report", "x\x1B[2J"}, "", "the role x\\x1B[2J does not exist"},
      // Only the owner grants, and upgrades.
      {{"grant", "report", role}, workstation, "only its owner may grant rights on it"},
  };
  const auto grants = site.query("SELECT ROLE_NAME, JOB FROM MES_ROLE_GRANT ORDER BY ROLE_NAME");
  for (const Case& c : cases) {
    std::string shown;
    for (const std::string& a : c.arguments) shown += a + " ";
    SCOPED_TRACE(shown);
    const RunResult refused =
        c.setting.empty()
            ? site.mesHost(c.arguments)
            : SystemSite::finish(*site.startMesHost(c.arguments, {{"MES_DATABASE", c.setting}}));
    EXPECT_EQ(refused.exitCode, 2) << refused.out << refused.err;
    EXPECT_TRUE(contains(refused.err, c.message)) << refused.err;
    EXPECT_TRUE(contains(refused.err, "nothing was changed")) << refused.err;
    EXPECT_EQ(refused.out, "");
  }
  EXPECT_EQ(site.query("SELECT ROLE_NAME, JOB FROM MES_ROLE_GRANT ORDER BY ROLE_NAME"), grants);
}

TEST(SiteRoles, OnlyTheOwnerUpgradesASite) {
  SKIP_UNLESS_ON_A_SERVER();
  SiteDatabaseFile file(SiteDatabaseFile::Content::Empty);
  test_support::loadReleaseSite(file, test_support::earlierReleases().back());
  SystemSite site(file.settingAs(SystemSite::jobRole("workstation")));
  const RunResult refused = site.mesHost({"upgrade"});
  EXPECT_EQ(refused.exitCode, 2) << refused.out << refused.err;
  EXPECT_TRUE(contains(refused.err, "only its owner may upgrade it, and MES_DATABASE connects as " +
                                        SystemSite::jobRole("workstation")))
      << refused.err;
  SiteSql owner(file.setting());
  EXPECT_TRUE(owner.query("SELECT 1 FROM pg_class WHERE relname = 'mes_schema_version'").empty());
}

// A step that makes a table anew loses the grants on it; the upgrade gives every granted role its
// rights again in the last step, and says so. A role dropped from the server meanwhile is named.
TEST(SiteRoles, AnUpgradeKeepsTheGrants) {
  SKIP_UNLESS_ON_A_SERVER();
  SystemSite site;
  const std::string gone = SystemSite::jobRole("gone");
  site.jobSetting("report");
  (void)site.settingAs(gone);
  ASSERT_EQ(site.mesHost({"grant", "console", gone}).exitCode, 0);
  site.execute("DROP OWNED BY " + gone);
  site.execute("DROP ROLE " + gone);

  std::vector<meshost::UpgradeStep> steps;
  for (const auto& [name, text] : test_support::upgradeStepFiles())
    steps.push_back(meshost::parseUpgradeStep(name, text));
  const int next = steps.back().reaches.number + 1;
  steps.push_back(meshost::parseUpgradeStep(
      std::to_string(10000 + next).substr(1) + "-scraps-anew.sql",
      "-- Schema version " + std::to_string(next) +
          ", release 9.0.0.0: the scraps made anew\n-- [sqlite]\nSELECT 1;\n-- [postgresql]\n"
          "CREATE TABLE MES_SCRAP_NEW (LIKE MES_SCRAP INCLUDING ALL);\n"
          "INSERT INTO MES_SCRAP_NEW SELECT * FROM MES_SCRAP;\nDROP TABLE MES_SCRAP;\n"
          "ALTER TABLE MES_SCRAP_NEW RENAME TO MES_SCRAP;\n"));
  std::string error;
  const auto setting = meslib::parseDatabaseSetting(site.databaseSetting(), error);
  ASSERT_TRUE(setting) << error;
  std::ostringstream out;
  {
    auto db = meslib::createMesDatabase();
    const test_support::ScopedEnv env("MES_DATABASE", site.databaseSetting());
    std::string message;
    ASSERT_TRUE(db->Connect(message, false)) << message;
    const meshost::UpgradeResult result = meshost::upgradeSite(*db, *setting, steps, out);
    EXPECT_EQ(result.reached.number, next) << out.str();
  }
  EXPECT_TRUE(
      contains(out.str(), SystemSite::jobRole("workstation") + " keeps the rights of a workstation\n"))
      << out.str();
  EXPECT_TRUE(
      contains(out.str(), SystemSite::jobRole("report") + " keeps the rights of a reader of the report\n"))
      << out.str();
  EXPECT_TRUE(contains(out.str(), gone + " is no longer a role of the server: left without rights\n"))
      << out.str();
  SiteSql workstation(site.jobSetting("workstation"));
  EXPECT_FALSE(test_support::failureOf([&] {
    workstation.execute("UPDATE MES_SCRAP SET MODIFYUSER = 'op02' WHERE SCRAPLOTID = 'LOT-A001'");
  }));
  EXPECT_TRUE(test_support::failureOf([&] { workstation.execute("UPDATE MES_SCRAP SET SCRAPQTY = 1"); }));
  SiteSql report(site.jobSetting("report"));
  EXPECT_FALSE(test_support::failureOf([&] { report.query("SELECT * FROM MES_SCRAP"); }));
}

TEST(SiteRoles, OnSqliteGrantDoesNotApply) {
  const test_support::TempFolder dir;
  const RunResult r = test_support::runProgram(MES_HOST_PATH, {"grant", "workstation", "ws1"}, dir.path(),
                                               {{"MES_DATABASE", "sqlite:" + (dir / "site.db").string()}});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(r.err,
            "mes-host: grant: database roles do not apply to an SQLite site: the file's permissions are the "
            "control (the file and its folder writable only by those who run the site's workstations)\n");
  EXPECT_FALSE(std::filesystem::exists(dir / "site.db"));
}

}  // namespace
