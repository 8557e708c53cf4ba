// ModalScript: acts on the modal windows the code under test opens, as an operator would; and real
// mouse input on a window's controls. The test owns the script and what it queued.
//
// Each action is queued before the window opens and runs from a zero timer once the active modal
// window is the one it expects: it re-posts itself, timer by timer, until then, and never waits on
// a clock. Clicks are real mouse events on the widgets. What has not run when the script is
// destroyed is cancelled and reported as a test failure.
#pragma once

#include <QPoint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QMessageBox;
class QObject;
class QWidget;

namespace toolkit {
class ListView;
}

namespace test_support {

// What a message box showed.
struct SeenMessage {
  std::string caption;
  std::string text;  // as the code passed it, CR LF included
  int icon = 0;      // QMessageBox::Icon
  int buttons = 0;
  std::vector<std::string> otherWindows;  // object names of the other windows visible meanwhile
};

class ModalScript {
 public:
  ModalScript();
  ~ModalScript();
  ModalScript(const ModalScript&) = delete;
  ModalScript& operator=(const ModalScript&) = delete;

  // Runs action on the modal window of that object name (a form's name) once it is shown and
  // active. The action closes the window; a window it leaves open fails the test and is hidden.
  void onWindow(const std::string& windowName, std::function<void(QWidget& window)> action);
  // Records the next message box into seen and presses its first button.
  void answerMessage(SeenMessage& seen);

  int pending() const noexcept { return m_pending; }

 private:
  void post(std::function<bool()> attempt, int triesLeft);
  std::unique_ptr<QObject> m_context;
  int m_pending = 0;
};

// Real mouse input on a window's controls.
QWidget& control(QWidget& window, const std::string& name);
void click(QWidget& window, const std::string& buttonName);
void clickRow(toolkit::ListView& list, int row);
void doubleClickRow(toolkit::ListView& list, int row);
// A double-click on the list below its last row.
void doubleClickBesideRows(toolkit::ListView& list);

}  // namespace test_support
