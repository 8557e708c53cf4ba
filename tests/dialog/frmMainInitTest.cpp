// Init's lot checks in process: what the operator is shown when a lot is refused (the message box
// itself, not only its text), that the reason list is there even then, and the panel's
// item-changed event, which the dialog only traces.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "DialogSite.h"
#include "module/ModuleReferences.h"

namespace dialog_test {
namespace {

// One refused lot per value. The name becomes the suffix of the generated test's name, so it must
// be unique and made of characters a test name allows; PrintTo makes a failing case print that
// name instead of the struct's raw bytes.
struct Refusal {
  const char* name;
  std::string lot;  // "" selects no lot
  std::string text;
  friend void PrintTo(const Refusal& r, std::ostream* out) { *out << r.name; }
};

class InitRefusal : public DialogSite, public ::testing::WithParamInterface<Refusal> {};

TEST_P(InitRefusal, ShowsOneInformationBoxWithOnlyOkAndReturnsFalseWithTheReasonsListed) {
  if (!GetParam().lot.empty()) {
    // Skipped for the empty lot: the fixture's newly made host then reaches Init with no selection
    // made by this test.
    ASSERT_TRUE(host->selectLot(GetParam().lot));
  }
  MessageBoxWatcher boxes;
  EXPECT_FALSE(dialog->Init());

  // Stops the test here on a mismatch, because front() on an empty list would be undefined.
  ASSERT_EQ(boxes.shown().size(), 1u);
  const ShownMessage& box = boxes.shown().front();
  EXPECT_EQ(box.caption, "OV_CancelScrap");
  EXPECT_EQ(box.text, GetParam().text);
  EXPECT_EQ(box.icon, QMessageBox::Information);
  EXPECT_EQ(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));

  // Three entries but index -1: the list was filled although the lot was refused, and no reason is
  // preselected.
  EXPECT_EQ(dialog->cboReasonCode->ListCount(), 3);
  EXPECT_EQ(dialog->cboReasonCode->ListIndex(), -1);
  const auto log = logLines();
  EXPECT_EQ(std::count(log.begin(), log.end(), "[1] {frmMain.Init} Executing..."), 1);
  // The searched text has no trailing dots, so it rules out both "Completed..." and "Completed
  // with Error...": a refusal leaves a start line and no end line of either kind.
  for (const auto& line : log) EXPECT_EQ(line.find("{frmMain.Init} Completed"), std::string::npos) << line;
}

// NotScrapped and Finished expect the same text, so the case name is what tells them apart when
// one fails.
INSTANTIATE_TEST_SUITE_P(
    Dialog, InitRefusal,
    ::testing::Values(Refusal{"NoLot", "",
                              "Please Select Lot Object!!\r\n请先在视窗选择货批再执行功能选项!!"},
                      Refusal{"NotScrapped", "LOT-B001", "The lot is not scraped!!\r\n未执行过报废!!"},
                      Refusal{"Finished", "LOT-C001", "The lot is not scraped!!\r\n未执行过报废!!"},
                      Refusal{"Terminated", "LOT-C002",
                              "The lot's Status is not active!!\r\n状态不是Active不可以执行取消报废!!"}),
    [](const auto& info) { return std::string(info.param.name); });

using Init = DialogSite;

TEST_F(Init, AcceptsAScrappedActiveLotWithoutAMessageAndCompletes) {
  ASSERT_TRUE(host->selectLot("LOT-A004"));
  MessageBoxWatcher boxes;
  EXPECT_TRUE(dialog->Init());
  EXPECT_TRUE(boxes.shown().empty());
  const auto log = logLines();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back(), "[1] {frmMain.Init} Completed...");
}

// A failure of the lot's query (here: no database object) is reported, not shown, and refuses.
TEST_F(Init, FailingQueryIsAnErrorBlockNotAMessage) {
  ASSERT_TRUE(host->selectLot("LOT-A001"));
  gMesDb = nullptr;
  MessageBoxWatcher boxes;
  EXPECT_FALSE(dialog->Init());
  EXPECT_TRUE(boxes.shown().empty());
  const auto log = logLines();
  const auto block = std::find(log.begin(), log.end(), "[3] {frmMain.Init} Completed with Error...");
  ASSERT_NE(block, log.end());
  // The block must hold at least three lines, its heading at block and the error line at block +
  // 2; without this check the dereference below could run past the end of the log.
  ASSERT_GE(log.end() - block, 3);
  // The 13 blanks are one fewer than the 14 characters of "{frmMain.Init}", so renaming the method
  // would shift this expected indent.
  EXPECT_EQ(*(block + 2), "[3]" + std::string(13, ' ') + "Error Line=110");
}

// Both starting answers are tried because a handler that always wrote one constant would pass with
// the other. The count taken before the call is also the index of the first new line: with 5 lines
// before, the two traces are at 5 and 6.
TEST_F(Init, ItemChangedOfThePanelIsTracedAndChangesNothing) {
  for (const bool accept : {true, false}) {
    const std::size_t before = logLines().size();
    bool answer = accept;
    dialog->moBasicInfo_ItemChanged("LOT-A002", 1, answer);
    EXPECT_EQ(answer, accept);
    const auto log = logLines();
    ASSERT_EQ(log.size(), before + 2);
    EXPECT_EQ(log[before], "[1] {frmMain.moBasicInfo_ItemChanged} Executing...");
    EXPECT_EQ(log[before + 1], "[1] {frmMain.moBasicInfo_ItemChanged} Completed...");
  }
}

}  // namespace
}  // namespace dialog_test
