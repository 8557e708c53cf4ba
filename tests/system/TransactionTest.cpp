// The cancel-scrap transaction end to end: mes-host runs the real module on the demo site, the
// scripted operator picks a reason, types a comment and presses OK, and the test reads what the
// host store and the site tables hold afterwards.
#include <gtest/gtest.h>

#include <regex>

#include "SystemSite.h"
#include "TransactionRecords.h"
#include "com/Strings.h"

using namespace system_test;

namespace {

const std::string SuccessMessage = "message: OV_CancelScrap: Cancel Scrap Successful !!\\r\\n取消报废完成 !!";

std::string cancelScrapScript(const std::string& reason, const std::string& comment) {
  std::string script = "pick cboReasonCode " + reason + "\n";
  if (!comment.empty()) script += "type txtComments " + comment + "\n";
  return script + "click cmdOK\nexpect Cancel Scrap Successful !!\n";
}

std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

bool isServerTime(const std::string& s) {
  return std::regex_match(s, std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)"));
}

}  // namespace

TEST(Transaction, CompleteRunCancelsTheScrapInHostAndSiteUnderOneKey) {
  SystemSite site;
  const LotRecords before = lotRecords(site, "LOT-A001");
  const auto run = site.run({"LOT-A001"}, cancelScrapScript("CS01", "复判合格 passed review"));
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_EQ(grep(run.lines(), "message: "), std::vector<std::string>{SuccessMessage});
  EXPECT_EQ(run.lines().back(), "Result: PASS");

  const std::string key = demoKey("0001");
  const LotRecords after = lotRecords(site, "LOT-A001");
  EXPECT_EQ(after.wip, (std::vector<WipRow>{{key, "OV_CancelScrap", "op01", "CS01",
                                             "Scrapped by misjudgement, passed review-误判报废，复判合格",
                                             "复判合格 passed review"}}));
  EXPECT_EQ(after.reasons, (std::vector<ReasonRow>{{key, "CS01", "复判合格 passed review"}}));
  EXPECT_EQ(after.lotScrapChanges, (std::vector<AttributeChange>{{"Y", "N", "op01"}}));
  EXPECT_EQ(after.lotScrap, "N");
  ASSERT_EQ(after.scraps.size(), 1u);
  const ScrapRow& scrap = after.scraps[0];
  EXPECT_EQ(scrap.deleteFlag, "Y");
  EXPECT_EQ(scrap.cancelKey, key);
  EXPECT_EQ(scrap.cancelUser, "op01");
  EXPECT_EQ(scrap.modifyUser, "op01");
  EXPECT_TRUE(isServerTime(scrap.cancelDate)) << scrap.cancelDate;
  EXPECT_TRUE(isServerTime(scrap.modifyDate)) << scrap.modifyDate;
  // The lot stands at OV_SingleMoveIn: the site status of an active, unscrapped lot there is "W".
  ASSERT_EQ(after.lotInfo.size(), 3u);
  EXPECT_EQ(after.lotInfo[0], "W");
  EXPECT_TRUE(isServerTime(after.lotInfo[1]));
  EXPECT_NE(after.lotInfo[1], before.lotInfo[1]);
  EXPECT_EQ(after.lotInfo[2], "op01");

  const auto log = site.logLines();
  EXPECT_EQ(grep(log, "{frmMain.cmdOK_Click}"),
            (std::vector<std::string>{"[1] {frmMain.cmdOK_Click} Executing...",
                                      "[1] {frmMain.cmdOK_Click} Completed..."}));
  EXPECT_TRUE(grep(log, "[3]").empty());
}

TEST(Transaction, NoReasonChosenAsksForOneAndWritesNothing) {
  SystemSite site;
  const LotRecords before = lotRecords(site, "LOT-A001");
  const auto run = site.run({"LOT-A001"}, "type txtComments no reason yet\nclick cmdOK\nclick cmdCancel\n");
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_EQ(grep(run.lines(), "message: "),
            std::vector<std::string>{
                "message: OV_CancelScrap: Please specify the 'Reason Code'!!\\r\\n请先输入原因代码!!"});
  EXPECT_EQ(run.lines().back(), "Result: CANCEL");

  const LotRecords after = lotRecords(site, "LOT-A001");
  EXPECT_EQ(after.wip, before.wip);
  EXPECT_EQ(after.reasons, before.reasons);
  EXPECT_EQ(after.lotScrap, "Y");
  EXPECT_EQ(after.scraps, before.scraps);
  EXPECT_EQ(after.lotInfo, before.lotInfo);
  // No key was taken either: the sequence has not moved.
  EXPECT_EQ(site.query("SELECT LAST_VALUE FROM MES_SEQUENCE WHERE NAME = 'MesGroupHisKey'")[0][0].toInteger(),
            120);
  // The check leaves at once: an entry line and no completion line.
  EXPECT_EQ(grep(site.logLines(), "{frmMain.cmdOK_Click}"),
            std::vector<std::string>{"[1] {frmMain.cmdOK_Click} Executing..."});
  EXPECT_EQ(grep(site.logLines(), "{frmMain.cmdCancel_Click} Completed...").size(), 1u);
}

// What the operator types is stored as typed, in the host's comment and in the reason row; the
// comment box takes 255 characters, counted as characters (a Chinese character is three bytes).
TEST(Transaction, CommentsAreStoredAsTyped) {
  const std::string chinese255 = repeat("报", 254) + "废";
  struct Case {
    const char* name;
    std::string typed;
    std::string stored;
  };
  const std::vector<Case> cases = {
      {"empty", "", ""},
      {"255 characters and one more typed", chinese255 + "X", chinese255},
      {"apostrophes and SQL", "It's O'Brien's lot'); DELETE FROM MES_SCRAP; --",
       "It's O'Brien's lot'); DELETE FROM MES_SCRAP; --"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SystemSite site;
    const auto run = site.run({"LOT-A001"}, cancelScrapScript("CS02", c.typed));
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_EQ(run.lines().back(), "Result: PASS");
    const LotRecords after = lotRecords(site, "LOT-A001");
    ASSERT_EQ(after.wip.size(), 1u);
    EXPECT_EQ(after.wip[0].comments, c.stored);
    EXPECT_EQ(after.reasons, (std::vector<ReasonRow>{{demoKey("0001"), "CS02", c.stored}}));
    EXPECT_EQ(site.query("SELECT COUNT(*) FROM MES_SCRAP")[0][0].toInteger(), 9);
  }
}

// The comment's description is English "-" Chinese cut to 255 characters, never inside a character.
TEST(Transaction, LongDescriptionsAreCutTo255Characters) {
  SystemSite site;
  const std::string english = repeat("Passed review ", 14) + "ok";  // 198 characters
  const std::string chinese = repeat("复判合格可继续生产", 10);     // 90 characters
  site.execute(
      "INSERT INTO MES_Reason_Code (ReasonCategory, ReasonClass, Station, CustomerFlag, DeleteFlag, "
      "ReasonCode, "
      "Description_Chi, Description_Eng) VALUES ('OV_CancelScrap', 'QA', 'INSP', 'N', 'N', 'CS09', ?, ?)",
      {chinese, english});
  const auto run = site.run({"LOT-A001"}, cancelScrapScript("CS09", "long"));
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  const LotRecords after = lotRecords(site, "LOT-A001");
  ASSERT_EQ(after.wip.size(), 1u);
  const std::string expected = english + "-" + com::text::left(chinese, 255 - 198 - 1);
  EXPECT_EQ(com::text::length(expected), 255u);
  EXPECT_EQ(after.wip[0].description, expected);
}

TEST(Transaction, LotWithoutScrapRowsPasses) {
  SystemSite site;
  const auto run = site.run({"LOT-A003"}, cancelScrapScript("CS01", ""));
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_EQ(grep(run.lines(), "message: "), std::vector<std::string>{SuccessMessage});
  EXPECT_EQ(run.lines().back(), "Result: PASS");
  const LotRecords after = lotRecords(site, "LOT-A003");
  EXPECT_TRUE(after.scraps.empty());
  EXPECT_EQ(after.wip.size(), 1u);
  EXPECT_EQ(after.lotScrap, "N");
  ASSERT_FALSE(after.lotInfo.empty());
  EXPECT_EQ(after.lotInfo[0], "Q");  // OV_EDC
}

// A lot whose scrap rows were all cancelled earlier, still scrapped: it cancels as a lot without
// rows does, the earlier rows keep their key, time and user, and reconcile and the report see one
// whole cancellation.
TEST(Transaction, LotWithOnlyRowsCancelledEarlierPassesAndKeepsThem) {
  SystemSite site;
  site.addScrappedLot("LOT-E001", SystemSite::ScrapRows::OnlyCancelledEarlier);
  const LotRecords before = lotRecords(site, "LOT-E001");
  const auto run = site.run({"LOT-E001"}, cancelScrapScript("CS01", ""));
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_EQ(grep(run.lines(), "message: "), std::vector<std::string>{SuccessMessage});
  EXPECT_EQ(run.lines().back(), "Result: PASS");
  const LotRecords after = lotRecords(site, "LOT-E001");
  EXPECT_EQ(after.scraps, before.scraps);
  EXPECT_EQ(after.lotScrap, "N");
  EXPECT_EQ(after.lotScrapChanges, (std::vector<AttributeChange>{{"Y", "N", "op01"}}));
  ASSERT_FALSE(after.lotInfo.empty());
  EXPECT_EQ(after.lotInfo[0], "W");  // OV_SingleMoveIn, as for the lot without rows standing there
  const RunResult reconcile = site.mesHost({"reconcile", "--lot", "LOT-E001"});
  EXPECT_NE(reconcile.out.find("cancelled under " + after.wip.at(0).key), std::string::npos) << reconcile.out;
  EXPECT_NE(reconcile.out.find("; nothing to do"), std::string::npos) << reconcile.out;
}

// Every active scrap row of the lot is cancelled; a row cancelled earlier keeps the record of that
// cancellation (its key, time and user).
TEST(Transaction, EveryActiveScrapRowIsCancelledAndAnEarlierCancellationKept) {
  SystemSite site;
  const LotRecords before = lotRecords(site, "LOT-A002");
  const auto run = site.run({"LOT-A002"}, cancelScrapScript("CS03", "all rows"), "op02");
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_EQ(run.lines().back(), "Result: PASS");
  const LotRecords after = lotRecords(site, "LOT-A002");
  ASSERT_EQ(after.scraps.size(), 3u);
  EXPECT_EQ(after.scraps[0], before.scraps[0]);
  EXPECT_EQ(after.scraps[0].cancelKey,
            "051.0000000000000000000000000104.021.0001.++++++++++WS-ETCH-01.A++++");
  for (const ScrapRow& row : {after.scraps[1], after.scraps[2]}) {
    EXPECT_EQ(row.deleteFlag, "Y");
    EXPECT_EQ(row.cancelKey, demoKey("0001"));
    EXPECT_EQ(row.cancelUser, "op02");
    EXPECT_EQ(row.modifyUser, "op02");
    EXPECT_EQ(row.cancelDate, after.scraps[1].cancelDate);
    EXPECT_TRUE(isServerTime(row.cancelDate) && isServerTime(row.modifyDate)) << row.cancelDate;
  }
  EXPECT_EQ(
      site.query("SELECT COUNT(*) FROM MES_SCRAP WHERE SCRAPLOTID <> 'LOT-A002' AND DELETEFLAG = 'Y'")[0][0]
          .toInteger(),
      0);
  ASSERT_FALSE(after.lotInfo.empty());
  EXPECT_EQ(after.lotInfo[0], "R");  // OV_SingleMoveOut
}

// Several lots in one mes-host process: a new RuleInstance for each, and the group history key
// counts on from run to run because the component stays loaded.
TEST(Transaction, KeysCountOnAcrossRunsInOneProcess) {
  SystemSite site;
  const std::vector<std::string> lots = {"LOT-A001", "LOT-A002", "LOT-A004"};
  std::vector<LotRecords> before;
  for (const std::string& lot : lots) before.push_back(lotRecords(site, lot));
  const auto run = site.run(lots, cancelScrapScript("CS01", "batch"));
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_EQ(grep(run.lines(), "Result: "), std::vector<std::string>(3, "Result: PASS"));
  const std::vector<std::string> counters = {"0001", "0002", "0003"};
  for (std::size_t i = 0; i < lots.size(); ++i) {
    SCOPED_TRACE(lots[i]);
    const LotRecords after = lotRecords(site, lots[i]);
    ASSERT_FALSE(after.wip.empty());
    EXPECT_EQ(after.wip.back().key, demoKey(counters[i]));
    ASSERT_EQ(after.scraps.size(), before[i].scraps.size());
    for (std::size_t r = 0; r < after.scraps.size(); ++r)
      EXPECT_EQ(after.scraps[r].cancelKey,
                before[i].scraps[r].deleteFlag == "Y" ? before[i].scraps[r].cancelKey : demoKey(counters[i]));
  }
  EXPECT_EQ(lotRecords(site, "LOT-A004").lotInfo.at(0), "W");  // OV_CancelMoveIn counts as a move-in rule
  EXPECT_EQ(grep(site.logLines(), "[1] {RuleInstance.PreExecute} Executing...").size(), 3u);
}

// An operator step that fails while the success message is up (the expected text is not the one
// shown) ends the run only after cmdOK_Click has returned: the status is recomputed, the
// completion line written, and mes-host ends with the operator's failure.
TEST(Transaction, AFailingOperatorStepEndsTheRunOnlyAfterOkHasFinished) {
  SystemSite site;
  const auto run =
      site.run({"LOT-A001"}, "pick cboReasonCode CS01\nclick cmdOK\nexpect Cancel Scrap Completed\n");
  EXPECT_EQ(run.exitCode, 3) << run.out << run.err;
  EXPECT_NE((run.out + run.err).find("operator: line 3: expect Cancel Scrap Completed"), std::string::npos)
      << run.out << run.err;
  const LotRecords after = lotRecords(site, "LOT-A001");
  EXPECT_EQ(after.lotScrap, "N");
  ASSERT_EQ(after.scraps.size(), 1u);
  EXPECT_EQ(after.scraps[0].deleteFlag, "Y");
  EXPECT_EQ(after.lotInfo.at(0), "W");
  EXPECT_EQ(grep(site.logLines(), "[1] {frmMain.cmdOK_Click} Completed...").size(), 1u);
}
