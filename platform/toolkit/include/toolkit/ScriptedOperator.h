// The scripted operator: works the real windows of the application as a person at the keyboard
// and mouse would, step by step from a script (see Script.h for the steps).
//
// Use (on the UI thread, after the QApplication exists):
//
//   toolkit::ScriptedOperator op(toolkit::loadScript(file), {.shotsDir = dir});
//   op.onFailure([](const std::string& reason) { /* print "operator: " + reason, exit 3 */ });
//   op.start();           // before each run: the script starts again from its first step
//   rule->Execute(...);   // whose modal windows the operator drives from inside their event loops
//   op.stop();            // when the program is done with it
//
// Each step acts on the active modal window (else the active window), and only once that window has
// been drawn, as a person sees it first. A step that names a control waits until such a window holds
// a visible, enabled control of that name; shot and dump wait for any window. Waiting is driven by
// events (windows shown, drawn, hidden, activated, enabled) and bounded by
// Options::timeoutMs, counted from the moment the step became the next one. Acting means sending key
// and mouse events to the widgets, so limits, validators and signals behave as for a person; a
// step that opens a modal window returns only when that window closes, and the operator goes on
// with the next steps inside that window's event loop.
//
// Every message box shown while the operator runs is answered with its only (or its default)
// button and printed on Options::output as "message: CAPTION: TEXT", each CR written as \r and each
// LF as \n. An expect step waits for the next message box, which must contain its text.
//
// With Options::narration set, the operator also writes there one line for each step it does, as
// it begins the step: "operator: clicks cmdOK "OK"", "operator: types "..." into txtComments", and
// for an expect that is met, "operator: reads "TEXT" and presses OK" (after the message line).
//
// The operator fails (once per start) when a step cannot be done, an expect is not met, a wait
// runs out of time, or the script has ended while a modal window other than a message box is open
// that nothing in progress will close (also one shown later, while the operator still runs). It
// then performs no more steps, goes on answering message boxes until it is stopped, and calls the
// failure handler with a one-line reason. When the failure comes while a step's action is still
// running (a click whose handler shows a message box, or opened a window of its own), the failure
// handler is called only once that action has returned, so the program's own handler finishes
// first; a modal window that the action opened and that is still open is hidden so that it can.
// The failure handler runs inside the event loop of whatever window is open; it may end the
// program.
#pragma once

#include <QObject>
#include <QPointer>
#include <filesystem>
#include <functional>
#include <iostream>
#include <string>
#include <unordered_set>
#include <vector>

#include "toolkit/Script.h"

class QEvent;
class QMessageBox;
class QTimer;
class QWidget;

namespace toolkit {

class ScriptedOperator : public QObject {
  Q_OBJECT
 public:
  struct Options {
    std::filesystem::path shotsDir = ".";  // where shot and dump write their files (made when missing)
    int timeoutMs = 10000;                 // the bound on every wait
    std::ostream* output = &std::cout;     // message lines; not owned
    std::ostream* narration = nullptr;     // a line for each step done; none when null; not owned
  };
  using FailureHandler = std::function<void(const std::string& reason)>;

  ScriptedOperator(std::vector<ScriptStep> steps, Options options, QObject* parent = nullptr);
  ~ScriptedOperator() override;

  void onFailure(FailureHandler handler);
  void start();  // from the first step; also after a failure or after the script has ended
  void stop();   // acts on nothing and answers nothing any more

  bool running() const noexcept { return m_running; }
  bool failed() const noexcept { return m_failed; }
  const std::string& failure() const noexcept { return m_failure; }
  // Every step has been done (the operator still watches for windows left open).
  bool scriptDone() const noexcept { return m_running && m_next >= m_steps.size(); }
  // The first step not done yet while the operator runs (nothing once every step is done): what a
  // run that ended before the script did leaves over.
  const ScriptStep* nextStep() const noexcept {
    return m_running && m_next < m_steps.size() ? &m_steps[m_next] : nullptr;
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void schedule();
  void work();
  void answer(QMessageBox& box);
  void advance();
  void fail(const std::string& reason);
  void narrate(const std::string& action) const;
  void closeWindowsOfActions(QWidget* window);
  void deadlinePassed();
  void checkEnd();
  void perform(const ScriptStep& step, QWidget& window, QWidget* control);
  void type(const ScriptStep& step, QWidget& control, bool paste);
  void pick(const ScriptStep& step, QWidget& control, bool twice);
  void shot(const ScriptStep& step, QWidget& window);
  void dump(const ScriptStep& step, QWidget& window);
  std::filesystem::path outputFile(const std::string& name, const char* extension) const;

  std::vector<ScriptStep> m_steps;
  Options m_options;
  FailureHandler m_onFailure;
  std::size_t m_next = 0;
  bool m_running = false;
  bool m_failed = false;
  bool m_working = false;
  bool m_failurePending = false;  // failed during an action: reported when the action returns
  std::string m_failure;
  QTimer* m_poke = nullptr;
  QTimer* m_deadline = nullptr;
  std::vector<QPointer<QWidget>> m_actionWindows;       // windows of the actions in progress, innermost last
  std::unordered_set<const QWidget*> m_paintedWindows;  // windows drawn since they were last shown
};

}  // namespace toolkit
