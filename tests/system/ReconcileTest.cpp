// mes-host reconcile and the reconciling start of mes-host run, on the demo site with lots left in
// the states that a killed host or a failed press leaves (made here with the site's own tables).
#include <gtest/gtest.h>

#include <QThread>

#include <chrono>

#include "HoldBarrier.h"
#include "SiteSql.h"
#include "SystemSite.h"
#include "TransactionRecords.h"

using namespace system_test;

namespace {

// Everything reconcile could touch, as text: compared before and after.
std::string siteTables(SystemSite& site) {
  std::string out;
  for (const char* table : {"MES_SCRAP", "MES_LOT_INFO", "MES_TXN_REASON", "FW_LOT_ATTRIBUTE"})
    for (const auto& row : site.query(std::string("SELECT * FROM ") + table + " ORDER BY 1, 2")) {
      for (const auto& v : row) out += text(v) + "|";
      out += "\n";
    }
  return out;
}

// A press of op01 on the lot under key that stopped after statement 190 (history, reason row,
// Lot_Scrap "N"), as a press failed at 230 or a host killed there leaves it.
void leaveHalfDone(SystemSite& site, const std::string& lotId, const std::string& key) {
  site.execute(
      "INSERT INTO FW_WIP_HISTORY (LOTID, RULE_NAME, USER_NAME, GROUPHISTKEY, REASON_CODE, DESCRIPTION, "
      "COMMENTS, TXN_TIME) VALUES (?, 'OV_CancelScrap', 'op01', ?, 'CS01', 'd', 'c', '2026-12-21 10:00:00')",
      {lotId, key});
  site.execute("INSERT INTO MES_TXN_REASON (GROUPHISTKEY, REASONCODE, COMMENTS) VALUES (?, 'CS01', 'c')",
               {key});
  site.execute("UPDATE FW_LOT_ATTRIBUTE SET VALUE = 'N' WHERE LOTID = ? AND NAME = 'Lot_Scrap'", {lotId});
}

}  // namespace

TEST(Reconcile, ChangesNothingOnAConsistentSite) {
  SystemSite site;
  // A complete cancellation, and a press that failed before it changed the lot (a history record).
  ASSERT_EQ(site.run({"LOT-A001"}, "pick cboReasonCode CS01\nclick cmdOK\nexpect Cancel Scrap Successful\n")
                .exitCode,
            0);
  site.execute(
      "INSERT INTO FW_WIP_HISTORY (LOTID, RULE_NAME, USER_NAME, GROUPHISTKEY) VALUES ('LOT-A004', "
      "'OV_CancelScrap', 'op01', 'K-FAILED')");
  const std::string before = siteTables(site);
  for (int pass = 1; pass <= 2; ++pass) {
    SCOPED_TRACE("pass " + std::to_string(pass));
    const RunResult run = site.mesHost({"reconcile"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const auto lines = run.lines();
    EXPECT_EQ(grep(lines, "LOT-A001: cancelled under " + demoKey("0001") + " by op01 at ").size(), 1u)
        << run.out;
    EXPECT_EQ(grep(lines,
                   "LOT-A004: still scrapped (Lot_Scrap Y, 1 active scrap row), 1 other press on record; "
                   "nothing to do")
                  .size(),
              1u)
        << run.out;
    EXPECT_EQ(grep(lines, "; nothing to do").size(), lines.size()) << run.out;
    EXPECT_EQ(siteTables(site), before);
  }
  const RunResult one = site.mesHost({"reconcile", "--lot", "LOT-B001"});
  EXPECT_EQ(one.out, "LOT-B001: no cancel-scrap recorded; nothing to do\n");
}

TEST(Reconcile, CompletesAHalfDoneCancellationUnderItsOwnKey) {
  SystemSite site;
  leaveHalfDone(site, "LOT-A002", "K-HALF");
  const LotRecords before = lotRecords(site, "LOT-A002");
  const RunResult run = site.mesHost({"reconcile", "--lot", "LOT-A002"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(
      run.out,
      "LOT-A002: half-done cancellation under K-HALF: Lot_Scrap N while 2 scrap rows are still active, 1 "
      "other press on record; completed 2 scrap rows under K-HALF, wrote site lot status R\n");
  const LotRecords after = lotRecords(site, "LOT-A002");
  EXPECT_EQ(after.scraps[0], before.scraps[0]);  // cancelled earlier: kept as it was
  for (std::size_t r = 1; r < after.scraps.size(); ++r) {
    EXPECT_EQ(after.scraps[r].deleteFlag, "Y");
    EXPECT_EQ(after.scraps[r].cancelKey, "K-HALF");
    EXPECT_EQ(after.scraps[r].cancelDate, "2026-12-21 10:00:00");
    EXPECT_EQ(after.scraps[r].cancelUser, "op01");
    EXPECT_EQ(after.scraps[r].modifyUser, "op01");
  }
  EXPECT_EQ(after.lotInfo.at(0), "R");  // OV_SingleMoveOut
  EXPECT_EQ(after.lotInfo.at(2), "op01");
  EXPECT_EQ(site.mesHost({"reconcile", "--lot", "LOT-A002"}).out.find("nothing to do") != std::string::npos,
            true);
}

// Two presses on one lot: the first changed Lot_Scrap to "N" and was killed; a second one, from a
// dialog opened before that, got as far as its reason row. The half-done cancellation is the
// first press's, whose Lot_Scrap change is tied to its history record.
TEST(Reconcile, CompletesUnderThePressThatChangedLotScrap) {
  SystemSite site;
  leaveHalfDone(site, "LOT-A001", "K-FIRST");
  site.execute(
      "INSERT INTO FW_ATTRIBUTE_HISTORY (LOTID, NAME, OLD_VALUE, NEW_VALUE, USER_NAME, HISTORY_ID) "
      "SELECT LOTID, 'Lot_Scrap', 'Y', 'N', 'op01', HISTORY_ID FROM FW_WIP_HISTORY WHERE GROUPHISTKEY = "
      "'K-FIRST'");
  site.execute(
      "INSERT INTO FW_WIP_HISTORY (LOTID, RULE_NAME, USER_NAME, GROUPHISTKEY, TXN_TIME) VALUES "
      "('LOT-A001', 'OV_CancelScrap', 'op02', 'K-SECOND', '2026-12-21 10:00:05')");
  site.execute(
      "INSERT INTO MES_TXN_REASON (GROUPHISTKEY, REASONCODE, COMMENTS) VALUES ('K-SECOND', 'CS02', '')");
  const RunResult run = site.mesHost({"reconcile", "--lot", "LOT-A001"});
  EXPECT_NE(run.out.find("completed 1 scrap row under K-FIRST"), std::string::npos) << run.out;
  EXPECT_EQ(lotRecords(site, "LOT-A001").scraps.at(0).cancelKey, "K-FIRST");
}

TEST(Reconcile, RunReconcilesTheLotBeforeTheRuleAndSaysSo) {
  SystemSite site;
  leaveHalfDone(site, "LOT-A001", "K-HALF");
  const RunResult run = site.run({"LOT-A001"}, "");
  // The lot is cancelled now, so Init refuses it as not scrapped.
  EXPECT_EQ(grep(run.lines(), "reconcile: LOT-A001: half-done cancellation under K-HALF").size(), 1u)
      << run.out;
  EXPECT_EQ(grep(run.lines(), "message: OV_CancelScrap: The lot is not scraped!!").size(), 1u) << run.out;
  EXPECT_EQ(lotRecords(site, "LOT-A001").scraps.at(0).cancelKey, "K-HALF");
  // A run on a consistent lot says nothing about reconciling.
  const RunResult quiet = site.run({"LOT-A004"}, "click cmdCancel\n");
  EXPECT_TRUE(grep(quiet.lines(), "reconcile:").empty()) << quiet.out;
}

TEST(Reconcile, LeavesAlonePartsItCannotTieToAPress) {
  SystemSite site;
  // Lot_Scrap set to "N" by hand on a scrapped lot, with no cancel-scrap press at all.
  site.execute("UPDATE FW_LOT_ATTRIBUTE SET VALUE = 'N' WHERE LOTID = 'LOT-A004' AND NAME = 'Lot_Scrap'");
  const std::string before = siteTables(site);
  const RunResult run = site.mesHost({"reconcile", "--lot", "LOT-A004"});
  EXPECT_EQ(
      run.out,
      "LOT-A004: Lot_Scrap N while 1 scrap row is still active, and no cancel-scrap press to complete them "
      "under; left as is\n");
  EXPECT_EQ(siteTables(site), before);
}

// Reconcile that finds a press's update of the scrap rows not committed yet, and waits behind it
// for the rows: once the press commits, reconcile's update changes none, and it says it did
// nothing. Only the server lets reconcile read the lot while the press holds the rows; on SQLite
// reconcile cannot begin until the press has committed.
TEST(Reconcile, WaitingBehindALivePressItReportsNothingDone) {
  if (!test_support::SiteDatabaseFile::onPostgresql())
    GTEST_SKIP() << "SQLite's write lock keeps reconcile out until the press has committed";
  SystemSite site;
  site.addScrappedLot("LOT-L1");
  HoldBarrier barrier;
  auto press = site.startMesHost(
      site.workstationRun("WS01.1", "LOT-L1",
                          "pick cboReasonCode CS01\nclick cmdOK\nexpect Cancel Scrap Successful\n"),
      barrier.env("uncommitted:UPDATE MES_SCRAP"));
  ASSERT_EQ(barrier.waitForArrivals(1, std::chrono::seconds(60)), 1);
  auto reconcile = site.startMesHost({"reconcile", "--lot", "LOT-L1"});
  // Bounded: reconcile waits for a row lock within a few seconds or the test fails.
  bool waiting = false;
  for (int i = 0; i < 600 && !waiting; ++i) {
    waiting = site.query(
                      "SELECT COUNT(*) FROM pg_stat_activity WHERE datname = current_database() AND "
                      "wait_event_type = 'Lock'")[0][0]
                  .toInteger() > 0;
    if (!waiting) QThread::msleep(10);
  }
  EXPECT_TRUE(waiting) << "reconcile never waited for the press's rows";
  barrier.release();
  const RunResult pressed = SystemSite::finish(*press);
  EXPECT_EQ(grep(pressed.lines(), "Result: PASS").size(), 1u) << pressed.out << pressed.err;
  const RunResult run = SystemSite::finish(*reconcile);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out.find("completed"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("wrote"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("; nothing to do: a press still running cancelled the rows first"),
            std::string::npos)
      << run.out;
  // The rows carry the press's own key and time.
  const LotRecords after = lotRecords(site, "LOT-L1");
  ASSERT_EQ(after.wip.size(), 1u);
  for (std::size_t r = 1; r < after.scraps.size(); ++r)
    EXPECT_EQ(after.scraps[r].cancelKey, after.wip[0].key);
}

// A site-wide reconcile that cannot lock one lot (another connection holds its rows) completes the
// others, names the one it left on stderr and ends with 1; once the lock is gone, a second run
// completes that one too. Only the server locks rows; SQLite locks the whole file, so there the
// lock leaves every lot.
TEST(Reconcile, ALotItCannotLockIsNamedAndTheOthersAreCompleted) {
  if (!test_support::SiteDatabaseFile::onPostgresql())
    GTEST_SKIP() << "SQLite locks the whole file, not one lot's rows";
  SystemSite site;
  for (const char* lot : {"LOT-L1", "LOT-L2", "LOT-L3"}) {
    site.addScrappedLot(lot);
    leaveHalfDone(site, lot, std::string("K-") + lot);
  }
  test_support::SiteSql holder(site.databaseSetting());
  holder.begin();
  holder.execute("UPDATE MES_SCRAP SET MODIFYUSER = MODIFYUSER WHERE SCRAPLOTID = 'LOT-L2'");
  const RunResult first = site.mesHost({"reconcile"});
  holder.rollback();
  EXPECT_EQ(first.exitCode, 1) << first.out << first.err;
  EXPECT_EQ(grep(first.lines(), "LOT-L1: half-done cancellation under K-LOT-L1").size(), 1u) << first.out;
  EXPECT_EQ(grep(first.lines(), "LOT-L3: half-done cancellation under K-LOT-L3").size(), 1u) << first.out;
  EXPECT_TRUE(grep(first.lines(), "LOT-L2").empty()) << first.out;
  EXPECT_NE(first.err.find("mes-host: reconcile of LOT-L2 failed, the lot is left as it was: "),
            std::string::npos)
      << first.err;
  EXPECT_NE(first.err.find("reconcile left 1 lot as they were"), std::string::npos) << first.err;
  EXPECT_EQ(lotRecords(site, "LOT-L1").scraps.at(1).cancelKey, "K-LOT-L1");
  EXPECT_EQ(lotRecords(site, "LOT-L2").scraps.at(1).cancelKey, "(null)");

  const RunResult second = site.mesHost({"reconcile"});
  EXPECT_EQ(second.exitCode, 0) << second.err;
  EXPECT_EQ(grep(second.lines(), "LOT-L2: half-done cancellation under K-LOT-L2").size(), 1u) << second.out;
  EXPECT_EQ(lotRecords(site, "LOT-L2").scraps.at(1).cancelKey, "K-LOT-L2");
}
