#include "reasons/modMain.h"

#include <QWidget>

#include "ado/Recordset.h"
#include "com/Ref.h"
#include "com/Strings.h"
#include "diagnostics/TracedProcedure.h"
#include "host/CaptionTranslator.h"
#include "host/MesDatabase.h"
#include "module/ModuleReferences.h"
#include "reasons/frmReasonCode.h"
#include "toolkit/MsgBox.h"

using diagnostics::TracedProcedure;

namespace {

constexpr const char* kModule = "modMain";

}  // namespace

void GetReasonCodes(toolkit::Control<toolkit::ComboBox> lstReason, const std::string& sReasonCategory,
                    const std::string& sReasonClass, const std::string& sStation,
                    const std::string& sCustomerFlag, const std::string& sDeleteFlag) {
  TracedProcedure proc(kModule, "GetReasonCodes");  // (10) failure handling, (20) procedure text
  std::string sTable;
  std::string sFields;
  std::string sCondition;
  host::Values vValues;
  std::string sOrder;
  com::Ref<ado::Recordset> rsReason;
  try {
    proc.at(30);
    proc.LogStart();
    proc.at(40);
    sTable = "MES_Reason_Code";
    proc.at(50);
    sFields = "ReasonCode,Description_Chi,Description_Eng,CustomerFlag";
    proc.at(60);
    sCondition = "ReasonCategory = ?";
    vValues.emplace_back(sReasonCategory);
    proc.at(70);
    if (!com::text::trim(sReasonClass).empty()) {
      sCondition += " And ReasonClass = ?";
      vValues.emplace_back(sReasonClass);
    }
    proc.at(80);
    if (!com::text::trim(sStation).empty()) {
      sCondition += " And Station = ?";
      vValues.emplace_back(sStation);
    }
    proc.at(90);
    if (!com::text::trim(sCustomerFlag).empty()) {
      sCondition += " And CustomerFlag = ?";
      vValues.emplace_back(sCustomerFlag);
    }
    proc.at(100);
    if (sDeleteFlag == "N") sCondition += " And DeleteFlag = 'N'";
    proc.at(110);
    sOrder = "Order By ReasonCode";
    proc.at(120);
    lstReason->Clear();
    proc.at(130);
    gRecordset = gMesDb->SelectRecords(sTable, sFields, sCondition, vValues, sOrder);
    proc.at(140);
    rsReason = gRecordset;
    proc.at(150);
    while (!rsReason->Eof()) {
      proc.at(160);
      lstReason->AddItem(rsReason->Field("ReasonCode").toText());
      proc.at(170);
      rsReason->MoveNext();
      proc.at(150);
    }
    proc.at(190);
    rsReason = nullptr;
  } catch (...) {
    proc.Fail();
  }
  proc.at(200);
  proc.LogEnd();
}

void DisplayReasonDescription(const std::string& sReasonCode, toolkit::Control<toolkit::TextBox> txtChinaDesc,
                              toolkit::Control<toolkit::TextBox> txtEngDesc) {
  TracedProcedure proc(kModule, "DisplayReasonDescription");  // (10) failure handling, (20) procedure text
  com::Ref<ado::Recordset> rsReason;
  try {
    proc.at(30);
    proc.LogStart();
    proc.at(40);
    if (gRecordset) {
      proc.at(50);
      rsReason = gRecordset;
      proc.at(60);
      rsReason->MoveFirst();
      proc.at(70);
      while (!rsReason->Eof()) {
        proc.at(80);
        if (rsReason->Field("ReasonCode").toText() == sReasonCode) {
          // A missing description shows as blank rather than leaving the previous code's text behind.
          proc.at(90);
          txtChinaDesc->SetText(rsReason->Field("Description_Chi").toTextOrEmpty());
          proc.at(100);
          txtEngDesc->SetText(rsReason->Field("Description_Eng").toTextOrEmpty());
          proc.at(110);
          break;
        }
        proc.at(130);
        rsReason->MoveNext();
        proc.at(70);
      }
      proc.at(150);
      rsReason = nullptr;
    }
  } catch (...) {
    proc.Fail();
  }
  proc.at(170);
  proc.LogEnd();
}

QWidget* FindControl(toolkit::Form& frm, const std::string& sControlName) {
  QWidget* ctlFound = nullptr;
  // (10) Failure handling: a failure goes on at statement 30.
  try {
    // (20) The form's control of that name; a form without one gives nothing. Every control has a
    // name, so an empty one names none (the window's unnamed inner widgets would match it).
    if (!sControlName.empty()) ctlFound = frm.FindChild(sControlName);
  } catch (...) {
    // (30) A failure is pending: (40) the result is nothing, (50) the failure is cleared.
    ctlFound = nullptr;
  }
  return ctlFound;
}

void ShowReasonDetail(toolkit::Control<toolkit::ComboBox> lstReason) {
  TracedProcedure proc(kModule, "ShowReasonDetail");  // (10) failure handling, (20) procedure text
  com::Ref<frmReasonCode> frmReason;
  try {
    proc.at(30);
    proc.LogStart();
    proc.at(40);
    frmReason = com::make<frmReasonCode>();
    proc.at(50);
    frmReason->Load();
    proc.at(60);
    if (!gRecordset) {
      proc.at(70);
      toolkit::msgBox(
          "没有原因码可选择，请与整合工程师联系…\r\nNo ReasonCode found，Please contact with INT engineer "
          "...",
          toolkit::MsgBox::Information | toolkit::MsgBox::OkOnly, "系统讯息");
      // (80) on to the exit block
    } else {
      proc.at(100);
      frmReason->Init(gRecordset, lstReason->Text());
      proc.at(110);
      {
        com::Ref<com::IUnknown> objTarget = frmReason;
        gTranslator->TranslateForm(objTarget);
        frmReason = com::cast<frmReasonCode>(objTarget);
      }
      proc.at(120);
      frmReason->ShowModal();
      proc.at(130);
      if (frmReason->SelectResult()) {
        proc.at(140);
        // The chooser's code is read once: it cannot change while the entries are compared.
        const std::string sChosen = frmReason->ReasonCode();
        for (std::int32_t i = 0; i < lstReason->ListCount(); ++i) {
          proc.at(150);
          if (lstReason->List(i) == sChosen) {
            proc.at(160);
            lstReason->SetListIndex(i);
            proc.at(170);
            break;
          }
          proc.at(190);
        }
      }
    }
  } catch (...) {
    proc.Fail();
  }
  // Exit block: the chooser is closed and destroyed whatever happened above.
  proc.at(210);
  frmReason->Unload();
  proc.at(220);
  frmReason = nullptr;
  proc.at(230);
  proc.LogEnd();
}
