// Message boxes: icon and buttons from the style bits, plain text with CR LF, the answer returned.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "toolkit/MsgBox.h"

namespace toolkit {
namespace {

// One call of msgBox: the style passed, what the box must then show, the button pressed and the
// number that must come back.
struct StyleCase {
  int style;
  QMessageBox::Icon icon;
  QMessageBox::StandardButtons buttons;
  QMessageBox::StandardButton press;  // NoButton: press Esc
  int answer;
};

TEST(MsgBox, StyleGivesIconButtonsAndAnswer) {
  using B = QMessageBox;
  const std::vector<StyleCase> cases = {
      {MsgBox::OkOnly, B::NoIcon, B::Ok, B::Ok, MsgBox::Ok},
      {MsgBox::Information, B::Information, B::Ok, B::Ok, MsgBox::Ok},
      {MsgBox::Information, B::Information, B::Ok, B::NoButton, MsgBox::Ok},
      {MsgBox::Critical + MsgBox::OkCancel, B::Critical, B::Ok | B::Cancel, B::Cancel, MsgBox::Cancel},
      {MsgBox::Critical + MsgBox::OkCancel, B::Critical, B::Ok | B::Cancel, B::NoButton, MsgBox::Cancel},
      {MsgBox::Question + MsgBox::YesNo, B::Question, B::Yes | B::No, B::Yes, MsgBox::Yes},
      {MsgBox::Question + MsgBox::YesNo, B::Question, B::Yes | B::No, B::NoButton, MsgBox::No},
      {MsgBox::Exclamation + MsgBox::YesNoCancel, B::Warning, B::Yes | B::No | B::Cancel, B::No, MsgBox::No},
      {MsgBox::RetryCancel, B::NoIcon, B::Retry | B::Cancel, B::Retry, MsgBox::Retry},
      {MsgBox::AbortRetryIgnore, B::NoIcon, B::Abort | B::Retry | B::Ignore, B::Ignore, MsgBox::Ignore},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("style " + std::to_string(c.style) + " pressing " + std::to_string(c.press));
    QMessageBox::Icon icon{};
    QMessageBox::StandardButtons buttons{};
    QString text;
    QString title;
    Qt::TextFormat format{};
    // msgBox blocks until it is answered, so the timer is set first and acts inside the box's own
    // loop. It copies what the checks need into locals, because the box is over when they run.
    QTimer::singleShot(0, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      // A failed ASSERT leaves only this lambda, not the whole test.
      ASSERT_NE(box, nullptr);
      icon = box->icon();
      buttons = box->standardButtons();
      text = box->text();
      title = box->windowTitle();
      format = box->textFormat();
      // Esc has to answer with the button that declines: Cancel beside Ok, No beside Yes, and Ok
      // where it is the only one.
      if (c.press == B::NoButton) {
        QTest::keyClick(box, Qt::Key_Escape);
      } else {
        QTest::mouseClick(box->button(c.press), Qt::LeftButton);
      }
    });
    const int answer = msgBox("<b>Line one</b>\r\n第二行", c.style, "系统讯息");
    EXPECT_EQ(answer, c.answer);
    EXPECT_EQ(icon, c.icon);
    EXPECT_EQ(buttons, c.buttons);
    // The CR LF passed in is a lone LF in the box, and the tags stay as plain characters.
    EXPECT_EQ(text, QStringLiteral("<b>Line one</b>\n第二行"));
    EXPECT_EQ(format, Qt::PlainText) << "the text is shown as it is, never as markup";
    EXPECT_EQ(title, QStringLiteral("系统讯息"));
  }
}

TEST(MsgBox, KeepsTheTextAsGivenForItsReaders) {
  QString kept;
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    // The box's own text has LF for CR LF, so the text as passed is read from the property, CR LF
    // and all.
    kept = box->property(MessageTextProperty).toString();
    box->defaultButton()->click();
  });
  msgBox("a\r\nb", MsgBox::Information, "t");
  EXPECT_EQ(kept, QStringLiteral("a\r\nb"));
}

}  // namespace
}  // namespace toolkit
