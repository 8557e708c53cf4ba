// frmMain: the cancel-scrap transaction behind OK, and Cancel.
//
// cmdOK_Click undoes the lot's scrap in four places, in this order: a WIP history transaction with
// a comment in the host, the reason row in MES_TXN_REASON, Lot_Scrap = "N" in the host, and the
// lot's MES_SCRAP rows inside a database transaction. One group history key ties them together.
// Only the MES_SCRAP update lies inside the transaction; what the host and the reason insert did
// before it stays when a later statement fails.
//
// Several workstations may work on one lot: what orders their presses is the lot's own scrap
// state. Before anything is written (80) the lot is read again, and a lot that no longer reads
// as scrapped is refused, unless a press of this dialog made it so. A press that passed 80 fails at
// 180 when the lot, read again at 140, reads "N" by then; and the host changes Lot_Scrap (190) only
// from the value read at 140, under the lot's lock, so of presses that all passed 80 one changes it
// and the others fail at 180 or 190. The update (230) cancels only rows still active, so an
// earlier cancellation keeps its key, time and user.
#include <string>

#include "ado/Recordset.h"
#include "cancelscrap/Statements.h"
#include "com/Failure.h"
#include "com/Loader.h"
#include "com/Strings.h"
#include "diagnostics/AppInfo.h"
#include "diagnostics/TracedProcedure.h"
#include "dialog/frmMain.h"
#include "host/FwAttribute.h"
#include "host/FwComment.h"
#include "host/FwLot.h"
#include "host/FwStep.h"
#include "module/ModuleReferences.h"
#include "records/modGroupHisKey.h"
#include "records/modOrvane.h"
#include "toolkit/MsgBox.h"

using diagnostics::TracedProcedure;

namespace {

constexpr const char* Module = "frmMain";
using cancelscrap::RuleName;
constexpr std::size_t DescriptionLength = 255;

// Raised at statement 120 when no group history key could be built.
constexpr std::int32_t NoGroupHisKey = 5;
// Raised at statement 180 when another press cancelled the lot's scrap after this one passed 80:
// the runtime's number for data changed by another user at the same time, as the host's refusal
// of the attribute change at 190 carries.
constexpr std::int32_t CancelledByAnotherPress = 3197;

// The operator's name, read afresh from the host at each use.
std::string ActiveUserName() {
  return gFWObjects->UserManager()->ActiveUser()->UserName();
}

void ShowMessage(const std::string& text) {
  toolkit::msgBox(text, toolkit::MsgBox::OkOnly | toolkit::MsgBox::Information, std::string(App::Title));
}

// Whether the lot still reads as scrapped: its LOT_SCRAP is anything but "N" (NULL included). A
// lot without a LOTBROWSER row is left to the statements that follow.
bool StillScrapped(const std::string& lotId) {
  com::Ref<ado::Recordset> rs = gMesDb->OpenRecordset(cancelscrap::ReadLotScrap, {lotId});
  if (rs->Eof()) return true;
  const ado::Variant& scrap = rs->Field("LOT_SCRAP");
  return scrap.isNull() || scrap.toText() != cancelscrap::NotScrapped;
}

}  // namespace

void frmMain::cmdOK_Click() {
  com::Ref<host::FwComment> comment;
  com::Ref<host::FwLot> lot;
  com::Ref<host::FwAttribute> attribute;
  com::Ref<host::FwStep> noStep;
  std::string groupHisKey;

  TracedProcedure proc(Module, "cmdOK_Click");  // (10), (20)
  try {
    proc.at(30);
    proc.LogStart();
    proc.at(40);
    if (cboReasonCode->Text().empty()) {
      proc.at(50);
      ShowMessage("Please specify the 'Reason Code'!!\r\n请先输入原因代码!!");
      proc.at(60);
      cboReasonCode->SetFocus();
      proc.at(70);
      return;  // leaves without the exit block: nothing written, the dialog stays open
    }
    proc.at(80);
    if (gFWObjects->SelectedLot()) {
      const std::string selected = gFWObjects->SelectedLot()->LotId();
      if (selected != msCancellingLotId && !StillScrapped(selected)) {
        ShowMessage("The lot is not scraped!!\r\n未执行过报废!!");
        return;  // refused as at 40: nothing written, no exit block, the dialog stays open
      }
    }
    proc.at(90);
    comment = gFWObjects->Factory()->CreateFwComment();
    proc.at(100);
    if (!comment) comment = com::createInstance<host::FwComment>(host::FwCommentProgId);
    comment->SetComment(cboReasonCode->Text(),
                        com::text::left(txtEngDesc->Text() + "-" + txtChinaDesc->Text(), DescriptionLength),
                        txtComments->Text());
    proc.at(110);
    lot = gFWObjects->Factory()->LotById(gFWObjects->SelectedLot()->LotId());
    proc.at(120);
    groupHisKey = mGroupHisKey(RuleName, cancelscrap::TransactionName, false);
    // mGroupHisKey reports its own failure and returns an empty key. Records written under an
    // empty key would belong to nothing, so that is a failure here, before anything is written.
    if (groupHisKey.empty()) com::raise(NoGroupHisKey, "No group history key");
    proc.at(130);
    lot->LogWipHistory(RuleName, ActiveUserName(), groupHisKey, comment);
    proc.at(140);
    lot->Refresh();
    proc.at(150);
    const cancelscrap::ReasonRow reasonRow{groupHisKey, cboReasonCode->Text(), txtComments->Text()};
    proc.at(160);
    gMesDb->ExecuteSql(cancelscrap::InsertReasonRow, reasonRow.values(), 0);
    proc.at(170);
    attribute = lot->Attributes()->Item(cancelscrap::LotScrapAttribute);
    proc.at(180);
    // Read again at 140: a lot that reads "N" here was cancelled by another press since 80.
    if (lot->LotId() != msCancellingLotId && attribute && attribute->Value() == cancelscrap::NotScrapped)
      com::raise(CancelledByAnotherPress, "The scrap of lot " + lot->LotId() +
                                              " has been cancelled by another press since this one began");
    attribute->SetValue(cancelscrap::NotScrapped);
    proc.at(190);
    lot->ModifyAttribute(attribute, ActiveUserName(), false);
    msCancellingLotId = lot->LotId();
    proc.at(200);
    lot->Refresh();
    proc.at(210);
    gMesDb->BeginTrans();
    proc.at(220);
    cancelscrap::ScrapCancellation scrap;
    scrap.groupHisKey = groupHisKey;
    std::string cancelTimeArgument, modifyTimeArgument;  // each call is given an empty text
    scrap.cancelTime = gMesDb->GetServerTime(cancelTimeArgument);
    scrap.modifyTime = gMesDb->GetServerTime(modifyTimeArgument);
    scrap.lotId = gFWObjects->SelectedLot()->LotId();
    scrap.cancelUser = ActiveUserName();
    scrap.modifyUser = ActiveUserName();
    proc.at(230);
    gMesDb->ExecuteSql(cancelscrap::CancelActiveScrapRows, scrap.values(), 0);
    proc.at(240);
    gMesDb->CommitTrans();
    proc.at(250);
    ShowMessage("Cancel Scrap Successful !!\r\n取消报废完成 !!");
    proc.at(260);
    updateOV_LotStatus(lot, noStep, false, "");
    proc.at(270);
    gRuleResult = "PASS";
    proc.at(280);
    Hide();
  } catch (...) {
    proc.Fail();
  }
  proc.at(290);
  try {
    proc.LogEnd();
  } catch (...) {
    // The trace could not be written: the rollback of 310 still runs, and the failure goes on.
    if (proc.Failed()) gMesDb->RollbackTrans();
    throw;
  }
  proc.at(300);
  if (proc.Failed()) {
    proc.at(310);
    gMesDb->RollbackTrans();
  }
}

void frmMain::cmdCancel_Click() {
  TracedProcedure proc(Module, "cmdCancel_Click");  // (10), (20)
  try {
    proc.at(30);
    proc.LogStart();
    proc.at(40);
    gRuleResult = "CANCEL";
    proc.at(50);
    Hide();
  } catch (...) {
    proc.Fail();
  }
  proc.at(60);
  proc.LogEnd();
}
