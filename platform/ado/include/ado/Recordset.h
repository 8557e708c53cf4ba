// Recordset: the rows of one query, all read when it was opened (a static cursor).
//
// Fields are found by position (from 0) or by name, names matching without regard to case.
// Reading a field with no current row raises 3021; an unknown field name or position raises 3265;
// MoveNext past the end raises 3021. The cursor can always go back with MoveFirst.
//
// The rows are kept compactly (Rows): each value in 16 bytes, the texts one after another in
// blocks. A field read gives the current row's value as a Variant of the record set's own, one per
// field, made when the field is read: it stays valid, and unchanged, until the cursor moves. Like
// its cursor, a record set is used by one thread at a time.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ado/Variant.h"
#include "com/Blocks.h"
#include "com/ComObject.h"

namespace ado {

struct IRecordset : com::IUnknown {
  static constexpr com::Guid iid = com::Guid::of("{00000535-0000-0010-8000-00AA006D2EA4}");
};

class Recordset final : public com::ComObject<IRecordset> {
 public:
  using Row = std::vector<Variant>;

  // Rows as they are read, value by value, in the form a record set keeps them.
  class Rows {
   public:
    explicit Rows(std::size_t fields) : m_fields(fields) {}
    // The next value of the row being read; a row has as many values as the record set fields.
    void add(const Variant& value);
    void addNull() { m_values.grow(1); }  // a new value is Null
    void addInteger(std::int64_t value);
    void addDouble(double value);
    void addText(std::string_view text);
    std::size_t fields() const noexcept { return m_fields; }
    std::size_t count() const noexcept { return m_fields ? m_values.size() / m_fields : 0; }  // whole rows

   private:
    friend class Recordset;
    // A value in 16 bytes: its kind and, for a boolean, integer or double, its bits; for a text,
    // its place (offset in the low 32 bits, size in the high).
    struct Value {
      Variant::Kind kind = Variant::Kind::Null;
      std::uint64_t bits = 0;
    };
    Value& next() {
      m_values.grow(1);
      return m_values[m_values.size() - 1];
    }
    void read(std::size_t index, Variant& into) const;  // the value at index, into a Variant
    const Value& at(std::size_t index) const { return m_values[index]; }
    std::string_view text(const Value& value) const {  // of a value of kind Text
      return m_texts.text(
          {static_cast<std::uint32_t>(value.bits), static_cast<std::uint32_t>(value.bits >> 32)});
    }
    std::size_t m_fields;
    com::BlockVector<Value> m_values;  // row by row
    com::TextBlocks m_texts;
  };

  Recordset(std::vector<std::string> fieldNames, std::vector<Row> rows);
  Recordset(std::vector<std::string> fieldNames, Rows rows);  // rows of as many fields as names
  static com::Ref<Recordset> create(std::vector<std::string> fieldNames, std::vector<Row> rows);
  static com::Ref<Recordset> create(std::vector<std::string> fieldNames, Rows rows);

  bool Eof() const noexcept;  // past the last row (also true for an empty recordset)
  bool Bof() const noexcept;  // before the first row (true for an empty recordset)
  void MoveFirst() noexcept;
  void MoveNext();
  std::int32_t RecordCount() const noexcept;
  std::int32_t FieldCount() const noexcept;
  std::string FieldName(std::int32_t position) const;

  const Variant& Field(std::int32_t position) const;
  const Variant& Field(std::string_view name) const;
  // The current row's field as Field(name).toText() (or toTextOrEmpty()) gives it, without making
  // its Variant: a view of the record set's own text, valid as long as the record set, or of
  // `converted`, which then holds the conversion of a value that is no text.
  std::string_view FieldText(std::string_view name, std::string& converted) const;
  std::string_view FieldTextOrEmpty(std::string_view name, std::string& converted) const;

 private:
  void index();  // the names folded, whether two differ in case alone, the fields' current values
  std::int32_t fieldIndex(std::string_view name) const;
  std::int32_t foldedIndex(std::string_view name) const;  // the name's field by its folded form
  std::string_view fieldText(std::string_view name, std::string& converted, bool nullAsEmpty) const;
  std::vector<std::string> m_names;
  std::vector<std::string> m_folded;  // the names in lower case, for lookups by name
  bool m_distinctNames = true;        // no two names differ in case alone
  // Where the lookup of the next name begins: after the field found last, since fields are mostly
  // read in their order, row after row.
  mutable std::uint32_t m_nextLookup = 0;
  Rows m_rows;
  std::int32_t m_count = 0;     // rows
  std::int32_t m_position = 0;  // index of the current row; m_count at the end
  // Each field's value as last read, and the row it was read at (-1 for none).
  struct Current {
    Variant value;
    std::int32_t row = -1;
  };
  mutable std::vector<Current> m_current;
};

}  // namespace ado
