// mes-host reconcile and the reconciling start of mes-host run, on the demo site with lots left in
// the states that a killed host or a failed press leaves (made here with the site's own tables).
#include <gtest/gtest.h>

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
