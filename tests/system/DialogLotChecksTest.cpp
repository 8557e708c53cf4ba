// The lot checks of the cancel-scrap dialog end to end: mes-host runs the real module on the demo
// site, the scripted operator answers the dialog's message boxes, and the host's log shows the
// trace of Init.
#include <gtest/gtest.h>

#include <QProcess>
#include <QStringList>

#include <string>
#include <vector>

#include "SystemSite.h"

using system_test::grep;
using system_test::RunResult;
using system_test::SystemSite;

namespace {

// The index of the first line equal to text, or npos.
std::size_t indexOf(const std::vector<std::string>& lines, const std::string& text) {
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (lines[i] == text) return i;
  return std::string::npos;
}

// The operator prints each message box as "message: CAPTION: TEXT" with CR as \r and LF as \n.
std::string messageLine(const std::string& english, const std::string& chinese) {
  return "message: OV_CancelScrap: " + english + "\\r\\n" + chinese;
}

struct Refusal {
  const char* name;
  std::string lot;
  std::string message;
  friend void PrintTo(const Refusal& r, std::ostream* out) { *out << r.lot; }
};

class RefusedLot : public ::testing::TestWithParam<Refusal> {};

TEST_P(RefusedLot, ShowsItsMessageAfterLoadingTheReasonsAndLeavesInitWithoutCompletion) {
  SystemSite site;
  const RunResult run = site.run({GetParam().lot}, "");
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;

  EXPECT_EQ(grep(run.lines(), "message: "), std::vector<std::string>{GetParam().message}) << run.out;
  EXPECT_EQ(run.lines().back(), "Result: CANCEL");

  const auto log = site.logLines();
  const std::size_t initStart = indexOf(log, "[1] {frmMain.Init} Executing...");
  const std::size_t reasonsStart = indexOf(log, "[1] {modMain.GetReasonCodes} Executing...");
  const std::size_t reasonsEnd = indexOf(log, "[1] {modMain.GetReasonCodes} Completed...");
  const std::size_t listEnd = indexOf(log, "[1] {frmMain.mGetReasonCode} Completed...");
  ASSERT_NE(initStart, std::string::npos);
  // The refusal returns from Init at once, so reason lines inside Init were written before it.
  ASSERT_NE(listEnd, std::string::npos) << "the reason list was not loaded";
  EXPECT_LT(initStart, reasonsStart);
  EXPECT_LT(reasonsStart, reasonsEnd);
  EXPECT_LT(reasonsEnd, listEnd);
  EXPECT_TRUE(grep(log, "{frmMain.Init} Completed").empty());
  EXPECT_TRUE(grep(log, "[3]").empty());
  EXPECT_EQ(grep(log, "{RuleInstance.PreExecute} Completed...").size(), 1u);
  EXPECT_TRUE(grep(log, "{RuleInstance.Execute}").empty());
}

INSTANTIATE_TEST_SUITE_P(
    DialogLotChecks, RefusedLot,
    ::testing::Values(
        Refusal{"NoLotSelected", "LOT-NOT-IN-HOST",
                messageLine("Please Select Lot Object!!", "请先在视窗选择货批再执行功能选项!!")},
        Refusal{"NotScrapped", "LOT-B001", messageLine("The lot is not scraped!!", "未执行过报废!!")},
        Refusal{"OnHold", "LOT-B002",
                messageLine("The lot's Status is not active!!", "状态不是Active不可以执行取消报废!!")},
        Refusal{"ActiveInLowerCase", "LOT-B003",
                messageLine("The lot's Status is not active!!", "状态不是Active不可以执行取消报废!!")}),
    [](const auto& info) { return std::string(info.param.name); });

struct Passing {
  const char* name;
  std::string lot;
  std::string sql;  // run on the site database before the rule; "" for the demo as it is
  friend void PrintTo(const Passing& p, std::ostream* out) { *out << p.lot; }
};

class PassingLot : public ::testing::TestWithParam<Passing> {};

TEST_P(PassingLot, IsAcceptedAndTheDialogIsShown) {
  SystemSite site;
  if (!GetParam().sql.empty()) site.execute(GetParam().sql, {GetParam().lot});
  const RunResult run = site.run({GetParam().lot}, "click cmdCancel\n");
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_TRUE(grep(run.lines(), "message: ").empty()) << run.out;
  EXPECT_EQ(run.lines().back(), "Result: CANCEL");

  const auto log = site.logLines();
  EXPECT_EQ(grep(log, "[1] {frmMain.Init} Completed...").size(), 1u);
  EXPECT_EQ(grep(log, "[1] {frmMain.cmdCancel_Click} Completed...").size(), 1u) << "the dialog was not shown";
  EXPECT_TRUE(grep(log, "[3]").empty());
}

INSTANTIATE_TEST_SUITE_P(
    DialogLotChecks, PassingLot,
    ::testing::Values(
        Passing{"ScrapY", "LOT-A001", ""},
        Passing{"ScrapLowerCaseN", "LOT-A001",
                "UPDATE FW_LOT_ATTRIBUTE SET VALUE = 'n' WHERE LOTID = ? AND NAME = 'Lot_Scrap'"},
        Passing{"ScrapNWithBlank", "LOT-A001",
                "UPDATE FW_LOT_ATTRIBUTE SET VALUE = 'N ' WHERE LOTID = ? AND NAME = 'Lot_Scrap'"},
        Passing{"ScrapValueNull", "LOT-A001",
                "UPDATE FW_LOT_ATTRIBUTE SET VALUE = NULL WHERE LOTID = ? AND NAME = 'Lot_Scrap'"},
        Passing{"NoScrapAttribute", "LOT-D001", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// A lot the host holds but LOTBROWSER does not show: the view is redefined without it, so reading
// LOT_SCRAP finds no row. That is a failure of Init, not a refusal: an error block in the log, an
// alarm on the bus and no message box.
TEST(DialogLotChecks, LotMissingFromLotBrowserIsAFailureWithAnAlarmAndNoMessage) {
  SystemSite site;
  site.hideFromLotBrowser("LOT-A001");
  const auto alarms = site.startAlarmSubscriber(1, 60000, 20000);

  const RunResult run = site.run({"LOT-A001"}, "");
  ASSERT_TRUE(alarms->waitForFinished(60000));
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_TRUE(grep(run.lines(), "message: ").empty()) << run.out;
  EXPECT_EQ(run.lines().back(), "Result: CANCEL");

  const auto log = site.logLines();
  const std::size_t block = indexOf(log, "[3] {frmMain.Init} Completed with Error...");
  ASSERT_NE(block, std::string::npos);
  ASSERT_LT(block + 4, log.size());
  const std::string indent(std::string("frmMain").size() + std::string("Init").size() + 1, ' ');
  EXPECT_EQ(log[block + 1], "[3] " + indent + "AP/Version=OV_CancelScrap/1.2.4");
  EXPECT_EQ(log[block + 2], "[3] " + indent + "Error Line=120");
  EXPECT_EQ(log[block + 3], "[3] " + indent + "Error Number=3021");
  EXPECT_EQ(log[block + 4].rfind("[3] " + indent + "Error Description=", 0), 0u);
  EXPECT_TRUE(grep(log, "{RuleInstance.Execute}").empty());

  const std::string received = alarms->readAllStandardOutput().toStdString();
  EXPECT_EQ(alarms->exitCode(), 0) << received << alarms->readAllStandardError().toStdString();
  EXPECT_EQ(received.rfind("AlarmEvent\tAPP_Exception||frmMain|Init|120|OV_CancelScrap(WS01.1234)|", 0), 0u)
      << received;
}

}  // namespace
