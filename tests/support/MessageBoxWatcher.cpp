/*
 * An application-wide event filter records each QMessageBox as it is shown and queues a click to
 * answer it. The constructor installs the filter on qApp, so the QApplication must already exist.
 */
#include "MessageBoxWatcher.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QMetaObject>

#include "toolkit/MsgBox.h"

namespace test_support {

MessageBoxWatcher::MessageBoxWatcher() {
  qApp->installEventFilter(this);
}

MessageBoxWatcher::~MessageBoxWatcher() {
  qApp->removeEventFilter(this);
}

bool MessageBoxWatcher::eventFilter(QObject* watched, QEvent* event) {
  auto* box = qobject_cast<QMessageBox*>(watched);
  if (box && event->type() == QEvent::Show) {
    m_shown.push_back({box->windowTitle().toStdString(),
                       box->property(toolkit::MessageTextProperty).toString().toStdString(), box->icon(),
                       box->standardButtons()});
    // Answered from the box's own event loop, once it runs.
    QMetaObject::invokeMethod(
        box,
        [box] {
          QAbstractButton* ok = box->button(QMessageBox::Ok);
          // A box without OK, say Yes and No, gets the first button its list returns.
          if (!ok && !box->buttons().isEmpty()) ok = box->buttons().front();
          if (ok) ok->click();
        },
        Qt::QueuedConnection);
  }
  // False lets the Show event reach the box; true would swallow it.
  return false;
}

}  // namespace test_support
