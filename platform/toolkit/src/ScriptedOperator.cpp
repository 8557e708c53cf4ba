#include "toolkit/ScriptedOperator.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QEvent>
#include <QFont>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QTimer>
#include <QWindow>

#include "SyntheticInput.h"
#include "com/Strings.h"
#include "toolkit/Control.h"
#include "toolkit/Controls.h"
#include "toolkit/MsgBox.h"
#include "toolkit/StatusBar.h"
#include "toolkit/Twips.h"

namespace toolkit {

namespace {

using Kind = ScriptStep::Kind;

QString qs(const std::string& text) {
  return QString::fromStdString(text);
}

// The window the operator acts on: the active modal window, else the active window, else the
// last visible dialog.
QWidget* activeWindow() {
  if (QWidget* modal = QApplication::activeModalWidget(); modal && modal->isVisible()) return modal;
  if (QWidget* active = QApplication::activeWindow(); active && active->isVisible()) return active;
  QWidget* found = nullptr;
  for (QWidget* top : QApplication::topLevelWidgets())
    if (top->isVisible() && qobject_cast<QDialog*>(top)) found = top;
  return found;
}

std::string messageText(const QMessageBox& box) {
  // msgBox stores the text with its own line breaks in this property. A box made elsewhere lacks
  // it and gives the text it shows.
  const QVariant given = box.property(MessageTextProperty);
  return (given.isValid() ? given.toString() : box.text()).toStdString();
}

QAbstractButton* answerButton(QMessageBox& box) {
  // The order of choice is the default button, a sole button, the escape button, then the first
  // one. The result is null only for a box without buttons.
  if (QAbstractButton* def = box.defaultButton()) return def;
  const auto buttons = box.buttons();
  if (buttons.size() == 1) return buttons.front();
  if (QAbstractButton* escape = box.escapeButton()) return escape;
  return buttons.isEmpty() ? nullptr : buttons.front();
}

const char* kindOf(const QWidget& w) {
  if (qobject_cast<const Label*>(&w)) return "Label";
  if (qobject_cast<const TextBox*>(&w)) return "TextBox";
  if (qobject_cast<const ComboBox*>(&w)) return "ComboBox";
  if (qobject_cast<const CommandButton*>(&w)) return "CommandButton";
  if (qobject_cast<const Frame*>(&w)) return "Frame";
  if (qobject_cast<const ListView*>(&w)) return "ListView";
  if (qobject_cast<const StatusBar*>(&w)) return "StatusBar";
  // Types not listed above go under their Qt class name, such as QLineEdit.
  return w.metaObject()->className();
}

// Controls whose insides are theirs alone: the dump does not look into them.
bool isLeaf(const QWidget& w) {
  return qobject_cast<const TextBox*>(&w) || qobject_cast<const ComboBox*>(&w) ||
         qobject_cast<const ListView*>(&w) || qobject_cast<const StatusBar*>(&w) ||
         qobject_cast<const QAbstractButton*>(&w) || qobject_cast<const Label*>(&w);
}

bool isControlName(const QString& name) {
  // Qt gives this prefix to widgets it makes for its own use. They and nameless widgets get no
  // entry in the dump, but collect still looks inside them.
  return !name.isEmpty() && !name.startsWith(QStringLiteral("qt_"));
}

// A font as the dump gives it: families, size and style.
QJsonObject describe(const QFont& font) {
  return QJsonObject{{QStringLiteral("families"), QJsonArray::fromStringList(font.families())},
                     {QStringLiteral("pointSize"), font.pointSizeF()},
                     {QStringLiteral("bold"), font.bold()},
                     {QStringLiteral("italic"), font.italic()}};
}

QJsonObject describe(QWidget& w, QWidget& window, QWidget& parent) {
  QJsonObject o;
  o[QStringLiteral("name")] = w.objectName();
  o[QStringLiteral("kind")] = QString::fromLatin1(kindOf(w));
  o[QStringLiteral("parent")] = &parent == &window ? QString() : parent.objectName();
  o[QStringLiteral("tag")] = qs(tagOf(w));
  const QPoint at = w.mapTo(&parent, QPoint(0, 0));
  o[QStringLiteral("left")] = toTwips(at.x());
  o[QStringLiteral("top")] = toTwips(at.y());
  o[QStringLiteral("width")] = toTwips(w.width());
  o[QStringLiteral("height")] = toTwips(w.height());
  o[QStringLiteral("visible")] = w.isVisibleTo(&window);
  o[QStringLiteral("enabled")] = w.isEnabled();
  // A font of the control's own (one that differs from the window's).
  if (const QFont font = w.font(); font != window.font()) o[QStringLiteral("font")] = describe(font);
  bool readOnly = false;
  QString text;
  if (auto* label = qobject_cast<Label*>(&w)) {
    text = qs(label->Caption());
  } else if (auto* box = qobject_cast<TextBox*>(&w)) {
    text = qs(box->Text());
    readOnly = box->Locked();
    o[QStringLiteral("multiLine")] = box->MultiLine();
    o[QStringLiteral("maxLength")] = box->MaxLength();
  } else if (auto* combo = qobject_cast<ComboBox*>(&w)) {
    text = qs(combo->Text());
    QJsonArray items;
    for (int i = 0; i < combo->count(); ++i) items.append(combo->itemText(i));
    o[QStringLiteral("items")] = items;
    o[QStringLiteral("listIndex")] = combo->ListIndex();
  } else if (auto* command = qobject_cast<CommandButton*>(&w)) {
    text = qs(command->Caption());
    o[QStringLiteral("graphical")] = !command->icon().isNull();
  } else if (auto* button = qobject_cast<QAbstractButton*>(&w)) {
    text = button->text();
    o[QStringLiteral("graphical")] = !button->icon().isNull();
  } else if (auto* frame = qobject_cast<Frame*>(&w)) {
    text = qs(frame->Caption());
  } else if (auto* list = qobject_cast<ListView*>(&w)) {
    QJsonArray columns;
    for (int c = 0; c < list->ColumnCount(); ++c)
      columns.append(QJsonObject{{QStringLiteral("header"), qs(list->ColumnHeader(c))},
                                 {QStringLiteral("width"), toTwips(list->columnWidth(c))}});
    o[QStringLiteral("columns")] = columns;
    QJsonArray rows;
    for (int r = 0; r < list->RowCount(); ++r) {
      QJsonArray cells;
      for (int c = 0; c < std::max(1, list->ColumnCount()); ++c) cells.append(qs(list->RowText(r, c)));
      rows.append(cells);
    }
    o[QStringLiteral("rows")] = rows;
    o[QStringLiteral("selectedRow")] = list->SelectedRow();
  } else if (auto* bar = qobject_cast<StatusBar*>(&w)) {
    QJsonArray panels;
    for (int i = 1; i <= bar->Panels().Count(); ++i) {
      StatusPanel& p = bar->Panels().Item(i);
      panels.append(QJsonObject{{QStringLiteral("key"), qs(p.Key())},
                                {QStringLiteral("text"), qs(p.Text())},
                                {QStringLiteral("style"), p.Style()},
                                {QStringLiteral("autosize"), p.AutoSize()},
                                {QStringLiteral("minwidth"), p.MinWidth()}});
    }
    o[QStringLiteral("panels")] = panels;
  } else if (auto* line = qobject_cast<QLineEdit*>(&w)) {
    text = line->text();
    readOnly = line->isReadOnly();
  } else if (auto* plain = qobject_cast<QPlainTextEdit*>(&w)) {
    text = plain->toPlainText();
    readOnly = plain->isReadOnly();
  }
  o[QStringLiteral("text")] = text;
  o[QStringLiteral("readOnly")] = readOnly;
  return o;
}

// Walks the widgets depth first, so a container is listed before its controls. A named widget
// becomes the parent of what lies in it, unless it is a leaf. A nameless one is passed through
// with the parent unchanged, so layout helpers leave no gap in the dump.
void collect(QWidget& container, QWidget& window, QWidget& parent, QJsonArray& out) {
  for (QObject* child : container.children()) {
    auto* w = qobject_cast<QWidget*>(child);
    // Dialogs owned by this window are its children in Qt's object tree, but they are windows of
    // their own and not part of its content.
    if (!w || w->isWindow()) continue;
    if (isControlName(w->objectName())) {
      out.append(describe(*w, window, parent));
      if (!isLeaf(*w)) collect(*w, window, *w, out);
    } else {
      collect(*w, window, parent, out);
    }
  }
}

std::string quoted(const std::string& text) {
  return "\"" + com::text::terminalSafe(text) + "\"";
}

std::string buttonText(const QAbstractButton& button) {
  if (const auto* command = qobject_cast<const CommandButton*>(&button)) return command->Caption();
  return button.text().remove(u'&').toStdString();
}

// What the operator does in a step, in words: "clicks cmdOK "OK"".
std::string actionOf(const ScriptStep& step, const QWidget& window, const QWidget* control) {
  switch (step.kind) {
    case Kind::Pick:
      return "picks " + quoted(step.text) + " in " + step.control;
    case Kind::DblClick:
      return "double-clicks " + quoted(step.text) + " in " + step.control;
    case Kind::Type:
      return "types " + quoted(step.text) + " into " + step.control;
    case Kind::Paste:
      return "pastes " + quoted(step.text) + " into " + step.control;
    case Kind::Click: {
      const auto* button = qobject_cast<const QAbstractButton*>(control);
      const std::string text = button ? buttonText(*button) : std::string();
      return "clicks " + step.control + (text.empty() ? "" : " " + quoted(text));
    }
    case Kind::Shot:
      return "saves a picture of window " + quoted(windowCaption(window)) + " as " + step.text + ".png";
    case Kind::Dump:
      return "saves the controls of window " + quoted(windowCaption(window)) + " as " + step.text + ".json";
    case Kind::Expect:
      return "reads " + quoted(step.text);
  }
  return kindName(step.kind);
}

// Sends one character as its key, with its text, as a keyboard does.
void typeCharacter(QWidget& editor, const QString& character) {
  if (character == QStringLiteral("\n")) {
    // The Return key carries a carriage return as its text, not the line feed that the script
    // holds.
    input::keyClick(&editor, Qt::Key_Return, QStringLiteral("\r"));
    return;
  }
  Qt::Key key = Qt::Key_unknown;
  if (character.size() == 1) {
    // Qt's key codes for letters, digits and the blank equal the upper case character codes, so
    // "a" is sent as Key_A with the text "a". Other characters go as an unknown key and are
    // carried by their text alone.
    const char16_t c = character[0].toUpper().unicode();
    if ((c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u' ') key = static_cast<Qt::Key>(c);
  }
  input::keyClick(&editor, key, character);
}

}  // namespace

ScriptedOperator::ScriptedOperator(std::vector<ScriptStep> steps, Options options, QObject* parent)
    : QObject(parent), m_steps(std::move(steps)), m_options(std::move(options)) {
  m_poke = new QTimer(this);
  m_poke->setSingleShot(true);
  // Even at zero the timer fires from the event loop, so a pass does not run inside the delivery
  // of the event that asked for it.
  m_poke->setInterval(0);
  connect(m_poke, &QTimer::timeout, this, &ScriptedOperator::work);
  m_deadline = new QTimer(this);
  m_deadline->setSingleShot(true);
  m_deadline->setTimerType(Qt::PreciseTimer);  // a coarse timer may fire up to 5% before the bound
  connect(m_deadline, &QTimer::timeout, this, &ScriptedOperator::deadlinePassed);
}

ScriptedOperator::~ScriptedOperator() {
  stop();
}

void ScriptedOperator::onFailure(FailureHandler handler) {
  m_onFailure = std::move(handler);
}

// Begins again at the first step, also when a run is going on; the filter is then in place
// already. m_actionWindows is left as it is, because actions of the earlier run may still be on
// the call stack and take their entries off when they return.
void ScriptedOperator::start() {
  if (!m_running) qApp->installEventFilter(this);
  // Windows already on the screen count as drawn; any other one once it paints.
  m_paintedWindows.clear();
  for (QWidget* top : QApplication::topLevelWidgets())
    if (top->isVisible() && top->windowHandle() && top->windowHandle()->isExposed())
      m_paintedWindows.insert(top);
  m_running = true;
  m_failed = false;
  m_failurePending = false;
  m_failure.clear();
  m_next = 0;
  m_deadline->start(m_options.timeoutMs);
  schedule();
}

void ScriptedOperator::stop() {
  // qApp is null once the application object is gone, and this also runs from the destructor.
  if (m_running && qApp) qApp->removeEventFilter(this);
  m_running = false;
  m_poke->stop();
  m_deadline->stop();
}

// Only takes notes and schedules passes. The result is false for each event, so the application
// gets them all as if nobody watched.
bool ScriptedOperator::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    // The insert succeeds only for a window not yet noted, so later repaints of the same window do
    // not schedule passes.
    case QEvent::Paint:
      // A window is there for the operator once it is drawn: the first paint of any of its widgets.
      if (watched->isWidgetType() && m_paintedWindows.insert(static_cast<QWidget*>(watched)->window()).second)
        schedule();
      break;
    case QEvent::Show:
      // A window shown again has to be drawn again before it counts. This also drops an old entry
      // when a new window happens to get the address of a deleted one.
      if (watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow())
        m_paintedWindows.erase(static_cast<QWidget*>(watched));
      if (m_running && watched->isWidgetType()) schedule();
      break;
    case QEvent::Hide:
    case QEvent::WindowActivate:
    case QEvent::EnabledChange:
      // These changes can end a wait: another window comes to the front, or the control a step
      // needs becomes enabled.
      if (m_running && watched->isWidgetType()) schedule();
      break;
    default:
      break;
  }
  return false;
}

void ScriptedOperator::schedule() {
  // A burst of events leads to one pass, as the timer is left alone while it is active.
  if (m_running && !m_poke->isActive()) m_poke->start();
}

// Gives the next step the full time bound, counted from now and not from the start of the script.
// After the last step no bound runs, since nothing is waited for.
void ScriptedOperator::advance() {
  ++m_next;
  if (m_next < m_steps.size()) {
    m_deadline->start(m_options.timeoutMs);
  } else {
    m_deadline->stop();
  }
  schedule();
}

void ScriptedOperator::fail(const std::string& reason) {
  // The first failure stands; those that follow, often only its results, are dropped.
  if (m_failed) return;
  m_failed = true;
  m_failure = reason;
  m_deadline->stop();
  // While a step's action runs, so does the handler it set off (a click's, say, with a message box
  // of its own): the failure is reported once that handler has returned.
  if (!m_actionWindows.empty()) {
    // The pass scheduled here can run in the event loop of a modal window the action opened, and
    // hides that window. work hands m_failure to the handler once the outermost action has
    // returned.
    m_failurePending = true;
    schedule();
    return;
  }
  if (m_onFailure) m_onFailure(reason);
}

void ScriptedOperator::closeWindowsOfActions(QWidget* window) {
  // A modal window that an action opened and that nothing will close now: hidden, which ends its
  // modal show, so that the handler waiting for it goes on and returns.
  if (!window || m_actionWindows.empty() || m_actionWindows.back() == window) return;
  // Takes one window for each call. The hiding raises a Hide event, which schedules the next pass,
  // so nested modal windows go one after the other.
  window->hide();
}

void ScriptedOperator::work() {
  if (!m_running || m_working) return;
  QWidget* window = nullptr;
  QWidget* control = nullptr;
  const ScriptStep* step = nullptr;
  {
    m_working = true;
    struct Done {
      bool& flag;
      ~Done() { flag = false; }
    } done{m_working};

    window = activeWindow();
    if (window && !m_paintedWindows.contains(window)) return;  // not drawn yet: as a person, waits to see it
    if (auto* box = qobject_cast<QMessageBox*>(window)) {
      // Shot and dump steps right before the expect step that answers the box are taken of the
      // box while it shows; others wait for the window after it.
      std::size_t expect = m_next;
      while (expect < m_steps.size() &&
             (m_steps[expect].kind == Kind::Shot || m_steps[expect].kind == Kind::Dump))
        ++expect;
      const bool ofTheBox = expect < m_steps.size() && m_steps[expect].kind == Kind::Expect;
      while (ofTheBox && !m_failed && m_next < expect) {
        const ScriptStep current = m_steps[m_next];
        advance();
        narrate(actionOf(current, *box, nullptr));
        if (current.kind == Kind::Shot)
          shot(current, *box);
        else
          dump(current, *box);
      }
      answer(*box);
      schedule();
      return;
    }
    if (m_failed) {
      if (m_failurePending) closeWindowsOfActions(QApplication::activeModalWidget());
      return;
    }
    if (m_next >= m_steps.size()) {
      checkEnd();
      return;
    }
    step = &m_steps[m_next];
    if (step->kind == Kind::Expect || !window) return;  // waits for a message box, or for a window
    if (!step->control.empty()) {
      control = window->findChild<QWidget*>(qs(step->control));
      if (!control || !control->isVisible() || !control->isEnabled()) return;
    }
  }
  const ScriptStep current = *step;  // the steps may be restarted while this one runs
  advance();
  narrate(actionOf(current, *window, control));
  m_actionWindows.emplace_back(window);
  perform(current, *window, control);
  m_actionWindows.pop_back();
  if (m_failurePending && m_actionWindows.empty()) {
    m_failurePending = false;
    if (m_onFailure) m_onFailure(m_failure);
    return;
  }
  schedule();
}

void ScriptedOperator::answer(QMessageBox& box) {
  const std::string text = messageText(box);
  *m_options.output << "message: " << com::text::terminalSafe(windowCaption(box)) << ": "
                    << com::text::terminalSafe(text) << std::endl;
  // Narrated, the text as the box shows it: one line a line.
  if (m_options.narration) {
    narrate("sees a message box " + quoted(windowCaption(box)) + ":");
    std::string flat = text;
    for (std::size_t at; (at = flat.find("\r\n")) != std::string::npos;) flat.replace(at, 2, "\n");
    for (const std::string& line : com::text::split(flat, '\n')) narrate("    " + line);
  }
  std::string unmet;
  if (!m_failed && m_next < m_steps.size() && m_steps[m_next].kind == Kind::Expect) {
    const ScriptStep& expect = m_steps[m_next];
    std::string flat = text;
    for (std::size_t at; (at = flat.find("\r\n")) != std::string::npos;) flat.replace(at, 2, "\n");
    if (text.find(expect.text) != std::string::npos || flat.find(expect.text) != std::string::npos) {
      const QAbstractButton* button = answerButton(box);
      narrate(actionOf(expect, box, nullptr) + (button ? " and presses " + buttonText(*button) : ""));
      advance();
    } else {
      unmet = expect.describe() + ": the message box reads \"" + com::text::terminalSafe(text) + "\"";
    }
  }
  if (QAbstractButton* button = answerButton(box)) {
    input::mouseClick(button, Qt::LeftButton, button->rect().center());
  } else {
    box.done(0);
  }
  if (!unmet.empty()) fail(unmet);
}

void ScriptedOperator::narrate(const std::string& action) const {
  // The script's words and the windows' texts in it are shown as terminalSafe shows them.
  if (m_options.narration)
    *m_options.narration << "operator: " << com::text::terminalSafe(action) << std::endl;
}

void ScriptedOperator::deadlinePassed() {
  if (!m_running || m_failed || m_next >= m_steps.size()) return;
  const ScriptStep& step = m_steps[m_next];
  const std::string bound = " within " + std::to_string(m_options.timeoutMs) + " ms";
  QWidget* window = activeWindow();
  if (window && !m_paintedWindows.contains(window)) {
    fail(step.describe() + ": window \"" + windowCaption(*window) + "\" was shown but never drawn" + bound);
    return;
  }
  if (step.kind == Kind::Expect) {
    fail(step.describe() + ": no message box appeared" + bound);
    return;
  }
  if (step.control.empty() || !window) {
    fail(step.describe() + ": no window was showing" + bound);
    return;
  }
  QWidget* control = window->findChild<QWidget*>(qs(step.control));
  const std::string where = " on window \"" + windowCaption(*window) + "\"";
  if (!control) {
    fail(step.describe() + ": no window holding control " + step.control + " was showing" + bound +
         " (the active window is \"" + windowCaption(*window) + "\")");
  } else if (!control->isVisible()) {
    fail(step.describe() + ": control " + step.control + where + " stayed hidden" + bound);
  } else {
    fail(step.describe() + ": control " + step.control + where + " stayed disabled" + bound);
  }
}

void ScriptedOperator::checkEnd() {
  QWidget* top = QApplication::activeModalWidget();
  if (!top || !top->isVisible() || qobject_cast<QMessageBox*>(top)) return;
  // A window whose action is still running may yet be closed by that action's handler.
  if (!m_actionWindows.empty() && m_actionWindows.back() == top) return;
  fail("the script ended while window \"" + windowCaption(*top) + "\" (" + top->objectName().toStdString() +
       ") is still open");
}

void ScriptedOperator::perform(const ScriptStep& step, QWidget& window, QWidget* control) {
  switch (step.kind) {
    case Kind::Type:
      type(step, *control, false);
      break;
    case Kind::Paste:
      type(step, *control, true);
      break;
    case Kind::Pick:
      pick(step, *control, false);
      break;
    case Kind::DblClick:
      pick(step, *control, true);
      break;
    case Kind::Click:
      // Tested here and not while waiting, because a control of the wrong kind will not change
      // with time.
      if (!qobject_cast<QAbstractButton*>(control)) {
        fail(step.describe() + ": " + step.control + " is a " + kindOf(*control) + ", not a button");
        return;
      }
      input::mouseClick(control, Qt::LeftButton, control->rect().center());
      break;
    case Kind::Shot:
      shot(step, window);
      break;
    case Kind::Dump:
      dump(step, window);
      break;
    // Does not come up from work, which leaves these steps to answer.
    case Kind::Expect:
      break;
  }
}

void ScriptedOperator::type(const ScriptStep& step, QWidget& control, bool paste) {
  QWidget* editor = nullptr;
  if (auto* box = qobject_cast<TextBox*>(&control)) {
    editor = box->editor();
  } else if (qobject_cast<QLineEdit*>(&control) || qobject_cast<QPlainTextEdit*>(&control)) {
    editor = &control;
  } else {
    fail(step.describe() + ": " + step.control + " is a " + kindOf(control) + ", not a text box");
    return;
  }
  // A key can set off a handler that closes the form and deletes the editor, so the pointer is
  // tested again before the later keys.
  QPointer<QWidget> target(editor);
  target->setFocus(Qt::MouseFocusReason);
  input::keyClick(target, Qt::Key_A, QStringLiteral("a"),
                  Qt::ControlModifier);  // everything selected is replaced
  if (paste) {
    QGuiApplication::clipboard()->setText(qs(step.text));
    if (target) input::keyClick(target, Qt::Key_V, QStringLiteral("v"), Qt::ControlModifier);
    return;
  }
  // Needed for an empty text: no character follows then to replace the selection, and the old
  // content would stay.
  if (target) input::keyClick(target, Qt::Key_Delete, QString());
  const QString text = qs(step.text);
  for (int i = 0; i < text.size() && target; ++i) {
    // A character outside the basic plane takes two UTF-16 units and is sent as one key. For a
    // pair at 3 and 4, n is 2, i becomes 4 below, and the loop goes on at 5.
    int n = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
    typeCharacter(*target, text.mid(i, n));
    i += n - 1;
  }
}

void ScriptedOperator::pick(const ScriptStep& step, QWidget& control, bool twice) {
  const QString wanted = qs(step.text);
  if (auto* combo = qobject_cast<QComboBox*>(&control); combo && !twice) {
    int index = -1;
    QStringList entries;
    for (int i = 0; i < combo->count(); ++i) {
      entries << combo->itemText(i);
      if (index < 0 && combo->itemText(i) == wanted) index = i;
    }
    if (index < 0) {
      fail(step.describe() + ": " + step.control + " has no entry \"" + step.text +
           "\" (entries: " + entries.join(QStringLiteral(", ")).toStdString() + ")");
      return;
    }
    // As with the mouse: open the list, point at the entry, take it.
    combo->setFocus(Qt::MouseFocusReason);
    combo->showPopup();
    QAbstractItemView* view = combo->view();
    view->setCurrentIndex(combo->model()->index(index, combo->modelColumn()));
    QPointer<QAbstractItemView> guard(view);
    input::keyClick(view, Qt::Key_Return, QStringLiteral("\r"));
    if (guard && view->isVisible()) combo->hidePopup();
    return;
  }
  auto* list = qobject_cast<ListView*>(&control);
  if (!list) {
    fail(step.describe() + ": " + step.control + " is a " + kindOf(control) +
         (twice ? ", not a list" : ", not a list or a drop-down list"));
    return;
  }
  int row = -1;
  for (int r = 0; r < list->RowCount() && row < 0; ++r)
    if (list->RowText(r) == step.text) row = r;
  if (row < 0) {
    fail(step.describe() + ": " + step.control + " has no row \"" + step.text + "\"");
    return;
  }
  const QModelIndex cell = list->RowIndex(row);
  list->scrollTo(cell);
  list->setFocus(Qt::MouseFocusReason);
  const QPoint at = list->visualRect(cell).center();
  QPointer<QWidget> viewport(list->viewport());
  input::mouseClick(viewport, Qt::LeftButton, at);
  if (!twice) return;
  if (viewport) input::mouseDoubleClick(viewport, Qt::LeftButton, at);
  if (viewport) input::mouseRelease(viewport, Qt::LeftButton, at);
}

std::filesystem::path ScriptedOperator::outputFile(const std::string& name, const char* extension) const {
  std::error_code error;
  // An error is not looked at here. A folder that could not be made shows up as a failed write in
  // shot or dump, which fail the step.
  std::filesystem::create_directories(m_options.shotsDir, error);
  return m_options.shotsDir / (name + extension);
}

void ScriptedOperator::shot(const ScriptStep& step, QWidget& window) {
  const std::filesystem::path file = outputFile(step.text, ".png");
  // The window draws itself into the picture, so other windows lying over it do not show.
  if (!window.grab().save(QString::fromStdString(file.string()), "PNG"))
    fail(step.describe() + ": cannot write " + file.string());
}

void ScriptedOperator::dump(const ScriptStep& step, QWidget& window) {
  QJsonObject root;
  root[QStringLiteral("window")] = window.objectName();
  root[QStringLiteral("caption")] = qs(windowCaption(window));
  root[QStringLiteral("width")] = toTwips(window.width());
  root[QStringLiteral("height")] = toTwips(window.height());
  root[QStringLiteral("font")] = describe(window.font());
  QJsonArray controls;
  collect(window, window, window, controls);
  root[QStringLiteral("controls")] = controls;

  const std::filesystem::path file = outputFile(step.text, ".json");
  QSaveFile out(QString::fromStdString(file.string()));
  if (!out.open(QIODevice::WriteOnly) || out.write(QJsonDocument(root).toJson(QJsonDocument::Indented)) < 0 ||
      !out.commit())
    fail(step.describe() + ": cannot write " + file.string() + ": " + out.errorString().toStdString());
}

}  // namespace toolkit
