// Variant: a value of a record field or a late-bound argument. Empty, Null, boolean, 64-bit
// integer, double or text.
//
// Conversions follow the host runtime: to text, integers plainly, doubles with up to 15
// significant digits and no trailing zeros, booleans "True"/"False", Empty as "", and Null raising
// failure 94 ("Invalid use of Null").
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace ado {

class Variant {
 public:
  enum class Kind { Empty, Null, Boolean, Integer, Double, Text };
  struct NullTag {};

  Variant() = default;  // Empty
  Variant(NullTag) : m_value(NullTag{}) {}
  Variant(bool v) : m_value(v) {}
  Variant(int v) : m_value(std::int64_t{v}) {}
  Variant(std::int64_t v) : m_value(v) {}
  Variant(double v) : m_value(v) {}
  Variant(std::string v) : m_value(std::move(v)) {}
  Variant(std::string_view v) : m_value(std::string(v)) {}
  Variant(const char* v) : m_value(std::string(v)) {}

  static Variant null() { return Variant(NullTag{}); }

  Kind kind() const noexcept { return static_cast<Kind>(m_value.index()); }
  bool isEmpty() const noexcept { return kind() == Kind::Empty; }
  bool isNull() const noexcept { return kind() == Kind::Null; }

  // Text as the runtime converts it; Null raises 94.
  std::string toText() const;
  // Text, with Null as "" (for display where a missing value shows as blank).
  std::string toTextOrEmpty() const;
  // Whole number; Null raises 94, text that is no number raises 13, out of range raises 6.
  std::int64_t toInteger() const;
  double toDouble() const;
  bool toBool() const;

  friend bool operator==(const Variant&, const Variant&) = default;

 private:
  std::variant<std::monostate, NullTag, bool, std::int64_t, double, std::string> m_value;
  friend struct VariantAccess;

 public:
  const auto& storage() const noexcept { return m_value; }
};

inline bool operator==(Variant::NullTag, Variant::NullTag) { return true; }

}  // namespace ado
