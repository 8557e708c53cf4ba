// Text box limits, drop-down list and report list behaviour, driven with real key and mouse events.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTest>

#include "RaisedFailure.h"
#include "TestForms.h"
#include "com/Failure.h"
#include "com/Strings.h"

namespace toolkit::test {
namespace {

std::string repeat(const std::string& piece, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += piece;
  return out;
}

using test_support::failureNumber;

// Each test gets a form of its own, loaded because its text boxes exist only from then on.
class TextBoxLimit : public ::testing::Test {
 protected:
  void SetUp() override {
    form = com::make<MainForm>();
    form->Load();
  }
  TextBox& box(bool multi) { return multi ? *form->txtComment : *form->txtLine; }
  com::Ref<MainForm> form;
};

enum class Arrives { Typed, Pasted, SetByCode };

struct LimitCase {
  const char* name;
  Arrives how;
  std::string text;
  std::size_t expectedCharacters;
};

// Types text key by key; characters without a key of their own arrive as a keyboard's text event.
void typeKeys(QWidget* editor, const QString& text) {
  // One event goes out per QChar, a 16-bit unit. The typed cases keep to characters of one unit;
  // those of two are pasted or set by code.
  for (const QChar ch : text)
    QTest::sendKeyEvent(QTest::Click, editor, Qt::Key_unknown, QString(ch), Qt::NoModifier);
}

// Brings the text in by one of three ways. Typing and pasting act at the cursor of the focused
// editor, so they add to what is there; SetText replaces it.
void enter(TextBox& box, Arrives how, const std::string& text) {
  QWidget* editor = box.editor();
  editor->setFocus();
  switch (how) {
    case Arrives::Typed:
      typeKeys(editor, QString::fromStdString(text));
      break;
    case Arrives::Pasted:
      QGuiApplication::clipboard()->setText(QString::fromStdString(text));
      QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
      break;
    case Arrives::SetByCode:
      box.SetText(text);
      break;
  }
}

// Runs every case on both kinds of box with the limit the form gave them, as no SetMaxLength is
// called here. 256 characters must come out as 255 by each way in.
TEST_F(TextBoxLimit, HoldsHoweverTheTextArrives) {
  const std::vector<LimitCase> cases = {
      {"256 typed", Arrives::Typed, std::string(256, 'x'), 255},
      {"256 pasted", Arrives::Pasted, std::string(256, 'x'), 255},
      {"256 set", Arrives::SetByCode, std::string(256, 'x'), 255},
      {"255 pasted", Arrives::Pasted, std::string(255, 'x'), 255},
      {"256 Chinese typed", Arrives::Typed, repeat("原", 256), 255},
      {"256 Chinese pasted", Arrives::Pasted, repeat("原", 256), 255},
      {"255 Chinese set", Arrives::SetByCode, repeat("因", 255), 255},
      // Characters beyond 16 bits are one character each, never cut in half.
      {"256 wide characters pasted", Arrives::Pasted, repeat("\xF0\x9F\x98\x80", 256), 255},
      {"255 wide characters set", Arrives::SetByCode, repeat("\xF0\x9F\x98\x80", 255), 255},
  };
  for (bool multi : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (multi ? " (multi-line)" : " (single line)"));
      TextBox& b = box(multi);
      // Without this the typed and pasted cases would start in a box still full from the case
      // before.
      b.SetText("");
      enter(b, c.how, c.text);
      const std::string text = b.Text();
      EXPECT_EQ(com::text::length(text), c.expectedCharacters);
      // The length alone would not show which characters went. For 256 times "原" the text must be
      // the first 255, which are 765 bytes.
      EXPECT_EQ(text, com::text::left(c.text, c.expectedCharacters)) << "the end of the input is cut";
    }
  }
}

// The limit is 6 and 4 characters are there, so 2 of the 4 pasted ones fit. They go in at the
// cursor, after "ab", and the "cd" behind it is kept.
TEST_F(TextBoxLimit, PasteInTheMiddleKeepsOnlyWhatFits) {
  for (bool multi : {false, true}) {
    SCOPED_TRACE(multi ? "multi-line" : "single line");
    TextBox& b = box(multi);
    b.SetMaxLength(6);
    b.SetText("abcd");
    QWidget* editor = b.editor();
    editor->setFocus();
    QTest::keyClick(editor, Qt::Key_Home);
    QTest::keyClick(editor, Qt::Key_Right);
    QTest::keyClick(editor, Qt::Key_Right);
    QGuiApplication::clipboard()->setText(QStringLiteral("原因代码"));
    QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(b.Text(), "ab原因cd");
    QTest::keyClicks(editor, QStringLiteral("z"));
    EXPECT_EQ(b.Text(), "ab原因cd") << "a full box takes no more typing";
  }
}

// A drop reaches the editor past both keyboard and clipboard, so it is tried on its own: of five
// characters the first three stay.
TEST_F(TextBoxLimit, DroppedTextIsCutToo) {
  TextBox& b = *form->txtComment;
  b.SetMaxLength(3);
  b.SetText("");
  QMimeData data;
  data.setText(QStringLiteral("12345"));
  auto* editor = static_cast<QPlainTextEdit*>(b.editor());
  QDragEnterEvent enterEvent(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  // The events go to the viewport, where a scrolling Qt editor takes its drag and drop, and in the
  // order of a real drag: enter, move, drop.
  QApplication::sendEvent(editor->viewport(), &enterEvent);
  QDragMoveEvent move(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(editor->viewport(), &move);
  QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(editor->viewport(), &drop);
  ASSERT_TRUE(drop.isAccepted()) << "the editor took the drop";
  EXPECT_EQ(b.Text(), "123");
}

TEST_F(TextBoxLimit, LoweringTheLimitCutsTheText) {
  TextBox& b = *form->txtLine;
  b.SetText("abcdef");
  b.SetMaxLength(4);
  EXPECT_EQ(b.Text(), "abcd");
  b.SetMaxLength(0);
  b.SetText(std::string(300, 'y'));
  EXPECT_EQ(b.Text().size(), 300u) << "0 means no limit";
}

TEST_F(TextBoxLimit, MultiLineEnterBreaksTheLineAndChangeIsRaised) {
  TextBox& b = *form->txtComment;
  int changes = 0;
  QObject::connect(&b, &TextBox::Change, [&] { ++changes; });
  b.editor()->setFocus();
  QTest::keyClicks(b.editor(), QStringLiteral("ab"));
  QTest::keyClick(b.editor(), Qt::Key_Return);
  QTest::keyClicks(b.editor(), QStringLiteral("c"));
  EXPECT_EQ(b.Text(), "ab\nc");
  // One Change for each key: "a", "b", Return and "c". The check stands before SetText, so it
  // covers the keys alone.
  EXPECT_EQ(changes, 4);
  // CR LF given by code comes back as a lone LF, the same break that Return makes.
  b.SetText("one\r\ntwo");
  EXPECT_EQ(b.Text(), "one\ntwo");
  EXPECT_EQ(static_cast<QPlainTextEdit*>(b.editor())->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
}

TEST_F(TextBoxLimit, LockedBoxTakesNoTypingButCodeMaySetIt) {
  TextBox& b = *form->txtLocked;
  EXPECT_TRUE(b.Locked());
  b.editor()->setFocus();
  QTest::keyClicks(b.editor(), QStringLiteral("typed"));
  EXPECT_EQ(b.Text(), "fixed");
  b.SetText("by code");
  EXPECT_EQ(b.Text(), "by code");
}

TEST(ComboBox, ClickOnEveryChangeByOperatorOrCode) {
  auto form = com::make<MainForm>();
  form->Load();
  ComboBox& combo = *form->cboCode;
  EXPECT_EQ(combo.ListIndex(), -1) << "nothing is selected in a new list";
  EXPECT_EQ(combo.Text(), "");
  EXPECT_EQ(form->codeClicks, 0) << "filling the list raises nothing";
  EXPECT_FALSE(combo.isEditable());

  combo.setFocus();
  QTest::keyClick(&combo, Qt::Key_Down);  // the operator moves to the first entry
  EXPECT_EQ(combo.Text(), "A");
  EXPECT_EQ(form->codeClicks, 1);

  combo.SetListIndex(2);
  EXPECT_EQ(combo.Text(), "C");
  EXPECT_EQ(form->codeClicks, 2);
  combo.SetListIndex(2);
  EXPECT_EQ(form->codeClicks, 2) << "no change, no Click";
  combo.SetListIndex(-1);
  EXPECT_EQ(combo.Text(), "");
  EXPECT_EQ(form->codeClicks, 3);

  EXPECT_EQ(combo.List(1), "B");
  EXPECT_EQ(failureNumber([&] { combo.List(3); }), 381);
  EXPECT_EQ(failureNumber([&] { combo.List(-1); }), 381);
  EXPECT_EQ(failureNumber([&] { combo.SetListIndex(3); }), 381);

  combo.Clear();
  EXPECT_EQ(combo.ListCount(), 0);
  combo.AddItem("中文");
  EXPECT_EQ(combo.ListIndex(), -1);
  EXPECT_EQ(combo.List(0), "中文");
}

TEST(ListView, RowsColumnsSelectionAndDoubleClick) {
  auto form = com::make<MainForm>();
  form->Load();
  form->Window()->show();
  ListView& list = *form->lvwRows;
  EXPECT_EQ(list.ColumnCount(), 2);
  EXPECT_EQ(list.ColumnHeader(1), "Text");
  EXPECT_EQ(list.columnWidth(0), 80);  // 1200 twips
  EXPECT_EQ(list.RowCount(), 3);
  EXPECT_EQ(list.RowText(1), "r2");
  EXPECT_EQ(list.RowText(1, 1), "text of r2");
  // Each cell's text is its tool tip too, for a text cut at the column's edge.
  EXPECT_EQ(list.model()->index(1, 0).data(Qt::ToolTipRole), QStringLiteral("r2"));  // as the view asks
  EXPECT_EQ(list.model()->index(1, 1).data(Qt::ToolTipRole), QStringLiteral("text of r2"));
  EXPECT_EQ(list.model()->index(1, 1).data(Qt::DisplayRole), QStringLiteral("text of r2"));
  EXPECT_EQ(list.SelectedRow(), -1);

  const QPoint second = list.visualRect(list.RowIndex(1)).center();
  QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, second);
  EXPECT_EQ(list.SelectedRow(), 1);
  const QPoint third = list.visualRect(list.RowIndex(2)).center();
  QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::ControlModifier, third);
  EXPECT_EQ(list.selectionModel()->selectedRows().size(), 1) << "one row at a time";
  EXPECT_EQ(list.SelectedRow(), 2);

  QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, second);
  EXPECT_EQ(form->rowDblClicks, 1);
  // A double-click beside the rows is a double-click on the list as well.
  QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, QPoint(5, list.viewport()->height() - 3));
  EXPECT_EQ(form->rowDblClicks, 2);

  list.SetSelectedRow(-1);
  EXPECT_EQ(list.SelectedRow(), -1);
  list.SetSelectedRow(0);
  EXPECT_EQ(list.SelectedRow(), 0);
  EXPECT_EQ(failureNumber([&] { list.RowText(3); }), 35600);
  EXPECT_EQ(failureNumber([&] { list.SetSubItem(0, 2, "x"); }), 35600);
  list.Clear();
  EXPECT_EQ(list.RowCount(), 0);
  EXPECT_EQ(list.SelectedRow(), -1);
  form->Hide();
}

// Rows of the same text are told apart by place: AddRow answers each row's own index, and the
// selected row is the one selected, not the first of its text. Rows added while the list is
// hidden are there for every member at once and in the tree once it is shown or a row is
// selected. A list that is shown hears of every cell change, so what it paints follows the cells.
TEST(ListView, RowsAreKnownByPlaceAndAShownListHearsOfCellChanges) {
  auto form = com::make<MainForm>();
  form->Load();
  ListView& list = *form->lvwRows;
  list.Clear();
  list.AddRow("dropped");
  list.Clear();
  EXPECT_EQ(list.RowCount(), 0);
  for (std::int32_t i = 0; i < 5; ++i) {
    EXPECT_EQ(list.AddRow(i % 2 ? "odd" : "even"), i);
    list.SetSubItem(i, 1, "cell " + std::to_string(i));
  }
  EXPECT_EQ(list.RowCount(), 5);
  EXPECT_EQ(list.RowText(3), "odd");
  EXPECT_EQ(list.RowText(4, 1), "cell 4");
  EXPECT_EQ(failureNumber([&] { list.RowText(5); }), 35600);
  for (const std::int32_t row : {4, 1, 3, 0}) {
    list.SetSelectedRow(row);
    EXPECT_EQ(list.SelectedRow(), row);
  }
  EXPECT_EQ(list.model()->rowCount(), 5);
  list.SetSelectedRow(-1);
  EXPECT_EQ(list.AddRow("late"), 5);
  list.SetSubItem(5, 1, "cell 5");

  form->Window()->show();
  ASSERT_EQ(list.model()->rowCount(), 6);
  EXPECT_EQ(list.model()->index(5, 1).data(), QStringLiteral("cell 5"));
  EXPECT_EQ(list.model()->index(5, 0).data(Qt::ToolTipRole), QStringLiteral("late"));
  EXPECT_EQ(list.SelectedRow(), -1);
  int changes = 0;
  QObject::connect(list.model(), &QAbstractItemModel::dataChanged, [&] { ++changes; });
  list.SetSubItem(2, 1, "changed");
  EXPECT_GT(changes, 0);
  EXPECT_EQ(list.RowText(2, 1), "changed");
  EXPECT_EQ(list.model()->index(2, 1).data(Qt::ToolTipRole), QStringLiteral("changed"));
  // A row added to the shown list joins the tree at once, and its cells are heard of as well.
  changes = 0;
  EXPECT_EQ(list.AddRow("shown"), 6);
  EXPECT_EQ(list.model()->rowCount(), 7);
  list.SetSubItem(6, 1, "cell 6");
  EXPECT_GT(changes, 0);
  EXPECT_EQ(list.model()->index(6, 0).data(Qt::DisplayRole), QStringLiteral("shown"));
  EXPECT_EQ(list.model()->index(6, 1).data(Qt::ToolTipRole), QStringLiteral("cell 6"));
  EXPECT_EQ(list.RowText(6, 1), "cell 6");
  // A cell the view or Qt's model calls change is the cell the list's own members read.
  EXPECT_TRUE(list.model()->setData(list.model()->index(3, 1), QStringLiteral("原因 %1").arg(3)));
  EXPECT_EQ(list.RowText(3, 1), "原因 3");
  list.SetSubItem(3, 1, "说明");
  EXPECT_EQ(list.model()->index(3, 1).data(), QStringLiteral("说明"));
  form->Hide();
}

// The cells' texts live in blocks: rows across many blocks, a text longer than a block, a column
// added after the rows, and cells written again and again (whose old texts are given back) all
// keep what each cell was last given.
TEST(ListView, CellsKeepTheirTextsAcrossBlocksColumnsAddedLateAndRewrites) {
  auto form = com::make<MainForm>();
  form->Load();
  ListView& list = *form->lvwRows;
  list.Clear();
  constexpr int rows = 20000;
  const std::string huge(70000, 'x');
  const auto text = [](int row, int round) {
    return "row " + std::to_string(row) + " round " + std::to_string(round) +
           std::string(row % 50 + 40 * round, '*');
  };
  for (int r = 0; r < rows; ++r) {
    list.AddRow("原因 " + std::to_string(r));
    list.SetSubItem(r, 1, r == 7 ? huge : text(r, 0));
  }
  list.AddColumn("Late", 600);
  for (int round = 1; round <= 12; ++round)  // each text longer than the last: the old ones are given back
    for (int r = 0; r < rows; r += 3) list.SetSubItem(r, round % 2 ? 2 : 1, text(r, round));
  form->Window()->show();
  ASSERT_EQ(list.RowCount(), rows);
  ASSERT_EQ(list.model()->rowCount(), rows);
  for (int r = 0; r < rows; ++r) {
    const bool rewritten = r % 3 == 0;
    const std::string second = rewritten ? text(r, 12) : (r == 7 ? huge : text(r, 0));
    ASSERT_EQ(list.RowText(r), "原因 " + std::to_string(r)) << r;
    ASSERT_EQ(list.RowText(r, 1), second) << r;
    ASSERT_EQ(list.RowText(r, 2), rewritten ? text(r, 11) : "") << r;
  }
  EXPECT_EQ(list.model()->index(rows - 1, 0).data(Qt::ToolTipRole), QString::fromStdString("原因 19999"));
  EXPECT_EQ(list.model()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Late"));
  form->Hide();
}

TEST(CommandButton, GraphicalButtonShowsPictureAboveCaptionAndEnterPressesIt) {
  auto form = com::make<MainForm>();
  form->Load();
  EXPECT_EQ(form->cmdOK->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
  EXPECT_EQ(form->cmdOK->iconSize(), QSize(22, 20));
  EXPECT_EQ(form->cmdCancel->toolButtonStyle(), Qt::ToolButtonTextOnly);
  EXPECT_EQ(form->cmdCancel->Caption(), "取消");
  int presses = 0;
  QObject::connect(form->cmdCancel.get(), &QToolButton::clicked, [&] { ++presses; });
  // Both keys must press it: Space, as for Qt buttons in general, and Return, so two presses are
  // counted.
  QTest::keyClick(form->cmdCancel.get(), Qt::Key_Space);
  QTest::keyClick(form->cmdCancel.get(), Qt::Key_Return);
  EXPECT_EQ(presses, 2);
}

}  // namespace
}  // namespace toolkit::test
