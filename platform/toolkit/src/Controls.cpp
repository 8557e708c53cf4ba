#include "toolkit/Controls.h"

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
#include <utility>

#include "com/Failure.h"
#include "toolkit/Control.h"
#include "toolkit/Twips.h"
#include "toolkit/Utf8.h"

namespace toolkit {

namespace {

constexpr std::int32_t InvalidArrayIndex = 381;
constexpr std::int32_t IndexOutOfBounds = 35600;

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
  const QSignalBlocker quiet(this);
  const int before = currentIndex();
  addItem(qs(text));
  if (before < 0) setCurrentIndex(-1);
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

namespace {

// A row's cell, or nullptr for a column it has no cell in.
const std::string* cellOf(const ListView::Cells& cells, int column) {
  return column >= 0 && static_cast<std::size_t>(column) < cells.size() ? &cells[column] : nullptr;
}

void putCell(ListView::Cells& cells, int column, std::string text) {
  if (cells.size() <= static_cast<std::size_t>(column)) cells.resize(column + 1);
  cells[column] = std::move(text);
}

// A row of a ListView: each cell's tool tip is its text, so that a text cut at the column's edge can
// still be read whole. The row keeps its cells' texts itself, as the UTF-8 it was given, and makes
// a QString of a cell only when the view asks for its text or tool tip: of a list of 100,000 rows
// the view asks for the few it paints, so the rows are neither converted nor held twice.
class ListRow final : public QTreeWidgetItem {
 public:
  static constexpr int Type = QTreeWidgetItem::UserType + 1;
  explicit ListRow(ListView::Cells cells) : QTreeWidgetItem(Type), m_cells(std::move(cells)) {}

  const std::string* cell(int column) const { return cellOf(m_cells, column); }
  // A row in a shown list tells the view of the change (announce); a hidden list lays its rows out
  // afresh when it is shown, so it need not hear of each one.
  void setCell(int column, std::string text, bool announce) {
    putCell(m_cells, column, std::move(text));
    if (announce) emitDataChanged();
  }

  QVariant data(int column, int role) const override {
    if (!isCellRole(role) && role != Qt::ToolTipRole) return QTreeWidgetItem::data(column, role);
    const std::string* text = cell(column);
    return text ? QVariant(qs(*text)) : QVariant();
  }

  void setData(int column, int role, const QVariant& value) override {
    if (!isCellRole(role) || column < 0) {
      QTreeWidgetItem::setData(column, role, value);
      return;
    }
    setCell(column, utf8(value.toString()), true);
  }

 private:
  static bool isCellRole(int role) { return role == Qt::DisplayRole || role == Qt::EditRole; }
  ListView::Cells m_cells;
};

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

ListView::ListView(QWidget* parent, const std::string& name, const std::string& tag) : QTreeWidget(parent) {
  identify(*this, name, tag);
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
  setHeaderLabels({QString()});
}

void ListView::AddColumn(const std::string& header, int widthTwips) {
  const int column = m_columns++;
  setColumnCount(std::max(1, m_columns));
  headerItem()->setText(column, qs(header));
  setColumnWidth(column, toPixels(widthTwips));
}

std::int32_t ListView::ColumnCount() const {
  return m_columns;
}

std::string ListView::ColumnHeader(std::int32_t column) const {
  if (column < 0 || column >= m_columns) com::raise(IndexOutOfBounds, "Index out of bounds");
  return utf8(headerItem()->text(column));
}

void ListView::SetColumnHeader(std::int32_t column, const std::string& header) {
  if (column < 0 || column >= m_columns) com::raise(IndexOutOfBounds, "Index out of bounds");
  headerItem()->setText(column, qs(header));
}

ListView::~ListView() = default;

void ListView::Clear() {
  m_waiting.clear();
  clear();
}

std::int32_t ListView::AddRow(std::string text) {
  Cells cells;
  cells.reserve(std::max(1, m_columns));  // room for the columns SetSubItem fills next
  cells.push_back(std::move(text));
  if (!isVisible()) {
    // A hidden list keeps its new rows as texts and makes their items all at once (settle).
    m_waiting.push_back(std::move(cells));
    return RowCount() - 1;
  }
  // The texts are set before the row joins the list, so that adding it is one insertion.
  auto* item = new ListRow(std::move(cells));
  addTopLevelItem(item);
  return RowCount() - 1;  // appended at the end: no search for it
}

void ListView::SetSubItem(std::int32_t index, std::int32_t column, std::string text) {
  if (column < 1 || column >= std::max(1, m_columns)) com::raise(IndexOutOfBounds, "Index out of bounds");
  if (Cells* cells = waiting(index)) {
    putCell(*cells, column, std::move(text));
    return;
  }
  QTreeWidgetItem* item = row(index);
  if (item->type() == ListRow::Type) {
    static_cast<ListRow*>(item)->setCell(column, std::move(text), isVisible());
    return;
  }
  const QSignalBlocker quiet(isVisible() ? nullptr : model());
  item->setText(column, qs(text));
}

std::int32_t ListView::RowCount() const {
  return topLevelItemCount() + static_cast<std::int32_t>(m_waiting.size());
}

std::string ListView::RowText(std::int32_t index, std::int32_t column) const {
  if (column < 0 || column >= std::max(1, m_columns)) com::raise(IndexOutOfBounds, "Index out of bounds");
  const std::string* text = nullptr;
  if (const Cells* cells = const_cast<ListView*>(this)->waiting(index)) {
    text = cellOf(*cells, column);
  } else {
    const QTreeWidgetItem* item = row(index);
    if (item->type() != ListRow::Type) return utf8(item->text(column));
    text = static_cast<const ListRow*>(item)->cell(column);
  }
  return text ? *text : std::string();
}

std::int32_t ListView::SelectedRow() const {
  // The selection's row from the model, rather than a search of the rows for its item.
  const QItemSelection selection = selectionModel()->selection();
  return selection.isEmpty() ? -1 : selection.first().top();
}

void ListView::SetSelectedRow(std::int32_t index) {
  if (index == -1) {
    clearSelection();
    setCurrentItem(nullptr);
    return;
  }
  settle();
  setCurrentItem(row(index));
}

void ListView::EnsureVisible(std::int32_t index) {
  settle();
  scrollToItem(row(index));
}

void ListView::showEvent(QShowEvent* event) {
  settle();
  QTreeWidget::showEvent(event);
}

void ListView::settle() {
  if (m_waiting.empty()) return;
  QList<QTreeWidgetItem*> items;
  items.reserve(static_cast<qsizetype>(m_waiting.size()));
  for (Cells& cells : std::exchange(m_waiting, {})) items.append(new ListRow(std::move(cells)));
  addTopLevelItems(items);
}

ListView::Cells* ListView::waiting(std::int32_t index) {
  if (m_waiting.empty()) return nullptr;
  const std::int32_t inserted = topLevelItemCount();
  if (index < inserted || index - inserted >= static_cast<std::int32_t>(m_waiting.size())) return nullptr;
  return &m_waiting[index - inserted];
}

void ListView::mouseDoubleClickEvent(QMouseEvent* event) {
  QTreeWidget::mouseDoubleClickEvent(event);
  emit DblClick();
}

QTreeWidgetItem* ListView::row(std::int32_t index) const {
  if (index < 0 || index >= topLevelItemCount()) com::raise(IndexOutOfBounds, "Index out of bounds");
  return topLevelItem(index);
}

}  // namespace toolkit
