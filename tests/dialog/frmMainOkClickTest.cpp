// cmdOK_Click in process on the demo site: the two message boxes as the operator sees them, what
// each server-time call is given, and the faults at statements 210 and 220. The rule's real
// database object stands behind a forwarding one here, because neither what GetServerTime is
// given nor a failing BeginTrans or GetServerTime can be seen or provoked on the real object.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "DialogSite.h"
#include "ForwardingMesDatabase.h"
#include "com/ComObject.h"
#include "com/Failure.h"
#include "host/MesDatabase.h"
#include "module/ModuleReferences.h"
#include "sitestore/LotStore.h"

namespace dialog_test {
namespace {

// The rule's real database, with one operation failing when asked, noting what each server-time
// call is given.
class WatchedDatabase final : public test_support::ForwardingMesDatabase {
 public:
  static constexpr std::int32_t Fault = -1;

  WatchedDatabase(com::Ref<host::MesDatabase> real, std::string failing)
      : ForwardingMesDatabase(std::move(real)), m_failing(std::move(failing)) {}
  std::vector<std::string> serverTimeArguments;  // what each GetServerTime call was given
  void stopFailing() { m_failing.clear(); }

  void BeginTrans() override {
    failIf("BeginTrans");
    real().BeginTrans();
  }
  std::string GetServerTime(std::string& serverTime) override {
    serverTimeArguments.push_back(serverTime);
    failIf("GetServerTime");
    return real().GetServerTime(serverTime);
  }

 private:
  void failIf(const char* operation) const {
    if (m_failing == operation) com::raise(Fault, std::string(operation) + " failed");
  }
  std::string m_failing;
};

class OkClick : public DialogSite {
 protected:
  // The lot (LOT-A001 unless said) selected and accepted, its reason CS01 picked; the rule's
  // database watched.
  void prepare(const std::string& failing = {}, const std::string& lotId = "LOT-A001") {
    ASSERT_TRUE(host->selectLot(lotId));
    ASSERT_TRUE(dialog->Init());
    dialog->cboReasonCode->SetListIndex(0);
    ASSERT_EQ(dialog->cboReasonCode->Text(), "CS01");
    watched = com::make<WatchedDatabase>(gMesDb, failing);
    gMesDb = watched;
  }
  std::vector<std::string> errorLines() const {
    std::vector<std::string> lines;
    const auto log = logLines();
    for (std::size_t i = 0; i + 2 < log.size(); ++i)
      if (log[i] == "[3] {frmMain.cmdOK_Click} Completed with Error...") lines.push_back(log[i + 2]);
    return lines;
  }
  com::Ref<WatchedDatabase> watched;
};

TEST_F(OkClick, BothMessagesAreInformationBoxesWithOnlyOk) {
  struct Case {
    const char* name;
    bool pickReason;
    std::string text;
  };
  const Case cases[] = {
      {"no reason", false, "Please specify the 'Reason Code'!!\r\n请先输入原因代码!!"},
      {"success", true, "Cancel Scrap Successful !!\r\n取消报废完成 !!"},
  };
  ASSERT_TRUE(host->selectLot("LOT-A001"));
  ASSERT_TRUE(dialog->Init());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.pickReason) dialog->cboReasonCode->SetListIndex(0);
    MessageBoxWatcher boxes;
    dialog->cmdOK_Click();
    ASSERT_EQ(boxes.shown().size(), 1u);
    const ShownMessage& box = boxes.shown().front();
    EXPECT_EQ(box.caption, "OV_CancelScrap");
    EXPECT_EQ(box.text, c.text);
    EXPECT_EQ(box.icon, QMessageBox::Information);
    EXPECT_EQ(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
  }
  EXPECT_EQ(gRuleResult, "PASS");
}

TEST_F(OkClick, EachServerTimeCallIsGivenAnEmptyText) {
  prepare();
  MessageBoxWatcher boxes;
  dialog->cmdOK_Click();
  EXPECT_EQ(gRuleResult, "PASS");
  // The cancel time and the modify time, then the lot status's modify date.
  EXPECT_EQ(watched->serverTimeArguments, (std::vector<std::string>{"", "", ""}));
}

struct Fault {
  const char* failing;
  const char* errorLine;
  friend void PrintTo(const Fault& f, std::ostream* out) { *out << f.failing; }
};

class OkClickFault : public OkClick, public ::testing::WithParamInterface<Fault> {};

TEST_P(OkClickFault, NamesItsStatementKeepsTheDialogOpenAndCancelsNoScrapRow) {
  gRuleResult = "CANCEL";
  prepare(GetParam().failing);
  MessageBoxWatcher boxes;
  dialog->cmdOK_Click();
  EXPECT_TRUE(boxes.shown().empty());
  EXPECT_EQ(errorLines(),
            (std::vector<std::string>{"[3]" + std::string(20, ' ') + "Error Line=" + GetParam().errorLine}));
  EXPECT_EQ(gRuleResult, "CANCEL");
  auto scrap = host->database()->OpenRecordset(
      "SELECT COUNT(*) FROM MES_SCRAP WHERE SCRAPLOTID = 'LOT-A001' AND GROUPHISTKEY_CANCEL IS NOT NULL");
  EXPECT_EQ(scrap->Field(0).toInteger(), 0);
}

INSTANTIATE_TEST_SUITE_P(Dialog, OkClickFault,
                         ::testing::Values(Fault{"BeginTrans", "210"}, Fault{"GetServerTime", "220"}),
                         [](const auto& info) { return std::string(info.param.failing); });

// A press of this dialog that failed after its Lot_Scrap change (here at 220) leaves the lot
// reading as not scrapped; the next press of the same dialog runs the whole sequence again and
// cancels the scrap, whatever scrap rows the lot has. The other workstations' presses stay refused.
TEST_F(OkClick, APressAfterThisDialogsOwnFailedPressRunsTheWholeSequenceAgain) {
  struct Case {
    const char* name;
    const char* lotId;
    bool rowCancelledEarlier;  // the lot's one scrap row was cancelled before this dialog opened
  };
  const Case cases[] = {
      {"an active scrap row", "LOT-A001", false},
      {"no scrap row", "LOT-A003", false},
      {"only a row cancelled earlier", "LOT-A004", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string earlierKey = "051.0000000000000000000000000007.021.0001.+++++++++++++++++WS07.1++++";
    if (c.rowCancelledEarlier)
      host->database()->ExecuteSql(
          "UPDATE MES_SCRAP SET DELETEFLAG = 'Y', GROUPHISTKEY_CANCEL = ?, CANCELUSER = 'eng01' WHERE "
          "SCRAPLOTID = ?",
          {earlierKey, c.lotId}, 0);
    gRuleResult = "CANCEL";
    prepare("GetServerTime", c.lotId);
    MessageBoxWatcher boxes;
    dialog->cmdOK_Click();
    EXPECT_EQ(gRuleResult, "CANCEL");
    EXPECT_TRUE(boxes.shown().empty());
    watched->stopFailing();
    dialog->cmdOK_Click();
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown().front().text, "Cancel Scrap Successful !!\r\n取消报废完成 !!");
    EXPECT_EQ(gRuleResult, "PASS");

    const auto presses = host->store().wipHistory(c.lotId);
    ASSERT_EQ(presses.size(), 2u);
    for (const auto& press : presses) {
      auto reason = host->database()->OpenRecordset(
          "SELECT COUNT(*) FROM MES_TXN_REASON WHERE GROUPHISTKEY = ?", {press.groupHisKey});
      EXPECT_EQ(reason->Field(0).toInteger(), 1) << press.groupHisKey;
    }
    std::vector<std::string> changes;
    for (const auto& change : host->store().attributeChanges(c.lotId))
      if (change.name == "Lot_Scrap") changes.push_back(change.oldValue + ">" + change.newValue);
    EXPECT_EQ(changes, (std::vector<std::string>{"Y>N", "N>N"}));
    auto rows = host->database()->OpenRecordset(
        "SELECT DELETEFLAG, GROUPHISTKEY_CANCEL FROM MES_SCRAP WHERE SCRAPLOTID = ?", {c.lotId});
    for (; !rows->Eof(); rows->MoveNext()) {
      EXPECT_EQ(rows->Field(0).toText(), "Y");
      EXPECT_EQ(rows->Field(1).toText(), c.rowCancelledEarlier ? earlierKey : presses[1].groupHisKey);
    }
  }
}

}  // namespace
}  // namespace dialog_test
