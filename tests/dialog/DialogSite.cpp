#include "DialogSite.h"

#include "module/ModuleReferences.h"

namespace dialog_test {

void DialogSite::SetUp() {
  workstation = std::make_unique<test_support::RuleWorkstation>();
  host = &workstation->host();
  // As PreExecute leaves them, before it loads the dialog.
  workstation->supplyRuleReferences();

  dialog = com::make<frmMain>();
  dialog->Load();
}

void DialogSite::TearDown() {
  dialog->Unload();
  dialog = nullptr;
  gRecordset = nullptr;
  host = nullptr;
  workstation.reset();
}

std::vector<std::string> DialogSite::logLines() const {
  return workstation->logLines();
}

}  // namespace dialog_test
