// frmMain: the reason list, the descriptions of the picked code and the reason chooser.
#include <string>

#include "diagnostics/AppInfo.h"
#include "diagnostics/TracedProcedure.h"
#include "dialog/frmMain.h"
#include "reasons/modMain.h"
#include "toolkit/Control.h"
#include "toolkit/Controls.h"

using diagnostics::TracedProcedure;
using toolkit::ComboBox;
using toolkit::Control;
using toolkit::TextBox;

namespace {
constexpr const char* Module = "frmMain";
}

// A failure in the body ends here: it is recorded and logged, and Init goes on to its lot checks
// with whatever the list then holds.
void frmMain::mGetReasonCode() {
  TracedProcedure proc(Module, "mGetReasonCode");  // (10), (20)
  Control<ComboBox> cboReason;
  try {
    proc.at(30);
    proc.LogStart();
    proc.at(40);
    cboReason = toolkit::as<ComboBox>(FindControl(*this, "cboReasonCode"));
    proc.at(50);
    // Without the combo box the codes are not loaded, and the procedure still logs a normal
    // completion.
    if (cboReason) {
      proc.at(60);
      GetReasonCodes(cboReason, std::string(App::Title), "", "", "", "N");
    }
    proc.at(80);
    cboReason = nullptr;
  } catch (...) {
    proc.Fail();
  }
  proc.at(90);
  proc.LogEnd();
}

void frmMain::cboReasonCode_Click() {
  TracedProcedure proc(Module, "cboReasonCode_Click");  // (10), (20)
  Control<TextBox> txtChina;
  Control<TextBox> txtEng;
  Control<ComboBox> cboReason;
  try {
    proc.at(30);
    proc.LogStart();
    proc.at(40);
    txtChina = toolkit::as<TextBox>(FindControl(*this, "txtChinaDesc"));
    proc.at(50);
    txtEng = toolkit::as<TextBox>(FindControl(*this, "txtEngDesc"));
    proc.at(60);
    cboReason = toolkit::as<ComboBox>(FindControl(*this, "cboReasonCode"));
    proc.at(70);
    DisplayReasonDescription(cboReason->Text(), txtChina, txtEng);
    proc.at(80);
    // Each release has its own statement number; if an earlier statement throws, these are skipped
    // and the locals go when the procedure returns.
    txtChina = nullptr;
    proc.at(90);
    txtEng = nullptr;
    proc.at(100);
    cboReason = nullptr;
  } catch (...) {
    // Fail copies the current statement into the record, so the at(110) below does not disturb it:
    // a throw at 70 is logged as "Error Line=70".
    proc.Fail();
  }
  proc.at(110);
  proc.LogEnd();
}

// When a code is confirmed, cboReasonCode_Click writes its trace lines between this procedure's
// start and end lines, and a failure in its body stays in its own record.
void frmMain::cmdReasonCode_Click() {
  TracedProcedure proc(Module, "cmdReasonCode_Click");  // (10), (20)
  Control<ComboBox> cboReason;
  try {
    proc.at(30);
    proc.LogStart();
    proc.at(40);
    cboReason = toolkit::as<ComboBox>(FindControl(*this, "cboReasonCode"));
    proc.at(50);
    if (cboReason) {
      // Confirming a code in the chooser selects its entry, which runs cboReasonCode_Click before
      // ShowReasonDetail returns.
      proc.at(60);
      ShowReasonDetail(cboReason);
    }
    proc.at(80);
    cboReason = nullptr;
  } catch (...) {
    proc.Fail();
  }
  proc.at(90);
  proc.LogEnd();
}
