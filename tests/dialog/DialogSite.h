// DialogSite: what the dialog runs against in process - the demo site database in a temporary
// folder, a real host on it (INI file, log file, lot store, framework objects) and the rule's own
// connection, with the module-level references set as PreExecute leaves them; and a loaded frmMain.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "MessageBoxWatcher.h"
#include "RuleWorkstation.h"
#include "com/Ref.h"
#include "dialog/frmMain.h"
#include "hostobjects/Host.h"

namespace dialog_test {

using test_support::MessageBoxWatcher;
using test_support::ShownMessage;

class DialogSite : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The host's log lines written so far, without their time stamps: "[L] TEXT".
  std::vector<std::string> logLines() const;

  std::unique_ptr<test_support::RuleWorkstation> workstation;
  meshost::Host* host = nullptr;
  com::Ref<frmMain> dialog;
};

}  // namespace dialog_test
