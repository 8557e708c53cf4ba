#include "ado/Variant.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

#include "com/Failure.h"
#include "com/Strings.h"

namespace ado {
namespace {

std::string formatDouble(double v) {
  if (v == 0.0) return "0";  // also -0
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
  // The general form with 15 significant digits drops trailing zeros and switches to an exponent
  // for magnitudes from 1E+15 and below 1E-04, which is the runtime's own text form of a double.
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::general, 15);
  std::string text(buffer, result.ptr);
  for (char& c : text)
    if (c == 'e') c = 'E';
  return text;
}

// A number written as text: optional sign, digits with an optional fraction and exponent.
// Anything else is a type mismatch.
double parseNumber(const std::string& text) {
  std::string_view s = com::text::trimmedView(text, com::text::SpacesAndTabs);
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  // Only decimal notation: no "inf", "nan" or hexadecimal forms.
  const std::string_view body = (!s.empty() && s.front() == '-') ? s.substr(1) : s;
  if (body.empty() || !((body.front() >= '0' && body.front() <= '9') || body.front() == '.'))
    com::raise(com::failures::TypeMismatch);
  double value = 0;
  const auto result = std::from_chars(s.data(), s.data() + s.size(), value);
  if (s.empty() || result.ptr != s.data() + s.size()) com::raise(com::failures::TypeMismatch);
  if (result.ec == std::errc::result_out_of_range) com::raise(com::failures::Overflow);
  return value;
}

// Whole number from a double, rounding halves to even as the runtime does.
std::int64_t roundToInteger(double v) {
  if (std::isnan(v)) com::raise(com::failures::Overflow);
  const double r = std::nearbyint(v);  // default rounding mode: to nearest, ties to even
  // 2^63 is exactly representable; anything at or beyond it does not fit.
  if (r >= 9223372036854775808.0 || r < -9223372036854775808.0) com::raise(com::failures::Overflow);
  return static_cast<std::int64_t>(r);
}

}  // namespace

std::string Variant::toText() const {
  switch (kind()) {
    case Kind::Empty:
      return {};
    case Kind::Null:
      com::raise(com::failures::InvalidUseOfNull);
    case Kind::Boolean:
      return std::get<bool>(m_value) ? "True" : "False";
    case Kind::Integer:
      return std::to_string(std::get<std::int64_t>(m_value));
    case Kind::Double:
      return formatDouble(std::get<double>(m_value));
    case Kind::Text:
      return std::get<std::string>(m_value);
  }
  return {};
}

std::string Variant::toTextOrEmpty() const {
  return isNull() ? std::string() : toText();
}

std::int64_t Variant::toInteger() const {
  switch (kind()) {
    case Kind::Empty:
      return 0;
    case Kind::Null:
      com::raise(com::failures::InvalidUseOfNull);
    case Kind::Boolean:
      return std::get<bool>(m_value) ? -1 : 0;
    case Kind::Integer:
      return std::get<std::int64_t>(m_value);
    case Kind::Double:
      return roundToInteger(std::get<double>(m_value));
    case Kind::Text: {
      // Whole numbers are taken exactly (a double would lose digits beyond 2^53).
      const std::string_view s =
          com::text::trimmedView(std::get<std::string>(m_value), com::text::SpacesAndTabs);
      std::string_view digits = s;
      if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
      std::int64_t whole = 0;
      const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), whole);
      if (!digits.empty() && result.ptr == digits.data() + digits.size()) {
        if (result.ec == std::errc::result_out_of_range) com::raise(com::failures::Overflow);
        return whole;
      }
      return roundToInteger(parseNumber(std::get<std::string>(m_value)));
    }
  }
  return 0;
}

double Variant::toDouble() const {
  switch (kind()) {
    case Kind::Empty:
      return 0.0;
    case Kind::Null:
      com::raise(com::failures::InvalidUseOfNull);
    case Kind::Boolean:
      return std::get<bool>(m_value) ? -1.0 : 0.0;
    case Kind::Integer:
      return static_cast<double>(std::get<std::int64_t>(m_value));
    case Kind::Double:
      return std::get<double>(m_value);
    case Kind::Text:
      return parseNumber(std::get<std::string>(m_value));
  }
  return 0.0;
}

bool Variant::toBool() const {
  switch (kind()) {
    case Kind::Empty:
      return false;
    case Kind::Null:
      com::raise(com::failures::InvalidUseOfNull);
    case Kind::Boolean:
      return std::get<bool>(m_value);
    case Kind::Integer:
      return std::get<std::int64_t>(m_value) != 0;
    case Kind::Double:
      return std::get<double>(m_value) != 0.0;
    case Kind::Text: {
      const std::string_view s =
          com::text::trimmedView(std::get<std::string>(m_value), com::text::SpacesAndTabs);
      if (com::text::equalsIgnoringCase(s, "True")) return true;
      if (com::text::equalsIgnoringCase(s, "False")) return false;
      return parseNumber(std::get<std::string>(m_value)) != 0.0;
    }
  }
  return false;
}

}  // namespace ado
