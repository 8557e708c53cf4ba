// A cancel-scrap run that fails part way, through mes-host on the demo site. Each fault is a real
// one: a lot deleted once the key is taken, a lot without Lot_Scrap, triggers in the site database
// that refuse an insert or an update, a deferred constraint that refuses the commit (on either
// engine: the triggers are made in its own SQL). The operator
// presses OK twice, then Cancel; the test reads what each press kept and what was undone.
#include <gtest/gtest.h>

#include <QProcess>

#include <functional>

#include "SiteDatabaseFile.h"
#include "SystemSite.h"
#include "TransactionRecords.h"

using namespace system_test;

namespace {

const std::string TwoFailedPressesThenCancel =
    "pick cboReasonCode CS01\n"
    "type txtComments try again\n"
    "click cmdOK\n"
    "click cmdOK\n"
    "click cmdCancel\n";

// A deferred constraint that the scrap update breaks: the commit of statement 240 is refused.
void refuseTheCommit(SystemSite& site) {
  site.execute("CREATE TABLE AUDIT_PARENT (ID INTEGER PRIMARY KEY)");
  site.execute(
      "CREATE TABLE AUDIT_CHILD (PARENT_ID INTEGER REFERENCES AUDIT_PARENT (ID) DEFERRABLE INITIALLY "
      "DEFERRED)");
  site.addTrigger("AFTER UPDATE", "MES_SCRAP", "INSERT INTO AUDIT_CHILD VALUES (999);");
}

struct FailureRow {
  const char* name;
  const char* lot;
  std::function<void(SystemSite&)> fault;  // made on the site before mes-host starts
  std::vector<std::string> errorLines;     // of the two cmdOK_Click runs
  int historyRecords;                      // new FW_WIP_HISTORY rows, one per press that got past 130
  int reasonRows;                          // new MES_TXN_REASON rows
  std::vector<AttributeChange> changes;    // Lot_Scrap changes recorded by the host
  std::string lotScrap;
};

}  // namespace

TEST(TransactionFailure, WhatEachFailedPressKeepsAndUndoes) {
  const std::vector<FailureRow> rows = {
      // Failed at 40 to 130: nothing in the host or the site tables.
      {"lot deleted once the key is taken",
       "LOT-A001",
       [](SystemSite& site) {
         site.addTrigger("AFTER UPDATE", "MES_SEQUENCE", "DELETE FROM FW_LOT WHERE LOTID = 'LOT-A001';");
       },
       {"130", "110"},
       0,
       0,
       {},
       "(none)"},
      // Failed at 140 to 200: the history record; from 170 on the reason row as well.
      {"lot deleted once its history is recorded",
       "LOT-A001",
       [](SystemSite& site) {
         site.addTrigger("AFTER INSERT", "FW_WIP_HISTORY", "DELETE FROM FW_LOT WHERE LOTID = NEW.LOTID;");
       },
       {"140", "110"},
       1,
       0,
       {},
       "(none)"},
      {"reason insert refused",
       "LOT-A001",
       [](SystemSite& site) { site.failStatements("INSERT", "MES_TXN_REASON", "reason table closed"); },
       {"160", "160"},
       2,
       0,
       {},
       "Y"},
      {"lot without Lot_Scrap", "LOT-D001", nullptr, {"180", "180"}, 2, 2, {}, "(none)"},
      {"attribute change refused by the host",
       "LOT-A001",
       [](SystemSite& site) { site.failStatements("INSERT", "FW_ATTRIBUTE_HISTORY", "attributes frozen"); },
       {"190", "190"},
       2,
       2,
       {},
       "Y"},
      {"lot deleted once its attribute change is recorded",
       "LOT-A001",
       [](SystemSite& site) {
         site.addTrigger("AFTER INSERT", "FW_ATTRIBUTE_HISTORY",
                         "DELETE FROM FW_LOT WHERE LOTID = NEW.LOTID;");
       },
       {"200", "110"},
       1,
       1,
       {{"Y", "N", "op01"}},
       "(none)"},
      // Failed at 210 to 240: history, reason and Lot_Scrap = N are kept; the MES_SCRAP update is undone.
      {"scrap update refused",
       "LOT-A001",
       [](SystemSite& site) { site.failStatements("UPDATE", "MES_SCRAP", "scrap rows locked"); },
       {"230", "230"},
       2,
       2,
       {{"Y", "N", "op01"}, {"N", "N", "op01"}},
       "N"},
      {"commit refused by a deferred constraint",
       "LOT-A001",
       refuseTheCommit,
       {"240", "240"},
       2,
       2,
       {{"Y", "N", "op01"}, {"N", "N", "op01"}},
       "N"},
  };
  for (const FailureRow& row : rows) {
    SCOPED_TRACE(row.name);
    SystemSite site;
    if (row.fault) row.fault(site);
    const LotRecords before = lotRecords(site, row.lot);

    const auto run = site.run({row.lot}, TwoFailedPressesThenCancel);
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    // No message tells the operator; the dialog stayed open for the second press and for Cancel.
    EXPECT_TRUE(grep(run.lines(), "message: ").empty()) << run.out;
    EXPECT_EQ(run.lines().back(), "Result: CANCEL");
    const auto log = site.logLines();
    EXPECT_EQ(errorLines(log, "frmMain.cmdOK_Click"), row.errorLines);
    EXPECT_TRUE(grep(log, "{frmMain.cmdOK_Click} Completed...").empty());
    EXPECT_EQ(grep(log, "[1] {frmMain.cmdCancel_Click} Completed...").size(), 1u);

    const LotRecords after = lotRecords(site, row.lot);
    std::vector<std::string> keys;
    for (std::size_t i = before.wip.size(); i < after.wip.size(); ++i) keys.push_back(after.wip[i].key);
    const std::vector<std::string> expectedKeys = {demoKey("0001"), demoKey("0002")};
    // A second press writes under the next key.
    EXPECT_EQ(keys,
              std::vector<std::string>(expectedKeys.begin(), expectedKeys.begin() + row.historyRecords));
    std::vector<std::string> reasonKeys;
    for (const ReasonRow& r : after.reasons) reasonKeys.push_back(r.key);
    EXPECT_EQ(reasonKeys,
              std::vector<std::string>(expectedKeys.begin(), expectedKeys.begin() + row.reasonRows));
    EXPECT_EQ(after.lotScrapChanges, row.changes);
    EXPECT_EQ(after.lotScrap, row.lotScrap);
    // Undone or never written: the scrap rows and the site lot status.
    EXPECT_EQ(after.scraps, before.scraps);
    EXPECT_EQ(after.lotInfo, before.lotInfo);
    if (std::string(row.name) == "commit refused by a deferred constraint") {
      EXPECT_EQ(site.query("SELECT COUNT(*) FROM AUDIT_CHILD")[0][0].toInteger(), 0);
    }
  }
}

// After a failed press nothing records the earlier attempt: the next press runs the whole
// transaction again, under the next key.
TEST(TransactionFailure, PressingOkAgainAfterAFailureCompletesUnderTheNextKey) {
  SystemSite site;
  site.failStatements("INSERT", "FW_WIP_HISTORY", "history refused", "NEW.GROUPHISTKEY LIKE '%.021.0001.%'");
  const auto run = site.run(
      {"LOT-A001"}, "pick cboReasonCode CS01\nclick cmdOK\nclick cmdOK\nexpect Cancel Scrap Successful\n");
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_EQ(run.lines().back(), "Result: PASS");
  EXPECT_EQ(errorLines(site.logLines(), "frmMain.cmdOK_Click"), std::vector<std::string>{"130"});
  const LotRecords after = lotRecords(site, "LOT-A001");
  ASSERT_EQ(after.wip.size(), 1u);
  EXPECT_EQ(after.wip[0].key, demoKey("0002"));
  EXPECT_EQ(after.reasons, (std::vector<ReasonRow>{{demoKey("0002"), "CS01", ""}}));
  ASSERT_EQ(after.scraps.size(), 1u);
  EXPECT_EQ(after.scraps[0].cancelKey, demoKey("0002"));
  EXPECT_EQ(after.lotInfo.at(0), "W");
}

// Without a group history key the transaction stops at 120 before anything is written, reported
// and alarmed like any other failure there, and the dialog stays open.
TEST(TransactionFailure, NoGroupHistoryKeyStopsBeforeAnythingIsWritten) {
  struct Case {
    const char* name;
    bool sequenceRefused;      // the site refuses to advance the sequence
    std::string clientId;      // the workstation's client id
    std::string keyErrorLine;  // where mGroupHisKey failed
  };
  // (A ClientId too long for the key, the other way to fail at building it, no longer reaches the
  // rule: the host refuses it at start, below. records/modGroupHisKeyTest covers it in the rule.)
  const std::vector<Case> cases = {
      {"sequence refused", true, "WS01.1234", "110"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SystemSite site;
    if (c.sequenceRefused) site.failStatements("UPDATE", "MES_SEQUENCE", "sequence unavailable");
    site.setIni("Host", "ClientId", c.clientId);
    const LotRecords before = lotRecords(site, "LOT-A001");

    // The monitoring station: two alarms per press, mGroupHisKey's and cmdOK_Click's.
    const auto alarms = site.startAlarmSubscriber(4, 60000, 10000);
    const auto run = site.run({"LOT-A001"}, TwoFailedPressesThenCancel);
    ASSERT_TRUE(alarms->waitForFinished(60000));
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_EQ(run.lines().back(), "Result: CANCEL");
    EXPECT_TRUE(grep(run.lines(), "message: ").empty()) << run.out;

    const auto log = site.logLines();
    EXPECT_EQ(errorLines(log, "modGroupHisKey.mGroupHisKey"), std::vector<std::string>(2, c.keyErrorLine));
    EXPECT_EQ(errorLines(log, "frmMain.cmdOK_Click"), (std::vector<std::string>{"120", "120"}));
    EXPECT_EQ(lastErrorDetail(log, "frmMain.cmdOK_Click", "Error Number="), "5");
    EXPECT_EQ(lastErrorDetail(log, "frmMain.cmdOK_Click", "Error Description="), "No group history key");
    EXPECT_EQ(grep(log, "[1] {frmMain.cmdCancel_Click} Completed...").size(), 1u);

    const std::string received = alarms->readAllStandardOutput().toStdString();
    const std::string prefix =
        "AlarmEvent\tAPP_Exception||frmMain|cmdOK_Click|120|OV_CancelScrap(" + c.clientId + ")|";
    std::size_t found = 0;
    for (std::size_t at = received.find(prefix); at != std::string::npos;
         at = received.find(prefix, at + 1)) {
      ++found;
      EXPECT_EQ(received.substr(received.find('\n', at) - 24, 24), "|5-No group history key|");
    }
    EXPECT_EQ(found, 2u) << received;

    const LotRecords after = lotRecords(site, "LOT-A001");
    EXPECT_EQ(after.wip, before.wip);
    EXPECT_EQ(after.reasons, before.reasons);
    EXPECT_TRUE(after.lotScrapChanges.empty());
    EXPECT_EQ(after.lotScrap, "Y");
    EXPECT_EQ(after.scraps, before.scraps);
    EXPECT_EQ(after.lotInfo, before.lotInfo);
  }
}

// A ClientId the key cannot hold ends the run before any rule runs, with exit status 2 and a
// message naming it: nothing is written, nothing alarmed.
TEST(TransactionFailure, AClientIdTheKeyCannotHoldIsRefusedBeforeTheRuleRuns) {
  SystemSite site;
  site.setIni("Host", "ClientId", "WORKSTATION-ASSEMBLY-HALL-7.1");
  const LotRecords before = lotRecords(site, "LOT-A001");
  const auto run = site.run({"LOT-A001"}, TwoFailedPressesThenCancel);
  EXPECT_EQ(run.exitCode, 2) << run.out << run.err;
  EXPECT_NE(run.err.find("ClientId \"WORKSTATION-ASSEMBLY-HALL-7.1\" does not fit the group history key"),
            std::string::npos)
      << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_TRUE(site.logLines().empty());
  const LotRecords after = lotRecords(site, "LOT-A001");
  EXPECT_EQ(after.wip, before.wip);
  EXPECT_EQ(after.reasons, before.reasons);
  EXPECT_EQ(after.scraps, before.scraps);
  EXPECT_EQ(after.lotInfo, before.lotInfo);
}

// A failure inside the transaction fails its statement only, on either engine: the exception
// alarm still reads the server time there, and the rollback at 310 undoes the update.
TEST(TransactionFailure, FailuresInsideTheTransactionAreAlarmedAndRolledBack) {
  const bool server = test_support::SiteDatabaseFile::onPostgresql();
  struct Case {
    const char* name;
    std::function<void(SystemSite&)> fault;
    std::function<void(SystemSite&)> after;  // once the run has ended
    std::string statement;                   // where the press fails
  };
  std::vector<Case> cases = {
      {"a trigger refuses the scrap update",
       [](SystemSite& site) { site.failStatements("UPDATE", "MES_SCRAP", "scrap rows locked"); }, nullptr,
       "230"},
      {"a constraint refuses the scrap update",
       [](SystemSite& site) {
         site.execute("CREATE UNIQUE INDEX IX_TEST_ONE_CANCEL ON MES_SCRAP (GROUPHISTKEY_CANCEL)");
       },
       nullptr, "230"},
      {"a deferred constraint refuses the commit", refuseTheCommit, nullptr, "240"},
  };
  // Another workstation holds the lot's rows; the server's lock wait is shortened by the URI. (On
  // the embedded engine a lock is the whole file's, and the host's first write waits for it.)
  if (server)
    cases.push_back(
        {"another workstation holds the rows",
         [](SystemSite& site) {
           site.setEnv("MES_DATABASE", site.databaseSetting() + "&options=-c%20lock_timeout%3D1s");
           site.execute("BEGIN");
           site.execute("UPDATE MES_SCRAP SET MODIFYUSER = MODIFYUSER WHERE SCRAPLOTID = 'LOT-T1'");
         },
         [](SystemSite& site) { site.execute("ROLLBACK"); }, "230"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SystemSite site;
    site.addScrappedLot("LOT-T1");
    const LotRecords before = lotRecords(site, "LOT-T1");
    c.fault(site);
    const auto alarms = site.startAlarmSubscriber(1, 60000, 10000);
    const auto run = site.run({"LOT-T1"}, "pick cboReasonCode CS01\nclick cmdOK\nclick cmdCancel\n");
    ASSERT_TRUE(alarms->waitForFinished(60000));
    if (c.after) c.after(site);
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_EQ(run.lines().back(), "Result: CANCEL");
    const auto log = site.logLines();
    EXPECT_EQ(errorLines(log, "frmMain.cmdOK_Click"), std::vector<std::string>{c.statement});
    const std::string number = lastErrorDetail(log, "frmMain.cmdOK_Click", "Error Number=");
    const std::string received = alarms->readAllStandardOutput().toStdString();
    EXPECT_NE(
        received.find("APP_Exception||frmMain|cmdOK_Click|" + c.statement + "|OV_CancelScrap(WS01.1234)|"),
        std::string::npos)
        << received;
    EXPECT_NE(received.find("|" + number + "-"), std::string::npos) << received;
    const LotRecords after = lotRecords(site, "LOT-T1");
    EXPECT_EQ(after.scraps, before.scraps);
    EXPECT_EQ(after.lotInfo, before.lotInfo);
    EXPECT_EQ(after.lotScrap, "N");
  }
}
