// frmMain: the cancel-scrap transaction behind OK, and Cancel.
//
// cmdOK_Click undoes the lot's scrap in four places, in this order: a WIP history transaction with
// a comment in the host, the reason row in MES_TXN_REASON, Lot_Scrap = "N" in the host, and the
// lot's MES_SCRAP rows inside a database transaction. One group history key ties them together.
// Only the MES_SCRAP update lies inside the transaction; what the host and the reason insert did
// before it stays when a later statement fails.
#include <string>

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
#include "records/modGroupHisKey.h"
#include "records/modOrvane.h"
#include "rule/ModuleReferences.h"
#include "toolkit/MsgBox.h"

using diagnostics::TracedProcedure;

namespace {

constexpr const char* Module = "frmMain";
constexpr const char* RuleName = "OV_CancelScrap";
constexpr std::size_t DescriptionLength = 255;

// Raised at statement 120 when no group history key could be built.
constexpr std::int32_t NoGroupHisKey = 5;

// The operator's name, read afresh from the host at each use.
std::string ActiveUserName() {
  return gFWObjects->UserManager()->ActiveUser()->UserName();
}

void ShowMessage(const std::string& text) {
  toolkit::msgBox(text, toolkit::MsgBox::OkOnly | toolkit::MsgBox::Information, std::string(App::Title));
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
    groupHisKey = mGroupHisKey(RuleName, "LOGWIPHISTORY", false);
    // mGroupHisKey reports its own failure and returns an empty key. Records written under an
    // empty key would belong to nothing, so that is a failure here, before anything is written.
    if (groupHisKey.empty()) com::raise(NoGroupHisKey, "No group history key");
    proc.at(130);
    lot->LogWipHistory(RuleName, ActiveUserName(), groupHisKey, comment);
    proc.at(140);
    lot->Refresh();
    proc.at(150);
    const std::string insertReason =
        "INSERT INTO MES_TXN_REASON (GROUPHISTKEY, REASONCODE, COMMENTS) VALUES (?, ?, ?)";
    const host::Values reasonValues = {groupHisKey, cboReasonCode->Text(), txtComments->Text()};
    proc.at(160);
    gMesDb->ExecuteSql(insertReason, reasonValues, 0);
    proc.at(170);
    attribute = lot->Attributes()->Item("Lot_Scrap");
    proc.at(180);
    attribute->SetValue("N");
    proc.at(190);
    lot->ModifyAttribute(attribute, ActiveUserName(), false);
    proc.at(200);
    lot->Refresh();
    proc.at(210);
    gMesDb->BeginTrans();
    proc.at(220);
    std::string cancelTimeArgument, modifyTimeArgument;  // each call is given an empty text
    const std::string cancelTime = gMesDb->GetServerTime(cancelTimeArgument);
    const std::string modifyTime = gMesDb->GetServerTime(modifyTimeArgument);
    const std::string lotId = gFWObjects->SelectedLot()->LotId();
    const std::string cancelUser = ActiveUserName();
    const std::string modifyUser = ActiveUserName();
    const std::string cancelScrap =
        "UPDATE MES_SCRAP SET DELETEFLAG = 'Y', GROUPHISTKEY_CANCEL = ?, CANCELDATE = ?, CANCELUSER = ?, "
        "MODIFYDATE = ?, MODIFYUSER = ? WHERE SCRAPLOTID = ?";
    const host::Values scrapValues = {groupHisKey, cancelTime, cancelUser, modifyTime, modifyUser, lotId};
    proc.at(230);
    gMesDb->ExecuteSql(cancelScrap, scrapValues, 0);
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
  proc.LogEnd();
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
