#include "reasons/frmReasonCode.h"

#include <QWidget>

#include "com/Strings.h"
#include "host/CaptionTranslator.h"
#include "module/ModuleReferences.h"
#include "toolkit/Events.h"
#include "toolkit/MsgBox.h"
#include "toolkit/Twips.h"

namespace {

// Columns of lvwReasonCode after the code itself.
constexpr std::int32_t kColChineseDescription = 1;
// These indexes must follow the order of the AddColumn calls in CreateControls; the code itself is
// column 0, so the English description, added third, is 2.
constexpr std::int32_t kColEnglishDescription = 2;
constexpr std::int32_t kColCustomerFlag = 3;

}  // namespace

frmReasonCode::frmReasonCode() : FormOf("frmReasonCode") {
  SetCaption("Choose Reason Code");
}

toolkit::FormStyle frmReasonCode::Style() const {
  // The size matches the layout in CreateControls: cmdCancel starts at 7740 and is 915 wide, so it
  // ends exactly at 8655.
  return {.clientWidth = 8655,
          .clientHeight = 4650,
          .controlBox = false,
          .placement = toolkit::FormStyle::Placement::CenterOwner};
}

void frmReasonCode::CreateControls(QWidget& window) {
  lvwReasonCode = new toolkit::ListView(&window, "lvwReasonCode", "lvwForReasonList");
  toolkit::place(*lvwReasonCode, 30, 30, 8595, 4110);
  lvwReasonCode->AddColumn("ReasonCode", 2000);
  lvwReasonCode->AddColumn("ChineseDescription", 2500);
  lvwReasonCode->AddColumn("EnglishDescription", 2500);
  lvwReasonCode->AddColumn("CustomerFlag", 1240);

  cmdOK = new toolkit::CommandButton(&window, "cmdOK", "OK");
  cmdOK->SetCaption("OK");
  toolkit::place(*cmdOK, 6765, 4200, 915, 435);

  cmdCancel = new toolkit::CommandButton(&window, "cmdCancel", "Cancel");
  cmdCancel->SetCaption("Cancel");
  toolkit::place(*cmdCancel, 7740, 4200, 915, 435);

  // Tab order: cmdOK (0), cmdCancel (1), lvwReasonCode (2); cmdOK has the focus when it opens.
  QWidget::setTabOrder(cmdOK.get(), cmdCancel.get());
  QWidget::setTabOrder(cmdCancel.get(), lvwReasonCode.get());
  cmdOK->setFocus();

  toolkit::onEvent(cmdOK.get(), &toolkit::CommandButton::clicked, [this] { cmdOK_Click(); });
  toolkit::onEvent(cmdCancel.get(), &toolkit::CommandButton::clicked, [this] { cmdCancel_Click(); });
  toolkit::onEvent(lvwReasonCode.get(), &toolkit::ListView::DblClick, [this] { lvwReasonCode_DblClick(); });
}

void frmReasonCode::OnLoad() {
  Form_Load();
}

void frmReasonCode::Form_Load() {
  // Without a translator the captions set in the constructor and CreateControls stay.
  if (gTranslator) {
    com::Ref<com::IUnknown> objMe(static_cast<com::IUnknown*>(static_cast<toolkit::IForm*>(this)));
    gTranslator->TranslateForm(objMe);
  }
}

std::string frmReasonCode::SelectedColumn(std::int32_t column) const {
  // A negative row means no selection, which gives an empty text instead of reading a row that
  // does not exist.
  const std::int32_t row = lvwReasonCode->SelectedRow();
  if (row < 0) return {};
  return lvwReasonCode->RowText(row, column);
}

std::string frmReasonCode::ReasonCode() const {
  return SelectedColumn(0);
}

std::string frmReasonCode::ChineseDescription() const {
  return SelectedColumn(kColChineseDescription);
}

std::string frmReasonCode::EnglishDescription() const {
  return SelectedColumn(kColEnglishDescription);
}

void frmReasonCode::Init(com::Ref<ado::Recordset> rsReason, const std::string& sReasonCode) {
  // (10) Failure handling: a failure ends Init at once, silently.
  try {
    // (20) the list, (30) without rows
    toolkit::Control<toolkit::ListView> lvwList = lvwReasonCode;
    lvwList->Clear();
    // (40)
    rsReason->MoveFirst();
    // (50) The fields' texts go to the list as views of the record set's own (the list copies
    // them); `converted` holds the text of a field that is no text, a number.
    std::string converted;
    while (!rsReason->Eof()) {
      // (60)
      const std::int32_t itmRow = lvwList->AddRow(rsReason->FieldText("ReasonCode", converted));
      // (70) to (90) A missing description or flag shows as blank instead of ending the list at this row.
      lvwList->SetSubItem(itmRow, kColChineseDescription,
                          rsReason->FieldTextOrEmpty("Description_Chi", converted));
      lvwList->SetSubItem(itmRow, kColEnglishDescription,
                          rsReason->FieldTextOrEmpty("Description_Eng", converted));
      lvwList->SetSubItem(itmRow, kColCustomerFlag, rsReason->FieldTextOrEmpty("CustomerFlag", converted));
      // (100) the row is let go of; (110)
      rsReason->MoveNext();
    }
    // (130)
    lvwList->SetSelectedRow(-1);
    // (140)
    if (!com::text::trim(sReasonCode).empty()) {
      // (150)
      for (std::int32_t i = 0; i < lvwList->RowCount(); ++i) {
        // (160)
        if (lvwList->RowText(i) == sReasonCode) {
          // (170), (180)
          lvwList->SetSelectedRow(i);
          lvwList->EnsureVisible(i);
          // (190)
          break;
        }
        // (210)
      }
    }
    // (230) the list is let go of when lvwList leaves scope
  } catch (...) {
  }
}

void frmReasonCode::cmdOK_Click() {
  // Without a selection the window stays open and the result is unchanged, so the operator can
  // pick a row or cancel.
  if (lvwReasonCode->SelectedRow() < 0) {
    toolkit::msgBox("没有选择原因码…\r\nNo ReasonCode selected...",
                    toolkit::MsgBox::Information | toolkit::MsgBox::OkOnly, "System Message");
    return;
  }
  // Set before hiding, since ShowReasonDetail reads the result as soon as ShowModal returns.
  mbSelectResult = true;
  Hide();
}

void frmReasonCode::cmdCancel_Click() {
  mbSelectResult = false;
  Hide();
}

void frmReasonCode::lvwReasonCode_DblClick() {
  // Goes through the button so that a double click passes the same selection check as OK.
  cmdOK->click();
}
