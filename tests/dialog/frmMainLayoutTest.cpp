// How the dialog's controls look and behave beyond their names and places: colours, alignment,
// fonts, the list-only reason list, the comment box, the pictures, and a window that only its own
// buttons close.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QPlainTextEdit>
#include <QScreen>
#include <QSet>
#include <QSignalSpy>
#include <QTest>

#include <cstdlib>

#include "DialogSite.h"
#include "dialog/ButtonPictures.h"
#include "toolkit/Controls.h"

namespace dialog_test {
namespace {

using Layout = DialogSite;

QColor background(const toolkit::TextBox& box) {
  return box.editor()->palette().color(QPalette::Base);
}

TEST_F(Layout, LabelsAreRightAlignedAndSizedToTheirCaptionsTheReasonLabelInRed) {
  for (toolkit::Label* label : {dialog->lblReasonCode.get(), dialog->lblChinaDesc.get(),
                                dialog->lblEngDesc.get(), dialog->lblComments.get()}) {
    SCOPED_TRACE(label->objectName().toStdString());
    EXPECT_TRUE(label->alignment() & Qt::AlignRight);
    EXPECT_TRUE(label->AutoSize());
    // Its whole caption is drawn: the label is at least as wide as the text.
    EXPECT_GE(label->width(), QFontMetrics(label->font()).horizontalAdvance(label->text()));
  }
  EXPECT_EQ(dialog->lblReasonCode->palette().color(QPalette::WindowText), QColor(255, 0, 0));
  EXPECT_NE(dialog->lblChinaDesc->palette().color(QPalette::WindowText), QColor(255, 0, 0));
}

TEST_F(Layout, ReasonListOffersOnlyItsEntries) {
  EXPECT_FALSE(dialog->cboReasonCode->isEditable());
  EXPECT_EQ(dialog->cboReasonCode->ListIndex(), -1);
}

TEST_F(Layout, DescriptionBoxesAreReadOnlyOnLightGreyAndTheCommentBoxOnWhite) {
  for (toolkit::TextBox* box : {dialog->txtChinaDesc.get(), dialog->txtEngDesc.get()}) {
    SCOPED_TRACE(box->objectName().toStdString());
    EXPECT_TRUE(box->Locked());
    EXPECT_FALSE(box->MultiLine());
    const QColor grey = background(*box);
    EXPECT_EQ(grey.red(), 212);
    EXPECT_EQ(grey.green(), 208);
    EXPECT_EQ(grey.blue(), 200);
  }
  toolkit::TextBox& comments = *dialog->txtComments;
  EXPECT_FALSE(comments.Locked());
  EXPECT_TRUE(comments.MultiLine());
  EXPECT_EQ(comments.MaxLength(), 255);
  EXPECT_EQ(background(comments), QColor(Qt::white));
  // Already the window colour, so no palette of its own: the style keeps pictures of its scroll
  // bar by palette, and a palette made for each dialog filled the cache of a long-running host.
  EXPECT_FALSE(comments.testAttribute(Qt::WA_SetPalette));
  auto* editor = qobject_cast<QPlainTextEdit*>(comments.editor());
  ASSERT_NE(editor, nullptr);
  EXPECT_NE(editor->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
}

TEST_F(Layout, CommentsSetByCodeAreCutTo255Characters) {
  std::string text;
  for (int i = 0; i < 300; ++i) text += "说";
  dialog->txtComments->SetText(text);
  EXPECT_EQ(QString::fromStdString(dialog->txtComments->Text()).size(), 255);
}

TEST_F(Layout, ReasonButtonAsksForArialUnicodeAt14PointsAndFallsBackToAFontThatDrawsIt) {
  const QFont font = dialog->cmdReasonCode->font();
  ASSERT_FALSE(font.families().isEmpty());
  EXPECT_EQ(font.families().front(), "Arial Unicode MS");
  EXPECT_DOUBLE_EQ(font.pointSizeF(), 14.25);
  EXPECT_GT(font.families().size(), 1) << "no fallback family on this machine";
  EXPECT_TRUE(QFontMetrics(font).inFont(QChar(u'.')));
}

TEST_F(Layout, OkAndCancelShowSmallSixteenColourPicturesAboveTheirCaptions) {
  for (toolkit::CommandButton* button : {dialog->cmdOK.get(), dialog->cmdCancel.get()}) {
    SCOPED_TRACE(button->objectName().toStdString());
    EXPECT_EQ(button->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
    EXPECT_EQ(button->iconSize(), QSize(dialog::PictureWidth, dialog::PictureHeight));
    EXPECT_FALSE(button->icon().isNull());
  }
  QSet<QRgb> palette;
  for (const QColor& c : dialog::pictureColours()) palette.insert(c.rgb());
  for (const QPixmap& picture : {dialog::okPicture(), dialog::cancelPicture()}) {
    const QImage image = picture.toImage();
    ASSERT_EQ(image.size(), QSize(22, 20));
    int drawn = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) {
        const QRgb pixel = image.pixel(x, y);
        if (qAlpha(pixel) == 0) continue;
        ++drawn;
        EXPECT_EQ(qAlpha(pixel), 255) << x << "," << y;
        EXPECT_TRUE(palette.contains(qRgb(qRed(pixel), qGreen(pixel), qBlue(pixel)))) << x << "," << y;
      }
    EXPECT_GT(drawn, 20);
  }
  // Painted once: every dialog shows the same pixmaps, so a long-running host keeps no copies.
  EXPECT_EQ(dialog::okPicture().cacheKey(), dialog::okPicture().cacheKey());
  EXPECT_EQ(dialog::cancelPicture().cacheKey(), dialog::cancelPicture().cacheKey());
  EXPECT_NE(dialog::okPicture().cacheKey(), dialog::cancelPicture().cacheKey());
}

TEST_F(Layout, WindowIsFixedWithoutCloseButtonAndCentredOnTheScreen) {
  QWidget& window = *dialog->Window();
  EXPECT_FALSE(window.windowFlags() & Qt::WindowCloseButtonHint);
  EXPECT_FALSE(window.windowFlags() & Qt::WindowSystemMenuHint);
  EXPECT_FALSE(window.windowFlags() & Qt::WindowMinMaxButtonsHint);
  EXPECT_EQ(window.minimumSize(), window.maximumSize());
  EXPECT_EQ(window.size(), QSize(767, 368));  // 11505 x 5520 twips

  bool checked = false;
  QMetaObject::invokeMethod(
      &window,
      [&] {
        // The space left and right, and above and below, is the same, give or take the few pixels
        // of halving odd sizes and of the frame.
        const QRect frame = window.frameGeometry();
        const QRect screen = window.screen()->availableGeometry();
        EXPECT_LE(std::abs((frame.left() - screen.left()) - (screen.right() - frame.right())), 4);
        EXPECT_LE(std::abs((frame.top() - screen.top()) - (screen.bottom() - frame.bottom())), 4);
        checked = true;
        dialog->Hide();
      },
      Qt::QueuedConnection);
  dialog->ShowModal();
  EXPECT_TRUE(checked);
}

// Esc and the window manager's close request leave the dialog open; its Cancel button closes it.
TEST_F(Layout, OnlyItsOwnButtonsCloseTheShownDialog) {
  QWidget& window = *dialog->Window();
  bool stillOpen = false;
  QMetaObject::invokeMethod(
      &window,
      [&] {
        QTest::keyClick(&window, Qt::Key_Escape);
        QTest::keyClick(dialog->txtComments->editor(), Qt::Key_Escape);
        window.close();  // what the window manager's close asks for
        stillOpen = dialog->IsVisible();
        dialog->cmdCancel->click();
      },
      Qt::QueuedConnection);
  dialog->ShowModal();
  EXPECT_TRUE(stillOpen);
  EXPECT_FALSE(dialog->IsVisible());
}

TEST_F(Layout, NeitherOkNorCancelIsPressedByEnterElsewhere) {
  QSignalSpy ok(dialog->cmdOK.get(), &QAbstractButton::clicked);
  QSignalSpy cancel(dialog->cmdCancel.get(), &QAbstractButton::clicked);
  QWidget& window = *dialog->Window();
  QMetaObject::invokeMethod(
      &window,
      [&] {
        dialog->cboReasonCode->SetFocus();
        QTest::keyClick(dialog->cboReasonCode.get(), Qt::Key_Return);
        QTest::keyClick(&window, Qt::Key_Return);
        dialog->Hide();
      },
      Qt::QueuedConnection);
  dialog->ShowModal();
  EXPECT_EQ(ok.count(), 0);
  EXPECT_EQ(cancel.count(), 0);
}

}  // namespace
}  // namespace dialog_test
