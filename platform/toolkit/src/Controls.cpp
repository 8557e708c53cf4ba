#include "toolkit/Controls.h"

#include <QAbstractTableModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHelpEvent>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QTextBlock>
#include <QTextCursor>
#include <QToolTip>
#include <QValidator>
#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <utility>

#include "com/Blocks.h"
#include "com/Failure.h"
#include "toolkit/Control.h"
#include "toolkit/Twips.h"
#include "toolkit/Utf8.h"

namespace toolkit {

namespace {

constexpr std::int32_t InvalidArrayIndex = 381;
constexpr std::int32_t IndexOutOfBounds = 35600;

[[noreturn]] Q_NEVER_INLINE void raiseOutOfBounds() {
  com::raise(IndexOutOfBounds, "Index out of bounds");
}

QString qs(const std::string& text) {
  return QString::fromStdString(text);
}

// A button's or frame's caption as Qt must be given it to show it as it is: a single "&" would mark
// the next letter as the control's access key (and hide itself), "&&" shows one "&".
QString withoutAccessKeys(const std::string& caption) {
  return qs(caption).replace(u'&', QStringLiteral("&&"));
}

std::string captionOf(QString shown) {
  return utf8(shown.replace(QStringLiteral("&&"), QStringLiteral("&")));
}

// Characters (code points) in a UTF-16 text: a surrogate pair is one.
int characters(const QString& text) {
  int n = 0;
  for (int i = 0; i < text.size(); ++i) {
    if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) ++i;
    ++n;
  }
  return n;
}

// The UTF-16 index that lies `count` characters before `end`, but not before `floor`.
int stepBack(const QString& text, int end, int count, int floor) {
  int i = end;
  while (count > 0 && i > floor) {
    --i;
    if (text[i].isLowSurrogate() && i > floor && text[i - 1].isHighSurrogate()) --i;
    --count;
  }
  return i;
}

// The first `count` characters of text.
QString leftCharacters(const QString& text, int count) {
  int i = 0;
  while (count > 0 && i < text.size()) {
    if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) ++i;
    ++i;
    --count;
  }
  return text.left(i);
}

// Cuts a single-line text to its limit, taking the excess from just before the cursor, where the
// text that was typed or pasted last ends.
class CharacterLimit : public QValidator {
 public:
  CharacterLimit(QObject* parent, int limit) : QValidator(parent), m_limit(limit) {}
  State validate(QString& input, int& pos) const override {
    const int excess = characters(input) - m_limit;
    if (excess > 0) {
      const int end = std::clamp(pos, 0, static_cast<int>(input.size()));
      int from = stepBack(input, end, excess, 0);
      input.remove(from, end - from);
      pos = from;
      if (characters(input) > m_limit) input = leftCharacters(input, m_limit);  // cursor at the start
    }
    return Acceptable;
  }

 private:
  int m_limit;
};

// The multi-line editor: every way text enters it (keys, input method, paste and drop) is checked
// against the box's limit before the text is inserted.
class MultiLineEditor : public QPlainTextEdit {
 public:
  MultiLineEditor(QWidget* parent, const int& limit) : QPlainTextEdit(parent), m_limit(limit) {}

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    if (m_limit > 0 && inserts(*event)) {
      const int room = roomLeft();
      if (room <= 0) {
        event->accept();
        return;
      }
      const QString text = isBreak(*event) ? QStringLiteral("\n") : event->text();
      if (characters(text) > room) {
        textCursor().insertText(leftCharacters(text, room));
        event->accept();
        return;
      }
    }
    QPlainTextEdit::keyPressEvent(event);
    enforce();
  }
  void inputMethodEvent(QInputMethodEvent* event) override {
    QPlainTextEdit::inputMethodEvent(event);
    enforce();
  }
  void insertFromMimeData(const QMimeData* source) override {
    if (m_limit <= 0 || !source->hasText()) {
      QPlainTextEdit::insertFromMimeData(source);
      return;
    }
    QMimeData cut;
    cut.setText(leftCharacters(source->text(), std::max(0, roomLeft())));
    QPlainTextEdit::insertFromMimeData(&cut);
  }

 private:
  static bool isBreak(const QKeyEvent& event) {
    return event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter;
  }
  static bool inserts(const QKeyEvent& event) {
    if (event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
    if (isBreak(event)) return true;
    const QString text = event.text();
    return !text.isEmpty() && (text[0].isPrint() || text[0] == u'\t' || text[0].isSurrogate());
  }
  int roomLeft() const {
    const QTextCursor cursor = textCursor();
    return m_limit - characters(toPlainText()) + characters(cursor.selectedText());
  }
  // The safety net for any other path: cuts what exceeds the limit just before the cursor.
  void enforce() {
    if (m_limit <= 0) return;
    const QString text = toPlainText();
    const int excess = characters(text) - m_limit;
    if (excess <= 0) return;
    QTextCursor cursor = textCursor();
    const int end = cursor.position();
    const int from = stepBack(text, end, excess, 0);
    cursor.setPosition(from);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
  }
  const int& m_limit;
};

}  // namespace

// ---- Label

Label::Label(QWidget* parent, const std::string& name, const std::string& tag) : QLabel(parent) {
  identify(*this, name, tag);
  // A caption is text, never markup: a caption file's "<img src=...>" would load a local file.
  setTextFormat(Qt::PlainText);
}

std::string Label::Caption() const {
  return utf8(text());
}

void Label::SetCaption(const std::string& caption) {
  setText(qs(caption));
  if (m_autoSize) adjustSize();
}

void Label::SetAutoSize(bool autoSize) {
  m_autoSize = autoSize;
  if (m_autoSize) adjustSize();
}

// ---- TextBox

TextBox::TextBox(QWidget* parent, const std::string& name, Lines lines, const std::string& tag)
    : QWidget(parent), m_lines(lines) {
  identify(*this, name, tag);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  if (m_lines == Lines::Single) {
    m_line = new QLineEdit(this);
    layout->addWidget(m_line);
    connect(m_line, &QLineEdit::textChanged, this, &TextBox::Change);
  } else {
    m_multi = new MultiLineEditor(this, m_maxLength);
    m_multi->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_multi->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_multi->setTabChangesFocus(true);
    layout->addWidget(m_multi);
    connect(m_multi, &QPlainTextEdit::textChanged, this, &TextBox::Change);
  }
  setFocusProxy(editor());
}

std::string TextBox::Text() const {
  return utf8(m_line ? m_line->text() : m_multi->toPlainText());
}

void TextBox::SetText(const std::string& text) {
  QString value = qs(text);
  if (m_multi) value.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  if (m_maxLength > 0) value = leftCharacters(value, m_maxLength);
  if (m_line) {
    m_line->setText(value);
  } else {
    m_multi->setPlainText(value);
  }
}

void TextBox::SetMaxLength(int limit) {
  if (limit < 0) com::raise(com::failures::InvalidArgument);
  m_maxLength = limit;
  if (m_line) {
    delete m_line->validator();
    m_line->setValidator(limit > 0 ? new CharacterLimit(m_line, limit) : nullptr);
  }
  // Text already longer than the new limit is cut, as if it were set again.
  const QString current = m_line ? m_line->text() : m_multi->toPlainText();
  if (limit > 0 && characters(current) > limit) SetText(utf8(current));
}

bool TextBox::Locked() const {
  return m_line ? m_line->isReadOnly() : m_multi->isReadOnly();
}

void TextBox::SetLocked(bool locked) {
  if (m_line) {
    m_line->setReadOnly(locked);
  } else {
    m_multi->setReadOnly(locked);
  }
}

void TextBox::SetFocus() {
  editor()->setFocus(Qt::OtherFocusReason);
}

QWidget* TextBox::editor() const {
  if (m_line) return m_line;
  return m_multi;
}

// ---- ComboBox

ComboBox::ComboBox(QWidget* parent, const std::string& name, const std::string& tag) : QComboBox(parent) {
  identify(*this, name, tag);
  setEditable(false);
  connect(this, &QComboBox::currentIndexChanged, this, [this] { emit Click(); });
}

std::string ComboBox::Text() const {
  return currentIndex() < 0 ? std::string() : utf8(currentText());
}

std::int32_t ComboBox::ListCount() const {
  return count();
}

std::string ComboBox::List(std::int32_t index) const {
  if (index < 0 || index >= count()) com::raise(InvalidArrayIndex, "Invalid property array index");
  return utf8(itemText(index));
}

std::int32_t ComboBox::ListIndex() const {
  return currentIndex();
}

void ComboBox::SetListIndex(std::int32_t index) {
  if (index < -1 || index >= count()) com::raise(InvalidArrayIndex, "Invalid property array index");
  setCurrentIndex(index);
}

void ComboBox::AddItem(const std::string& text) {
  // QComboBox selects the first entry added to an empty list; the list keeps "nothing selected".
  // An entry appended to a list that has entries changes no selection.
  if (count() > 0) {
    addItem(qs(text));
    return;
  }
  const QSignalBlocker quiet(this);
  addItem(qs(text));
  setCurrentIndex(-1);
}

void ComboBox::Clear() {
  const QSignalBlocker quiet(this);
  clear();
}

void ComboBox::SetFocus() {
  setFocus(Qt::OtherFocusReason);
}

// ---- CommandButton

CommandButton::CommandButton(QWidget* parent, const std::string& name, const std::string& tag)
    : QToolButton(parent) {
  identify(*this, name, tag);
  setToolButtonStyle(Qt::ToolButtonTextOnly);
  setFocusPolicy(Qt::StrongFocus);
}

std::string CommandButton::Caption() const {
  return captionOf(text());
}

void CommandButton::SetCaption(const std::string& caption) {
  setText(withoutAccessKeys(caption));
}

void CommandButton::SetPicture(const QPixmap& picture) {
  setIcon(QIcon(picture));
  setIconSize(picture.size());
  setToolButtonStyle(picture.isNull() ? Qt::ToolButtonTextOnly : Qt::ToolButtonTextUnderIcon);
}

void CommandButton::keyPressEvent(QKeyEvent* event) {
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
      event->modifiers() == Qt::NoModifier) {
    click();
    event->accept();
    return;
  }
  QToolButton::keyPressEvent(event);
}

// ---- Frame

Frame::Frame(QWidget* parent, const std::string& name, const std::string& tag) : QGroupBox(parent) {
  identify(*this, name, tag);
}

std::string Frame::Caption() const {
  return captionOf(title());
}

void Frame::SetCaption(const std::string& caption) {
  setTitle(withoutAccessKeys(caption));
}

// ---- ListView

// The rows of a ListView, as the view's model: every cell's text in one TextBlocks, and a cell its
// text's place there, so that a list of 100,000 rows is a few hundred blocks rather than an object
// and a few texts per row. A QString is made only of a cell the view asks for, the few it paints.
// Appended rows are joined to the model (announced to the view) in one insertion, when the list
// calls join().
class ListView::Rows final : public QAbstractTableModel {
 public:
  explicit Rows(QObject* parent) : QAbstractTableModel(parent) {}

  int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : m_joined; }
  int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : m_width; }

  QVariant data(const QModelIndex& index, int role) const override {
    if (!isCell(index) || (!isTextRole(role) && role != Qt::ToolTipRole)) return {};
    const std::string_view cell = text(index.row(), index.column());
    if (cell.empty()) return {};
    return QString::fromUtf8(cell.data(), static_cast<qsizetype>(cell.size()));
  }

  bool setData(const QModelIndex& index, const QVariant& value, int role) override {
    if (!isCell(index) || !isTextRole(role)) return false;
    set(index.row(), index.column(), utf8(value.toString()));
    return true;
  }

  // As a QTreeWidget's rows: selectable and enabled, never parents.
  Qt::ItemFlags flags(const QModelIndex& index) const override {
    if (!isCell(index)) return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled | Qt::ItemIsUserCheckable |
           Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
  }

  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    if (orientation != Qt::Horizontal || !isTextRole(role) || section < 0 || section >= m_width) return {};
    return m_headers.empty() ? QString() : m_headers[static_cast<std::size_t>(section)];
  }

  int width() const { return m_width; }  // cells per row
  std::int32_t count() const { return m_count; }

  void addColumn(const QString& header) {
    if (m_headers.empty()) {  // the one blank column gets its header
      m_headers.push_back(header);
      emit headerDataChanged(Qt::Horizontal, 0, 0);
      return;
    }
    beginInsertColumns(QModelIndex(), m_width, m_width);
    com::BlockVector<com::TextBlocks::Place> cells;
    cells.grow(static_cast<std::size_t>(m_count) * (m_width + 1));
    for (std::size_t from = 0, to = 0; from < m_cells.size(); ++from, ++to) {
      cells[to] = m_cells[from];
      if (from % m_width == static_cast<std::size_t>(m_width - 1)) ++to;  // the new column's cell
    }
    m_cells = std::move(cells);
    m_headers.push_back(header);
    ++m_width;
    endInsertColumns();
  }

  const QString& header(int column) const { return m_headers[static_cast<std::size_t>(column)]; }
  void setHeader(int column, const QString& header) {
    m_headers[static_cast<std::size_t>(column)] = header;
    emit headerDataChanged(Qt::Horizontal, column, column);
  }

  void clear() {
    beginResetModel();
    m_texts = com::TextBlocks();
    m_cells = com::BlockVector<com::TextBlocks::Place>();
    m_count = 0;
    m_joined = 0;
    endResetModel();
  }

  // A new row at the end, with its first cell; joined at once when `join` is true.
  std::int32_t append(std::string_view first, bool join) {
    const com::TextBlocks::Place place = m_texts.store(first);
    m_cells.grow(static_cast<std::size_t>(m_width));
    m_cells[static_cast<std::size_t>(m_count) * m_width] = place;
    const std::int32_t row = m_count++;
    if (join) this->join();
    return row;
  }

  void join() {
    if (m_joined == m_count) return;
    beginInsertRows(QModelIndex(), m_joined, m_count - 1);
    m_joined = m_count;
    endInsertRows();
  }

  // The cell's new text; the view hears of it when the row is joined.
  void set(std::int32_t row, int column, std::string_view value) {
    com::TextBlocks::Place& place = cell(row, column);
    if (row >= m_joined && place.size == 0) {  // the usual case: the first text of a waiting row's cell
      place = m_texts.store(value);
      return;
    }
    change(row, column, value);
  }

  // A text that replaces one, or goes to a row the view knows of.
  Q_NEVER_INLINE void change(std::int32_t row, int column, std::string_view value) {
    m_texts.replace(cell(row, column), value);
    if (m_texts.unused() > CompactAt && m_texts.unused() > m_texts.size() / 2) compact();
    if (row < m_joined) {
      const QModelIndex changed = index(row, column);
      emit dataChanged(changed, changed);
    }
  }

  std::string_view text(std::int32_t row, int column) const {
    return m_texts.text(const_cast<Rows*>(this)->cell(row, column));
  }

 private:
  static constexpr std::size_t CompactAt = std::size_t{1} << 20;  // unused bytes before they are given back

  static bool isTextRole(int role) { return role == Qt::DisplayRole || role == Qt::EditRole; }
  bool isCell(const QModelIndex& index) const {
    return index.isValid() && index.model() == this && index.row() < m_joined && index.column() < m_width;
  }
  com::TextBlocks::Place& cell(std::int32_t row, int column) {
    return m_cells[static_cast<std::size_t>(row) * m_width + column];
  }

  // The texts stored again, in cell order, without the bytes that no cell uses.
  void compact() {
    com::TextBlocks texts;
    for (std::size_t i = 0; i < m_cells.size(); ++i) m_cells[i] = texts.store(m_texts.text(m_cells[i]));
    m_texts = std::move(texts);
  }

  std::vector<QString> m_headers;                    // one per column added
  com::TextBlocks m_texts;                           // the cells' texts
  com::BlockVector<com::TextBlocks::Place> m_cells;  // row by row, m_width cells each
  int m_width = 1;                                   // cells per row: the columns, at least one
  std::int32_t m_count = 0;                          // rows
  std::int32_t m_joined = 0;                         // rows the view knows of: the first ones
};

namespace {

// Shows a cell's tool tip as plain text: Qt's tool tip takes a text that looks like markup for
// markup, and a cell holds values from the database.
class PlainToolTips final : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                 const QModelIndex& index) override {
    if (!event || !view || event->type() != QEvent::ToolTip)
      return QStyledItemDelegate::helpEvent(event, view, option, index);
    const QString tip = index.isValid() ? index.data(Qt::ToolTipRole).toString() : QString();
    const QRect cell = index.isValid() ? view->visualRect(index) : QRect();
    // The text escaped as markup that keeps its lines as they are, since any text given to a tool
    // tip may be taken for markup.
    const QString shown =
        tip.isEmpty() ? tip : QStringLiteral("<p style=\"white-space:pre\">") + tip.toHtmlEscaped() + "</p>";
    QToolTip::showText(event->globalPos(), shown, view,
                       QRect(view->viewport()->mapToGlobal(cell.topLeft()), cell.size()));
    event->setAccepted(!tip.isEmpty());
    return event->isAccepted();
  }
};

}  // namespace

ListView::ListView(QWidget* parent, const std::string& name, const std::string& tag)
    : QTreeView(parent), m_rows(new Rows(this)) {
  identify(*this, name, tag);
  setModel(m_rows);
  setItemDelegate(new PlainToolTips(this));
  setRootIsDecorated(false);
  setItemsExpandable(false);
  setUniformRowHeights(true);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setAllColumnsShowFocus(true);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  header()->setStretchLastSection(false);
  header()->setSectionsMovable(false);
}

ListView::~ListView() = default;

void ListView::AddColumn(const std::string& header, int widthTwips) {
  const int column = m_columns++;
  m_rows->addColumn(qs(header));
  setColumnWidth(column, toPixels(widthTwips));
}

std::int32_t ListView::ColumnCount() const {
  return m_columns;
}

std::string ListView::ColumnHeader(std::int32_t column) const {
  if (column < 0 || column >= m_columns) raiseOutOfBounds();
  return utf8(m_rows->header(column));
}

void ListView::SetColumnHeader(std::int32_t column, const std::string& header) {
  if (column < 0 || column >= m_columns) raiseOutOfBounds();
  m_rows->setHeader(column, qs(header));
}

void ListView::Clear() {
  m_rows->clear();
}

std::int32_t ListView::AddRow(std::string_view text) {
  // A hidden list gathers its new rows and joins them to the model all at once.
  return m_rows->append(text, isVisible());
}

void ListView::SetSubItem(std::int32_t row, std::int32_t column, std::string_view text) {
  if (column < 1 || column >= m_rows->width() || row < 0 || row >= m_rows->count()) raiseOutOfBounds();
  m_rows->set(row, column, text);
}

std::int32_t ListView::RowCount() const {
  return m_rows->count();
}

std::string ListView::RowText(std::int32_t row, std::int32_t column) const {
  checkColumn(column);
  checkRow(row);
  return std::string(m_rows->text(row, column));
}

std::int32_t ListView::SelectedRow() const {
  // The selection's row from the model, rather than a search of the rows.
  const QItemSelection selection = selectionModel()->selection();
  return selection.isEmpty() ? -1 : selection.first().top();
}

void ListView::SetSelectedRow(std::int32_t row) {
  if (row == -1) {
    clearSelection();
    setCurrentIndex(QModelIndex());
    return;
  }
  setCurrentIndex(RowIndex(row));
}

void ListView::EnsureVisible(std::int32_t row) {
  scrollTo(RowIndex(row));
}

QModelIndex ListView::RowIndex(std::int32_t row) {
  checkRow(row);
  m_rows->join();
  return m_rows->index(row, 0);
}

void ListView::showEvent(QShowEvent* event) {
  m_rows->join();
  QTreeView::showEvent(event);
}

void ListView::mouseDoubleClickEvent(QMouseEvent* event) {
  QTreeView::mouseDoubleClickEvent(event);
  emit DblClick();
}

void ListView::checkRow(std::int32_t row) const {
  if (row < 0 || row >= m_rows->count()) raiseOutOfBounds();
}

void ListView::checkColumn(std::int32_t column) const {
  if (column < 0 || column >= m_rows->width()) raiseOutOfBounds();
}

}  // namespace toolkit
