#include "toolkit/MsgBox.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <utility>
#include <vector>

#include "toolkit/Control.h"
#include "toolkit/Fonts.h"

namespace toolkit {

namespace {

QMessageBox::Icon iconOf(int style) {
  switch (style & 0x70) {
    case MsgBox::Critical:
      return QMessageBox::Critical;
    case MsgBox::Question:
      return QMessageBox::Question;
    case MsgBox::Exclamation:
      return QMessageBox::Warning;
    case MsgBox::Information:
      return QMessageBox::Information;
    default:
      return QMessageBox::NoIcon;
  }
}

// The buttons of a style, in order, with the answer each gives.
std::vector<std::pair<QMessageBox::StandardButton, int>> buttonsOf(int style) {
  using B = QMessageBox;
  switch (style & 0x7) {
    case MsgBox::OkCancel:
      return {{B::Ok, MsgBox::Ok}, {B::Cancel, MsgBox::Cancel}};
    case MsgBox::AbortRetryIgnore:
      return {{B::Abort, MsgBox::Abort}, {B::Retry, MsgBox::Retry}, {B::Ignore, MsgBox::Ignore}};
    case MsgBox::YesNoCancel:
      return {{B::Yes, MsgBox::Yes}, {B::No, MsgBox::No}, {B::Cancel, MsgBox::Cancel}};
    case MsgBox::YesNo:
      return {{B::Yes, MsgBox::Yes}, {B::No, MsgBox::No}};
    case MsgBox::RetryCancel:
      return {{B::Retry, MsgBox::Retry}, {B::Cancel, MsgBox::Cancel}};
    default:
      return {{B::Ok, MsgBox::Ok}};
  }
}

}  // namespace

int msgBox(const std::string& text, int style, const std::string& caption) {
  ensureApplicationFonts();
  QWidget* owner = QApplication::activeModalWidget();
  if (!owner) owner = QApplication::activeWindow();
  QMessageBox box(owner);
  setWindowCaption(box, caption);
  box.setTextFormat(Qt::PlainText);
  QString shown = QString::fromStdString(text);
  shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
  box.setText(shown);
  box.setProperty(MessageTextProperty, QString::fromStdString(text));
  box.setIcon(iconOf(style));

  const auto buttons = buttonsOf(style);
  std::vector<std::pair<QAbstractButton*, int>> answers;
  for (const auto& [standard, answer] : buttons) answers.emplace_back(box.addButton(standard), answer);
  box.setDefaultButton(static_cast<QPushButton*>(answers.front().first));
  QAbstractButton* escape = answers.size() == 1 ? answers.front().first : nullptr;
  for (const auto& [button, answer] : answers)
    if (answer == MsgBox::Cancel || (answer == MsgBox::No && !escape)) escape = button;
  if (escape) box.setEscapeButton(escape);

  box.exec();
  QAbstractButton* pressed = box.clickedButton();
  for (const auto& [button, answer] : answers)
    if (button == pressed) return answer;
  // Closed without a button: the answer of the escape button, else of the default one.
  for (const auto& [button, answer] : answers)
    if (button == escape) return answer;
  return answers.front().second;
}

}  // namespace toolkit
