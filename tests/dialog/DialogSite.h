// DialogSite: what the dialog runs against in process - the demo site database in a temporary
// folder, a real host on it (INI file, log file, lot store, framework objects) and the rule's own
// connection, with the module-level references set as PreExecute leaves them; and a loaded frmMain.
#pragma once

#include <gtest/gtest.h>

#include <QMessageBox>
#include <QObject>

#include <memory>
#include <string>
#include <vector>

#include "SiteDatabaseFile.h"
#include "com/Ref.h"
#include "dialog/frmMain.h"
#include "meshost/Host.h"

namespace dialog_test {

// What a message box showed: caption, text, icon and buttons.
struct ShownMessage {
  std::string caption;
  std::string text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QMessageBox::StandardButtons buttons;
};

// Answers every message box shown while it lives with its OK (or first) button, after noting what
// the box showed.
class MessageBoxWatcher : public QObject {
 public:
  MessageBoxWatcher();
  ~MessageBoxWatcher() override;
  const std::vector<ShownMessage>& shown() const noexcept { return m_shown; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::vector<ShownMessage> m_shown;
};

class DialogSite : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The host's log lines written so far, without their time stamps: "[L] TEXT".
  std::vector<std::string> logLines() const;

  testing_support::SiteDatabaseFile site{testing_support::SiteDatabaseFile::Content::WithDemo};
  std::string logPath;
  std::unique_ptr<meshost::Host> host;
  com::Ref<frmMain> dialog;
};

}  // namespace dialog_test
