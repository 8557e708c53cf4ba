// Captions and cell texts are shown as they are written, in every control that shows one: never
// as markup (a caption file's <img src="file://..."> would load a local file into the window), an
// "&" never an access key, a "[*]" never the place of the window's modified mark.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QImage>
#include <QLabel>
#include <QTest>
#include <QWindow>

#include "TempFolder.h"
#include "TestForms.h"

namespace toolkit::test {
namespace {

// A picture on disk that markup could pull into a window: far taller than a line of text.
class Picture {
 public:
  Picture() {
    QImage image(320, 240, QImage::Format_RGB32);
    image.fill(Qt::red);
    EXPECT_TRUE(image.save(QString::fromStdString(path().string()), "PNG"));
  }
  std::filesystem::path path() const { return m_tmp / "picture.png"; }

 private:
  test_support::TempFolder m_tmp;
};

// Width and height of the text as one line in the widget's font, the way plain text is laid out.
QSize plainSize(const QWidget& widget, const std::string& text) {
  const QFontMetrics metrics(widget.font());
  return {metrics.horizontalAdvance(QString::fromStdString(text)), metrics.height()};
}

struct CaptionCase {
  const char* name;
  std::string caption;
};

std::vector<CaptionCase> captionCases(const Picture& picture) {
  return {
      {"picture", "<img src=\"file://" + picture.path().string() + "\">"},
      {"link", "<a href=\"https://example.com/\">open</a>"},
      {"bold", "<b>bold</b> text"},
      {"ampersand", "R&D"},
      {"modified mark", "Lot [*] 7"},
  };
}

TEST(Captions, ShowAsTheyAreWrittenInEveryControl) {
  const Picture picture;
  auto form = com::make<MainForm>();
  form->Load();
  QWidget& window = *form->Window();
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  int clicks = 0;
  QObject::connect(form->cmdCancel.get(), &QToolButton::clicked, [&] { ++clicks; });

  for (const CaptionCase& c : captionCases(picture)) {
    SCOPED_TRACE(c.name);
    const QString text = QString::fromStdString(c.caption);
    Label& label = *form->lblName;
    label.SetCaption(c.caption);
    EXPECT_EQ(label.Caption(), c.caption);
    // Laid out as one line of these very characters: no picture, no link text alone.
    EXPECT_GE(label.sizeHint().width(), plainSize(label, c.caption).width());
    EXPECT_LT(label.sizeHint().height(), 2 * plainSize(label, c.caption).height());

    CommandButton& button = *form->cmdCancel;
    button.SetCaption(c.caption);
    EXPECT_EQ(button.Caption(), c.caption);
    EXPECT_TRUE(button.shortcut().isEmpty()) << button.shortcut().toString().toStdString();
    Frame& frame = *form->fraBox;
    frame.SetCaption(c.caption);
    EXPECT_EQ(frame.Caption(), c.caption);

    // An "&" gave the button and the frame an access key: Alt with the letter after it pressed the
    // button or took the focus into the frame.
    form->cmdOK->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_D, Qt::AltModifier);
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(QApplication::focusWidget(), form->cmdOK.get());

    form->SetCaption(c.caption);
    EXPECT_EQ(form->Caption(), c.caption);
    EXPECT_EQ(windowCaption(window), c.caption);
    ASSERT_TRUE(window.windowHandle());
    EXPECT_EQ(window.windowHandle()->title(), text) << "the title the window system shows";

    // Headers and entries come from caption files too; the view draws its model's text as text.
    form->lvwRows->SetColumnHeader(1, c.caption);
    EXPECT_EQ(form->lvwRows->header()->model()->headerData(1, Qt::Horizontal), text);
    form->cboCode->setItemText(0, text);
    EXPECT_EQ(form->cboCode->List(0), c.caption);
  }
  form->Hide();
}

// The tool tip of a cell is its text, which comes from the database: shown as text, not as markup.
TEST(Captions, CellToolTipsShowTheCellsText) {
  const Picture picture;
  auto form = com::make<MainForm>();
  form->Load();
  form->Window()->show();
  ListView& list = *form->lvwRows;
  for (const CaptionCase& c : captionCases(picture)) {
    SCOPED_TRACE(c.name);
    list.SetSubItem(0, 1, c.caption);
    const QRect cell = list.visualRect(list.model()->index(0, 1));
    QHelpEvent help(QEvent::ToolTip, cell.center(), list.viewport()->mapToGlobal(cell.center()));
    QApplication::sendEvent(list.viewport(), &help);
    QLabel* tip = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (widget->inherits("QTipLabel") && widget->isVisible()) tip = qobject_cast<QLabel*>(widget);
    ASSERT_TRUE(tip) << "no tool tip shown";
    EXPECT_GE(tip->sizeHint().width(), plainSize(*tip, c.caption).width());
    EXPECT_LT(tip->sizeHint().height(), 2 * plainSize(*tip, c.caption).height() + 2 * tip->margin() + 8);
    EXPECT_EQ(list.RowText(0, 1), c.caption);
  }
  form->Hide();
}

}  // namespace
}  // namespace toolkit::test
