/*
 * Stands in for the dialog with just a combo and two description boxes. A Click of the combo,
 * whether raised by an operator or by selecting an entry in code, runs the handler, which counts
 * it and passes the current code and both boxes to DisplayReasonDescription.
 */
#include "ReasonTestForm.h"

#include "reasons/modMain.h"
#include "toolkit/Events.h"
#include "toolkit/Twips.h"

namespace reasons_test {

ReasonTestForm::ReasonTestForm() : toolkit::Form("frmReasonTest") {
  SetCaption("Reasons");
}

toolkit::FormStyle ReasonTestForm::Style() const {
  return {.clientWidth = 9000, .clientHeight = 3000, .controlBox = true};
}

void ReasonTestForm::CreateControls(QWidget& window) {
  cboReasonCode = new toolkit::ComboBox(&window, "cboReasonCode", "ReasonCode");
  toolkit::place(*cboReasonCode, 120, 120, 2400, 315);
  txtChinaDesc = new toolkit::TextBox(&window, "txtChinaDesc", toolkit::TextBox::Lines::Single, "ChinaDesc");
  toolkit::place(*txtChinaDesc, 120, 600, 8000, 315);
  // Locked against typing: the description is meant to come from the handler alone.
  txtChinaDesc->SetLocked(true);
  txtEngDesc = new toolkit::TextBox(&window, "txtEngDesc", toolkit::TextBox::Lines::Single, "EngDesc");
  toolkit::place(*txtEngDesc, 120, 1080, 8000, 315);
  txtEngDesc->SetLocked(true);
  // Wired last, when both description boxes the handler looks up already exist.
  toolkit::onEvent(cboReasonCode.get(), &toolkit::ComboBox::Click, [this] { cboReasonCode_Click(); });
}

void ReasonTestForm::cboReasonCode_Click() {
  ++clicks;
  auto* chinese = toolkit::as<toolkit::TextBox>(FindControl(*this, "txtChinaDesc"));
  auto* english = toolkit::as<toolkit::TextBox>(FindControl(*this, "txtEngDesc"));
  auto* codes = toolkit::as<toolkit::ComboBox>(FindControl(*this, "cboReasonCode"));
  DisplayReasonDescription(codes->Text(), chinese, english);
}

}  // namespace reasons_test
