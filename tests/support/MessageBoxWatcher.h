// MessageBoxWatcher: notes every message box shown while it lives (caption, text, icon, buttons) and
// answers it with its OK (or first) button, as an operator would.
#pragma once

#include <QMessageBox>
#include <QObject>

#include <string>
#include <vector>

namespace test_support {

struct ShownMessage {
  std::string caption;
  std::string text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QMessageBox::StandardButtons buttons;
};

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

}  // namespace test_support
