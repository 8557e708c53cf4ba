#include "SyntheticInput.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QPointingDevice>
#include <QWidget>

#include <utility>

QT_BEGIN_NAMESPACE
// QEvent lets this class alone (of those outside Qt) mark an event as coming from the window system.
class QSpontaneKeyEvent {
 public:
  static void setSpontaneous(QEvent* event) { event->setSpontaneous(); }
};
// Offers a key press to the shortcuts first; true when one took it (exported by Qt GUI).
Q_GUI_EXPORT bool qt_sendShortcutOverrideEvent(QObject* o, ulong timestamp, int k, Qt::KeyboardModifiers mods,
                                               const QString& text, bool autorep, ushort count);
QT_END_NAMESPACE

namespace toolkit::input {

namespace {

// The buttons held down and the time of the last mouse event. A release moves the clock on by
// more than a double-click interval, so that two separate clicks never make a double click.
Qt::MouseButtons heldButtons;
ulong mouseClock = 0;
constexpr ulong DoubleClickIntervalMs = 500;

void sendKey(QWidget* widget, bool press, int key, Qt::KeyboardModifiers modifiers, const QString& text) {
  QKeyEvent event(press ? QEvent::KeyPress : QEvent::KeyRelease, key, modifiers, text, false);
  QSpontaneKeyEvent::setSpontaneous(&event);
  if (press && qt_sendShortcutOverrideEvent(widget, event.timestamp(), key, modifiers, text, false, 1))
    return;
  if (!QApplication::instance()->notify(widget, &event))
    qWarning("Keyboard event not accepted by receiving widget");
}

// The modifier keys in the order they go down; they come up in the opposite order.
constexpr std::pair<Qt::KeyboardModifier, Qt::Key> ModifierKeys[] = {{Qt::ShiftModifier, Qt::Key_Shift},
                                                                     {Qt::ControlModifier, Qt::Key_Control},
                                                                     {Qt::AltModifier, Qt::Key_Alt},
                                                                     {Qt::MetaModifier, Qt::Key_Meta}};

void sendMouse(QWidget* widget, QEvent::Type type, Qt::MouseButton button, QPoint pos) {
  mouseClock += 1;
  heldButtons.setFlag(button, type != QEvent::MouseButtonRelease);
  QMouseEvent event(type, pos, widget->mapToGlobal(pos), button, heldButtons, Qt::NoModifier,
                    QPointingDevice::primaryPointingDevice());
  event.setTimestamp(mouseClock);
  if (type == QEvent::MouseButtonRelease) mouseClock += DoubleClickIntervalMs;
  QSpontaneKeyEvent::setSpontaneous(&event);
  if (!QApplication::instance()->notify(widget, &event)) {
    const char* action = type == QEvent::MouseButtonPress     ? "MousePress"
                         : type == QEvent::MouseButtonRelease ? "MouseRelease"
                                                              : "MouseDClick";
    qWarning("Mouse event \"%s\" not accepted by receiving widget", action);
  }
}

}  // namespace

void keyClick(QWidget* widget, Qt::Key key, const QString& text, Qt::KeyboardModifiers modifiers) {
  QPointer<QWidget> alive(widget);
  Qt::KeyboardModifiers down;
  for (const auto& [modifier, modifierKey] : ModifierKeys) {
    if (!(modifiers & modifier)) continue;
    sendKey(widget, true, modifierKey, down, QString());
    down |= modifier;
  }
  sendKey(widget, true, key, modifiers, text);
  // A key press may close the window the widget is in (Return on a dialog, say).
  if (!alive) return;
  sendKey(widget, false, key, modifiers, text);
  for (auto at = std::rbegin(ModifierKeys); at != std::rend(ModifierKeys); ++at) {
    if (!(modifiers & at->first)) continue;
    sendKey(widget, false, at->second, down, QString());
    down &= ~at->first;
  }
}

void mouseClick(QWidget* widget, Qt::MouseButton button, QPoint pos) {
  QPointer<QWidget> alive(widget);
  sendMouse(widget, QEvent::MouseButtonPress, button, pos);
  if (alive) sendMouse(widget, QEvent::MouseButtonRelease, button, pos);
}

void mouseDoubleClick(QWidget* widget, Qt::MouseButton button, QPoint pos) {
  sendMouse(widget, QEvent::MouseButtonDblClick, button, pos);
}

void mouseRelease(QWidget* widget, Qt::MouseButton button, QPoint pos) {
  sendMouse(widget, QEvent::MouseButtonRelease, button, pos);
}

}  // namespace toolkit::input
