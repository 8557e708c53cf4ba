#include "ado/Recordset.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_set>
#include <utility>

#include "com/Failure.h"
#include "com/Strings.h"

namespace ado {
namespace {

// ADO's failure numbers for a cursor without a current row and for an unknown field.
constexpr std::int32_t NoCurrentRecord = 3021;
constexpr std::int32_t ItemNotFound = 3265;

// Equal texts, the lengths compared first and a name of 8 to 16 bytes as two words, which tells
// most names of a record apart without a call.
bool sameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  const std::size_t n = a.size();
  if (n < 8 || n > 16) return a == b;
  std::uint64_t a1, a2, b1, b2;
  std::memcpy(&a1, a.data(), 8);
  std::memcpy(&b1, b.data(), 8);
  std::memcpy(&a2, a.data() + n - 8, 8);
  std::memcpy(&b2, b.data() + n - 8, 8);
  return a1 == b1 && a2 == b2;
}

}  // namespace

// The representation of a Variant, for reading and filling values without copies of their texts.
struct VariantAccess {
  static const auto& of(const Variant& v) { return v.m_value; }
  static auto& of(Variant& v) { return v.m_value; }
};

void Recordset::Rows::add(const Variant& value) {
  const auto& v = VariantAccess::of(value);
  switch (value.kind()) {
    case Variant::Kind::Empty:
      next().kind = Variant::Kind::Empty;
      return;
    case Variant::Kind::Null:
      addNull();
      return;
    case Variant::Kind::Boolean: {
      Value& stored = next();
      stored.kind = Variant::Kind::Boolean;
      stored.bits = std::get<bool>(v) ? 1 : 0;
      return;
    }
    case Variant::Kind::Integer:
      addInteger(std::get<std::int64_t>(v));
      return;
    case Variant::Kind::Double:
      addDouble(std::get<double>(v));
      return;
    case Variant::Kind::Text:
      addText(std::get<std::string>(v));
      return;
  }
}

void Recordset::Rows::addInteger(std::int64_t value) {
  Value& stored = next();
  stored.kind = Variant::Kind::Integer;
  stored.bits = static_cast<std::uint64_t>(value);
}

void Recordset::Rows::addDouble(double value) {
  Value& stored = next();
  stored.kind = Variant::Kind::Double;
  std::memcpy(&stored.bits, &value, sizeof value);
}

void Recordset::Rows::addText(std::string_view text) {
  const com::TextBlocks::Place place = m_texts.store(text);
  Value& stored = next();
  stored.kind = Variant::Kind::Text;
  stored.bits = place.offset | (std::uint64_t{place.size} << 32);
}

void Recordset::Rows::read(std::size_t index, Variant& into) const {
  const Value& value = m_values[index];
  auto& v = VariantAccess::of(into);
  switch (value.kind) {
    case Variant::Kind::Empty:
      v.emplace<std::monostate>();
      return;
    case Variant::Kind::Null:
      v.emplace<Variant::NullTag>();
      return;
    case Variant::Kind::Boolean:
      v.emplace<bool>(value.bits != 0);
      return;
    case Variant::Kind::Integer:
      v.emplace<std::int64_t>(static_cast<std::int64_t>(value.bits));
      return;
    case Variant::Kind::Double: {
      double d = 0;
      std::memcpy(&d, &value.bits, sizeof d);
      v.emplace<double>(d);
      return;
    }
    case Variant::Kind::Text: {
      const std::string_view text = this->text(value);
      if (auto* held = std::get_if<std::string>(&v))
        held->assign(text);  // the text the field held before keeps its room
      else
        v.emplace<std::string>(text);
      return;
    }
  }
}

Recordset::Recordset(std::vector<std::string> fieldNames, std::vector<Row> rows)
    : m_names(std::move(fieldNames)), m_rows(m_names.size()) {
  // A row with fewer values than fields reads the missing ones as Null; extra values are an error
  // of the caller that built the rows.
  for (const Row& row : rows) {
    if (row.size() > m_names.size())
      com::raise(com::failures::InvalidArgument,
                 "Recordset row has more values than the recordset has fields");
    for (const Variant& value : row) m_rows.add(value);
    for (std::size_t i = row.size(); i < m_names.size(); ++i) m_rows.addNull();
  }
  index();
}

Recordset::Recordset(std::vector<std::string> fieldNames, Rows rows)
    : m_names(std::move(fieldNames)), m_rows(std::move(rows)) {
  const std::size_t fields = m_names.size();
  if (m_rows.fields() != fields || (fields > 0 && m_rows.m_values.size() % fields != 0) ||
      (fields == 0 && m_rows.m_values.size() != 0))
    com::raise(com::failures::InvalidArgument,
               "Recordset rows do not have as many values as the recordset has fields");
  index();
}

void Recordset::index() {
  m_folded.reserve(m_names.size());
  for (const std::string& name : m_names) m_folded.push_back(com::text::lower(name));
  const std::unordered_set<std::string_view> distinct(m_folded.begin(), m_folded.end());
  m_distinctNames = distinct.size() == m_folded.size();
  m_count = static_cast<std::int32_t>(m_rows.count());
  m_current.resize(m_names.size());
}

com::Ref<Recordset> Recordset::create(std::vector<std::string> fieldNames, std::vector<Row> rows) {
  return com::make<Recordset>(std::move(fieldNames), std::move(rows));
}

com::Ref<Recordset> Recordset::create(std::vector<std::string> fieldNames, Rows rows) {
  return com::make<Recordset>(std::move(fieldNames), std::move(rows));
}

bool Recordset::Eof() const noexcept {
  return m_position >= m_count;
}

bool Recordset::Bof() const noexcept {
  return m_count == 0;
}

void Recordset::MoveFirst() noexcept {
  m_position = 0;
}

void Recordset::MoveNext() {
  if (Eof()) com::raise(NoCurrentRecord);
  ++m_position;
}

std::int32_t Recordset::RecordCount() const noexcept {
  return m_count;
}

std::int32_t Recordset::FieldCount() const noexcept {
  return static_cast<std::int32_t>(m_names.size());
}

std::string Recordset::FieldName(std::int32_t position) const {
  if (position < 0 || position >= FieldCount()) com::raise(ItemNotFound);
  return m_names[static_cast<std::size_t>(position)];
}

const Variant& Recordset::Field(std::int32_t position) const {
  // The field is looked up first: an unknown field is 3265 whether or not there is a current row.
  if (position < 0 || position >= FieldCount()) com::raise(ItemNotFound);
  if (Eof()) com::raise(NoCurrentRecord);
  Current& current = m_current[static_cast<std::size_t>(position)];
  if (current.row != m_position) {
    m_rows.read(static_cast<std::size_t>(m_position) * m_names.size() + static_cast<std::size_t>(position),
                current.value);
    current.row = m_position;
  }
  return current.value;
}

const Variant& Recordset::Field(std::string_view name) const {
  return Field(fieldIndex(name));
}

std::string_view Recordset::FieldText(std::string_view name, std::string& converted) const {
  return fieldText(name, converted, false);
}

std::string_view Recordset::FieldTextOrEmpty(std::string_view name, std::string& converted) const {
  return fieldText(name, converted, true);
}

std::string_view Recordset::fieldText(std::string_view name, std::string& converted, bool nullAsEmpty) const {
  const std::int32_t position = fieldIndex(name);
  if (Eof()) com::raise(NoCurrentRecord);
  const Rows::Value& value =
      m_rows.at(static_cast<std::size_t>(m_position) * m_names.size() + static_cast<std::size_t>(position));
  if (value.kind == Variant::Kind::Text) return m_rows.text(value);
  const Variant& field = Field(position);
  converted = nullAsEmpty ? field.toTextOrEmpty() : field.toText();  // toText raises 94 for Null
  return converted;
}

std::int32_t Recordset::fieldIndex(std::string_view name) const {
  // Looked up once per field read. A name spelt as the field's is that field when no other name
  // differs from it in case alone; otherwise the name is folded once and compared whole. The search
  // begins after the field found last, the one read next when a row is read field by field.
  const std::size_t count = m_names.size();
  if (m_distinctNames && count > 0) {
    std::size_t i = std::min<std::size_t>(m_nextLookup, count - 1);
    for (std::size_t tried = 0; tried < count; ++tried, i = i + 1 == count ? 0 : i + 1) {
      if (sameText(m_names[i], name)) {
        m_nextLookup = static_cast<std::uint32_t>(i + 1 == count ? 0 : i + 1);
        return static_cast<std::int32_t>(i);
      }
    }
  }
  return foldedIndex(name);
}

std::int32_t Recordset::foldedIndex(std::string_view name) const {
  char buffer[64];
  std::string longer;
  std::string_view key;
  if (name.size() <= sizeof buffer) {
    for (std::size_t i = 0; i < name.size(); ++i) buffer[i] = com::text::lowerAscii(name[i]);
    key = std::string_view(buffer, name.size());
  } else {
    longer = com::text::lower(name);
    key = longer;
  }
  for (std::size_t i = 0; i < m_folded.size(); ++i)
    if (m_folded[i] == key) return static_cast<std::int32_t>(i);
  com::raise(ItemNotFound);
}

}  // namespace ado
