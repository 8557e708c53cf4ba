// Recordset: the rows of one query, all read when it was opened (a static cursor).
//
// Fields are found by position (from 0) or by name, names matching without regard to case.
// Reading a field with no current row raises 3021; an unknown field name or position raises 3265;
// MoveNext past the end raises 3021. The cursor can always go back with MoveFirst.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ado/Variant.h"
#include "com/ComObject.h"

namespace ado {

struct IRecordset : com::IUnknown {
  static constexpr com::Guid iid = com::Guid::of("{00000535-0000-0010-8000-00AA006D2EA4}");
};

class Recordset final : public com::ComObject<IRecordset> {
 public:
  using Row = std::vector<Variant>;

  Recordset(std::vector<std::string> fieldNames, std::vector<Row> rows);
  static com::Ref<Recordset> create(std::vector<std::string> fieldNames, std::vector<Row> rows);

  bool Eof() const noexcept;  // past the last row (also true for an empty recordset)
  bool Bof() const noexcept;  // before the first row (true for an empty recordset)
  void MoveFirst() noexcept;
  void MoveNext();
  std::int32_t RecordCount() const noexcept;
  std::int32_t FieldCount() const noexcept;
  std::string FieldName(std::int32_t position) const;

  const Variant& Field(std::int32_t position) const;
  const Variant& Field(std::string_view name) const;

 private:
  std::int32_t fieldIndex(std::string_view name) const;
  std::int32_t foldedIndex(std::string_view name) const;  // the name's field by its folded form
  std::vector<std::string> m_names;
  std::vector<std::string> m_folded;  // the names in lower case, for lookups by name
  bool m_distinctNames = true;        // no two names differ in case alone
  // Where the lookup of the next name begins: after the field found last, since fields are mostly
  // read in their order, row after row. Only a hint (relaxed), so that reading stays const.
  mutable std::atomic<std::uint32_t> m_nextLookup{0};
  std::vector<Row> m_rows;
  std::int32_t m_position = 0;  // index of the current row; m_rows.size() at the end
};

}  // namespace ado
