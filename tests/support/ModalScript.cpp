#include "ModalScript.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include "toolkit/Controls.h"
#include "toolkit/MsgBox.h"

namespace test_support {

namespace {

// Zero timers an action may take before its window must be there: the window opens within the
// first few events of its modal loop.
constexpr int kTries = 500;

}  // namespace

ModalScript::ModalScript() : m_context(std::make_unique<QObject>()) {}

ModalScript::~ModalScript() {
  EXPECT_EQ(m_pending, 0) << "a window the test expected never opened";
}

void ModalScript::post(std::function<bool()> attempt, int triesLeft) {
  QTimer::singleShot(0, m_context.get(), [this, attempt = std::move(attempt), triesLeft]() mutable {
    if (attempt()) {
      --m_pending;
      return;
    }
    if (triesLeft > 0) {
      post(std::move(attempt), triesLeft - 1);
      return;
    }
    // Give up without leaving a modal loop running, so the test ends and reports.
    --m_pending;
    ADD_FAILURE() << "the expected modal window did not open";
    if (QWidget* modal = QApplication::activeModalWidget()) modal->hide();
  });
}

void ModalScript::onWindow(const std::string& windowName, std::function<void(QWidget&)> action) {
  ++m_pending;
  const QString name = QString::fromStdString(windowName);
  post(
      [name, action = std::move(action)] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || modal->objectName() != name || !modal->isActiveWindow()) return false;
        const QPointer<QWidget> window(modal);
        action(*modal);
        // Every action ends by closing its window; one that stopped early (a failed assertion)
        // must not leave the test waiting in the modal loop.
        if (window && window->isVisible()) {
          ADD_FAILURE() << name.toStdString() << " was left open";
          window->hide();
        }
        return true;
      },
      kTries);
}

void ModalScript::answerMessage(SeenMessage& seen) {
  ++m_pending;
  post(
      [&seen] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible()) return false;
        seen.caption = box->windowTitle().toStdString();
        seen.text = box->property(toolkit::MessageTextProperty).toString().toStdString();
        seen.icon = box->icon();
        for (QWidget* window : QApplication::topLevelWidgets())
          if (window != box && window->isVisible())
            seen.otherWindows.push_back(window->objectName().toStdString());
        const auto buttons = box->buttons();
        seen.buttons = static_cast<int>(buttons.size());
        QTest::mouseClick(buttons.front(), Qt::LeftButton);
        return true;
      },
      kTries);
}

QWidget& control(QWidget& window, const std::string& name) {
  auto* found = window.findChild<QWidget*>(QString::fromStdString(name));
  if (!found) throw std::runtime_error("no control " + name + " on " + window.objectName().toStdString());
  return *found;
}

void click(QWidget& window, const std::string& buttonName) {
  QTest::mouseClick(&control(window, buttonName), Qt::LeftButton);
}

namespace {

QPoint rowCentre(toolkit::ListView& list, int row) {
  if (row < 0 || row >= list.RowCount()) throw std::runtime_error("no row " + std::to_string(row));
  const QModelIndex cell = list.RowIndex(row);
  list.scrollTo(cell);
  return list.visualRect(cell).center();
}

}  // namespace

void clickRow(toolkit::ListView& list, int row) {
  QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, rowCentre(list, row));
}

void doubleClickRow(toolkit::ListView& list, int row) {
  QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, rowCentre(list, row));
}

void doubleClickBesideRows(toolkit::ListView& list) {
  const QRect area = list.viewport()->rect();
  QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, QPoint(area.center().x(), area.bottom() - 2));
}

}  // namespace test_support
