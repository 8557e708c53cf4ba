#include "BasicInfoPanel.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>
#include <algorithm>
#include <cctype>
#include <exception>

#include "com/Failure.h"
#include "com/Strings.h"
#include "meslib/MesLibrary.h"
#include "toolkit/Events.h"
#include "toolkit/Twips.h"

namespace meslib {

namespace {

// Field rows are laid out in this many label and value pairs side by side.
constexpr int FieldsPerRow = 3;

bool isPlainIdentifier(const std::string& text) {
  if (text.empty()) return false;
  const auto first = static_cast<unsigned char>(text.front());
  if (!std::isalpha(first) && first != '_') return false;
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (!std::isalnum(u) && u != '_') return false;
  }
  return true;
}

// The texts come from the host's INI and go into a statement text, so only plain identifiers
// pass: a table may be qualified by its owner ("OWNER.TABLE").
void checkTable(const std::string& table) {
  const auto dot = table.find('.');
  const bool plain = dot == std::string::npos ? isPlainIdentifier(table)
                                              : isPlainIdentifier(table.substr(0, dot)) &&
                                                    isPlainIdentifier(table.substr(dot + 1));
  if (!plain)
    com::raise(com::failures::InvalidArgument,
               "BasicInfo: the table \"" + table + "\" is not a plain identifier; the panel refuses it");
}

void checkItemColumn(const std::string& column) {
  if (!isPlainIdentifier(column))
    com::raise(com::failures::InvalidArgument, "BasicInfo: the item column \"" + column +
                                                   "\" is not a plain identifier; the panel refuses it");
}

// The most columns the panel shows: as many as a table of the site's server can have. A longer
// list is no table's and would only keep the host busy building fields.
constexpr std::size_t MaxColumns = 1000;

// "A, B,C" -> {"A", "B", "C"}; blanks around the names are allowed, anything else is refused.
std::vector<std::string> parseColumns(const std::string& columns) {
  const auto count = static_cast<std::size_t>(std::count(columns.begin(), columns.end(), ',')) + 1;
  if (count > MaxColumns)
    com::raise(com::failures::InvalidArgument, "BasicInfo: the column list names " + std::to_string(count) +
                                                   " columns; the panel shows at most " +
                                                   std::to_string(MaxColumns));
  std::vector<std::string> names;
  std::size_t start = 0;
  while (true) {
    const auto comma = columns.find(',', start);
    const std::string name = com::text::trim(
        columns.substr(start, comma == std::string::npos ? comma : comma - start), com::text::SpacesAndTabs);
    if (!isPlainIdentifier(name))
      com::raise(com::failures::InvalidArgument, "BasicInfo: the column \"" + name +
                                                     "\" of the column list \"" + columns +
                                                     "\" is not a plain identifier; the panel refuses it");
    names.push_back(name);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return names;
}

}  // namespace

BasicInfoPanel::~BasicInfoPanel() {
  destroyWidgets();
}

void BasicInfoPanel::Configure(const std::string& table, const std::string& columns,
                               const std::string& itemColumn) {
  // Checked when they are used (LoadItem), so that a bad setting is reported where it hurts.
  m_table = table;
  m_columns = columns;
  m_itemColumn = itemColumn;
}

ado::Variant BasicInfoPanel::Attach(toolkit::Frame& container, com::Ref<com::IUnknown>& panelForm,
                                    std::int32_t mode, bool flag) {
  if (mode != LotKind && mode != ItemKind)
    com::raise(com::failures::InvalidArgument,
               "BasicInfo: Attach mode " + std::to_string(mode) + " is neither 1 (lot) nor 2 (item)");
  destroyWidgets();
  m_mode = mode;
  buildWidgets(container, mode, flag);
  // Show the field labels at once when the settings are sound; LoadItem reports them otherwise.
  try {
    ensureFields(parseColumns(m_columns));
  } catch (const com::Failure&) {
  }
  showEntry({}, mode);
  panelForm = com::Ref<com::IUnknown>(static_cast<host::BasicInfo*>(this));
  return true;
}

void BasicInfoPanel::Initialize() {
  m_itemId.clear();
  if (!m_root) return;
  clearFields();
  showEntry({}, m_mode);
}

ado::Variant BasicInfoPanel::LoadItem(const std::string& itemId, com::Ref<host::MesDatabase>& database) {
  checkTable(m_table);
  const std::vector<std::string> columns = parseColumns(m_columns);
  checkItemColumn(m_itemColumn);
  if (!m_root) com::raise(com::failures::ObjectNotSet, "BasicInfo: the panel is not attached to a frame");

  std::string select;
  for (const auto& column : columns) select += (select.empty() ? "" : ", ") + column;
  const std::string query = "SELECT " + select + " FROM " + m_table + " WHERE " + m_itemColumn + " = ?";
  // Read first: a failing query leaves the old item on show.
  com::Ref<ado::Recordset> rs = database->OpenRecordset(query, {itemId});
  std::vector<std::string> values(columns.size());
  const bool found = rs && !rs->Eof();
  if (found)
    for (std::size_t i = 0; i < columns.size(); ++i)
      values[i] = rs->Field(static_cast<std::int32_t>(i)).toTextOrEmpty();

  ensureFields(columns);
  for (std::size_t i = 0; i < m_fields.size(); ++i) m_fields[i].value->SetText(values[i]);
  m_itemId = itemId;
  showEntry(itemId, m_cboItemKind->ListIndex() + 1);
  return found;
}

std::uint32_t BasicInfoPanel::Advise(host::BasicInfoEvents* sink) {
  if (!sink) com::raise(com::failures::ObjectNotSet, "BasicInfo: no event sink to connect");
  return m_sinks.add(sink);
}

void BasicInfoPanel::Unadvise(std::uint32_t cookie) {
  m_sinks.remove(cookie);
}

QWidget* BasicInfoPanel::Window() noexcept {
  return m_root.data();
}

void BasicInfoPanel::buildWidgets(toolkit::Frame& container, std::int32_t mode, bool showButtons) {
  using toolkit::toPixels;
  auto* root = new toolkit::Frame(&container, "fraBasicInfo", mode == LotKind ? "LotBasic" : "ItemBasic");
  root->SetCaption(mode == LotKind ? "货批基本信息" : "物料基本信息");
  // Covers the container entirely, its caption included: the panel brings its own.
  root->setAutoFillBackground(true);
  root->setGeometry(container.rect());
  m_root = root;

  auto* outer = new QVBoxLayout(root);
  outer->setContentsMargins(toPixels(120), toPixels(60), toPixels(120), toPixels(90));
  outer->setSpacing(toPixels(90));

  auto* entry = new QHBoxLayout;
  entry->setSpacing(toPixels(90));
  auto* lblItemName = new toolkit::Label(root, "lblItemName", "ItemName");
  lblItemName->SetCaption("编号:");
  lblItemName->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  entry->addWidget(lblItemName);

  m_cboItemKind = new toolkit::ComboBox(root, "cboItemKind", "ItemKind");
  m_cboItemKind->AddItem("货批");
  m_cboItemKind->AddItem("物料");
  m_cboItemKind->setFixedSize(toPixels(1035), toPixels(300));
  entry->addWidget(m_cboItemKind.get());

  m_txtItemName = new toolkit::TextBox(root, "txtItemName");
  m_txtItemName->setFixedSize(toPixels(3000), toPixels(300));
  entry->addWidget(m_txtItemName.get());

  const auto button = [&](const char* name, const char* tag, const char* caption) {
    auto* b = new toolkit::CommandButton(root, name, tag);
    b->SetCaption(caption);
    b->setFixedSize(toPixels(1035), toPixels(315));
    return b;
  };
  m_cmdLoadItem = button("cmdLoadItem", "LoadItem", "载入");
  entry->addWidget(m_cmdLoadItem.get());
  entry->addStretch(1);
  m_cmdParameter = button("cmdParameter", "Parameter", "参数");
  m_cmdProperty = button("cmdProperty", "Property", "属性");
  entry->addWidget(m_cmdParameter.get());
  entry->addWidget(m_cmdProperty.get());
  m_cmdParameter->setVisible(showButtons);
  m_cmdProperty->setVisible(showButtons);
  outer->addLayout(entry);

  m_fieldArea = new QWidget(root);
  outer->addWidget(m_fieldArea.data(), 1);

  // Enter in the entry and the load button both confirm it.
  if (auto* line = qobject_cast<QLineEdit*>(m_txtItemName->editor()))
    toolkit::onEvent(line, &QLineEdit::returnPressed, [this] { confirmEntry(); });
  toolkit::onEvent(m_cmdLoadItem.get(), &QToolButton::clicked, [this] { confirmEntry(); });
  toolkit::onEvent(m_cmdParameter.get(), &QToolButton::clicked, [this] { raiseParameterButtonClicked(); });
  toolkit::onEvent(m_cmdProperty.get(), &QToolButton::clicked, [this] { raisePropertyButtonClicked(); });

  root->show();
}

void BasicInfoPanel::destroyWidgets() noexcept {
  m_fields.clear();
  m_fieldColumns.clear();
  if (m_root) {
    // The widgets may be inside one of their own signals (a handler let go of the panel), so
    // they are cut off from the panel now and deleted once control is back in the event loop.
    // Blocking their signals (rather than disconnecting everything) still lets destroyed() reach
    // those who track the widgets, such as Qt's accessibility cache, so nothing outlives them.
    m_root->hide();
    for (QObject* child : m_root->findChildren<QObject*>()) child->blockSignals(true);
    m_root->deleteLater();
  }
  m_root = nullptr;
}

void BasicInfoPanel::ensureFields(const std::vector<std::string>& columns) {
  if (!m_fieldArea || columns == m_fieldColumns) return;
  m_fields.clear();
  delete m_fieldArea->layout();
  for (QObject* child : m_fieldArea->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) delete child;

  using toolkit::toPixels;
  auto* grid = new QGridLayout(m_fieldArea.data());
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setHorizontalSpacing(toPixels(90));
  grid->setVerticalSpacing(toPixels(45));
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const int row = static_cast<int>(i) / FieldsPerRow;
    const int pair = static_cast<int>(i) % FieldsPerRow;
    // Labels carry the column name, and a tag by which a caption file may give it a text.
    auto* label =
        new toolkit::Label(m_fieldArea.data(), "lblField" + std::to_string(i), "Field." + columns[i]);
    label->SetCaption(columns[i]);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto* value = new toolkit::TextBox(m_fieldArea.data(), "txtField" + std::to_string(i));
    value->SetLocked(true);
    value->setFixedHeight(toPixels(300));
    value->setMinimumWidth(toPixels(1500));
    grid->addWidget(label, row, pair * 2);
    grid->addWidget(value, row, pair * 2 + 1);
    grid->setColumnStretch(pair * 2 + 1, 1);
    label->show();
    value->show();
    m_fields.push_back({label, value});
  }
  grid->setRowStretch(static_cast<int>((columns.size() + FieldsPerRow - 1) / FieldsPerRow), 1);
  m_fieldColumns = columns;
}

void BasicInfoPanel::clearFields() {
  for (auto& field : m_fields) field.value->SetText({});
}

void BasicInfoPanel::showEntry(const std::string& itemId, std::int32_t kind) {
  m_txtItemName->SetText(itemId);
  // Setting the kind raises the list's Click, which the panel does not listen to.
  m_cboItemKind->SetListIndex(kind == ItemKind ? 1 : 0);
  m_itemKind = kind == ItemKind ? ItemKind : LotKind;
}

void BasicInfoPanel::confirmEntry() {
  // Keep the panel alive while its subscribers run: one of them may let go of it.
  const com::Ref<host::BasicInfo> self(this);
  const std::string requested = com::text::trim(m_txtItemName->Text(), com::text::SpacesAndTabs);
  const std::int32_t kind = m_cboItemKind->ListIndex() == 1 ? ItemKind : LotKind;
  // The entry goes back to the item on show: the old one unless a subscriber reloaded the panel.
  const auto restore = [this] {
    if (m_root) showEntry(m_itemId, m_itemKind);
  };
  if (requested.empty()) {
    restore();
    return;
  }
  bool accept = true;
  try {
    m_sinks.raise([&](host::BasicInfoEvents& sink) { sink.ItemChanged(requested, kind, accept); });
  } catch (...) {
    // A subscriber that fails has not accepted the item; the event connection reports the failure.
    restore();
    throw;
  }
  // Whatever the subscribers did, the entry ends up naming the item the fields show: the new one
  // when a subscriber accepted and reloaded the panel (LoadItem), else the old one - also when one
  // accepted but failed before reloading.
  restore();
}

void BasicInfoPanel::raiseParameterButtonClicked() {
  const com::Ref<host::BasicInfo> self(this);
  m_sinks.raise([](host::BasicInfoEvents& sink) { sink.ParameterButtonClicked(); });
}

void BasicInfoPanel::raisePropertyButtonClicked() {
  const com::Ref<host::BasicInfo> self(this);
  m_sinks.raise([](host::BasicInfoEvents& sink) { sink.PropertyButtonClicked(); });
}

com::Ref<host::BasicInfo> createBasicInfo() {
  return com::make<BasicInfoPanel>();
}

}  // namespace meslib
