// The controls of the toolkit: Qt widgets with the few text-valued members that the component's
// handlers use (UTF-8 std::string in, out). Appearance is set with Qt's own API where a form is
// built; these members are what code reads and writes while the form runs.
#pragma once

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPixmap>
#include <QToolButton>
#include <QTreeView>
#include <QWidget>
#include <cstdint>
#include <string>
#include <string_view>

class QKeyEvent;
class QLineEdit;
class QMouseEvent;
class QShowEvent;
class QPlainTextEdit;

namespace toolkit {

class Label : public QLabel {
  Q_OBJECT
 public:
  Label(QWidget* parent, const std::string& name, const std::string& tag = {});
  std::string Caption() const;
  void SetCaption(const std::string& caption);  // resizes to the text when auto-size is on
  void SetAutoSize(bool autoSize);
  bool AutoSize() const noexcept { return m_autoSize; }

 private:
  bool m_autoSize = false;
};

// A text box: one line (a QLineEdit), or several (a QPlainTextEdit with a vertical scroll bar) whose
// line breaks read back as "\n". MaxLength counts characters (code points, a line break is one) and
// holds however the text arrives (typed, pasted, dropped, set by code): what does not fit is cut
// from the end of the inserted text. 0 means no limit. The box owns its editor widget.
class TextBox : public QWidget {
  Q_OBJECT
 public:
  enum class Lines { Single, Multi };
  TextBox(QWidget* parent, const std::string& name, Lines lines = Lines::Single, const std::string& tag = {});
  std::string Text() const;
  void SetText(const std::string& text);
  int MaxLength() const noexcept { return m_maxLength; }
  void SetMaxLength(int characters);
  bool Locked() const;
  void SetLocked(bool locked);  // read-only for the operator; code may still set the text
  bool MultiLine() const noexcept { return m_lines == Lines::Multi; }
  void SetFocus();
  QWidget* editor() const;  // the inner editing widget, for the scripted operator and styling

 signals:
  void Change();  // on every change of the text, by the operator or by code

 private:
  Lines m_lines;
  int m_maxLength = 0;
  QLineEdit* m_line = nullptr;
  QPlainTextEdit* m_multi = nullptr;
};

// A drop-down list from which the operator picks; no typing. Click is raised on every change of
// the selected entry, whether the operator or code made it (SetListIndex to the entry already
// selected changes nothing and raises nothing). A new list has no entry selected; AddItem and
// Clear do not raise Click.
class ComboBox : public QComboBox {
  Q_OBJECT
 public:
  ComboBox(QWidget* parent, const std::string& name, const std::string& tag = {});
  std::string Text() const;  // the selected entry, or "" when none is selected
  std::int32_t ListCount() const;
  std::string List(std::int32_t index) const;  // entry at index (from 0); outside raises 381
  std::int32_t ListIndex() const;              // -1 when none is selected
  void SetListIndex(std::int32_t index);       // -1 clears the selection; raises Click
  void AddItem(const std::string& text);
  void Clear();
  void SetFocus();

 signals:
  void Click();
};

// A button: plain, or graphical with a picture above its caption. It is never a window's default
// or cancel button: Enter and Space press it only while it has the focus.
class CommandButton : public QToolButton {
  Q_OBJECT
 public:
  CommandButton(QWidget* parent, const std::string& name, const std::string& tag = {});
  std::string Caption() const;
  void SetCaption(const std::string& caption);
  void SetPicture(const QPixmap& picture);  // makes the button graphical

 protected:
  void keyPressEvent(QKeyEvent* event) override;
};

// A frame that contains other controls; with no caption it draws only its border.
class Frame : public QGroupBox {
  Q_OBJECT
 public:
  Frame(QWidget* parent, const std::string& name, const std::string& tag = {});
  std::string Caption() const;
  void SetCaption(const std::string& caption);
};

// A list in report form: columns with headers, rows whose first column is the row's text. Whole rows
// are selected, one at a time. Rows are counted from 0; a row outside the list raises 35600.
// DblClick is raised by every double-click on the list, also one beside the rows. Each cell's tool
// tip is its text, so that a text cut at the column's edge can still be read whole.
// The list is a view over a model of its own, which keeps every cell's text as UTF-8 in one buffer:
// no object per row, and a QString only for a cell the view asks for. Rows added while the list is
// hidden join the model's rows in one insertion when the list is shown or a row is selected or
// scrolled to; until then only the members below see them, not the model.
class ListView : public QTreeView {
  Q_OBJECT
 public:
  ListView(QWidget* parent, const std::string& name, const std::string& tag = {});
  ~ListView() override;
  void AddColumn(const std::string& header, int widthTwips);
  std::int32_t ColumnCount() const;
  std::string ColumnHeader(std::int32_t column) const;
  void SetColumnHeader(std::int32_t column, const std::string& header);

  void Clear();
  std::int32_t AddRow(std::string_view text);  // appended at the end; returns its index
  void SetSubItem(std::int32_t row, std::int32_t column, std::string_view text);  // column from 1
  std::int32_t RowCount() const;
  std::string RowText(std::int32_t row, std::int32_t column = 0) const;
  std::int32_t SelectedRow() const;  // -1 when none
  void SetSelectedRow(std::int32_t row);
  void EnsureVisible(std::int32_t row);
  // The model's index of the row's first cell, the row joined to the model first; outside raises
  // 35600. For input aimed at a row (visualRect, scrollTo).
  QModelIndex RowIndex(std::int32_t row);

 signals:
  void DblClick();

 protected:
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  class Rows;
  void checkRow(std::int32_t row) const;        // outside raises 35600
  void checkColumn(std::int32_t column) const;  // outside the row's cells raises 35600
  std::int32_t m_columns = 0;
  Rows* m_rows;  // the view's model, a child of the list
};

}  // namespace toolkit
