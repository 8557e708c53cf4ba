#include "FloorInput.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>

namespace bench {

void key(QWidget* widget, int code, const QString& text, Qt::KeyboardModifiers modifiers) {
  QPointer<QWidget> alive(widget);
  QKeyEvent press(QEvent::KeyPress, code, modifiers, text);
  QApplication::sendEvent(widget, &press);
  if (!alive) return;
  QKeyEvent release(QEvent::KeyRelease, code, modifiers, text);
  QApplication::sendEvent(widget, &release);
}

void click(QWidget* widget) {
  QPointer<QWidget> alive(widget);
  const QPoint at = widget->rect().center();
  QMouseEvent press(QEvent::MouseButtonPress, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(widget, &press);
  if (!alive) return;
  QMouseEvent release(QEvent::MouseButtonRelease, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QApplication::sendEvent(widget, &release);
}

void pick(QComboBox& combo, int entry) {
  combo.setFocus(Qt::MouseFocusReason);
  combo.showPopup();
  combo.view()->setCurrentIndex(combo.model()->index(entry, combo.modelColumn()));
  key(combo.view(), Qt::Key_Return, QStringLiteral("\r"));
  if (combo.view()->isVisible()) combo.hidePopup();
}

void type(QWidget* control, const QString& text) {
  control->setFocus(Qt::MouseFocusReason);
  key(control, Qt::Key_A, QStringLiteral("a"), Qt::ControlModifier);
  key(control, Qt::Key_Delete, QString());
  for (const QChar ch : text) {
    const char16_t c = ch.toUpper().unicode();
    const bool named = (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u' ';
    key(control, named ? int(c) : int(Qt::Key_unknown), QString(ch));
  }
}

}  // namespace bench
