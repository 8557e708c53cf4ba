// frmMain: the cancel-scrap transaction behind OK, and Cancel.
#include "diagnostics/TracedProcedure.h"
#include "dialog/frmMain.h"
#include "rule/ModuleReferences.h"

using diagnostics::TracedProcedure;

namespace {
constexpr const char* Module = "frmMain";
}

void frmMain::cmdOK_Click() {}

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
