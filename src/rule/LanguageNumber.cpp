/*
 * Turns stored text into a 16-bit number: leadingNumber copies the numeric start into a string for
 * strtod, then LanguageNumber rounds, checks the range and narrows.
 */
#include "rule/LanguageNumber.h"

#include <cfenv>
#include <cmath>
#include <cstdlib>
#include <string>

#include "com/Failure.h"

namespace rule {

namespace {

// The leading number of the text: sign, digits, decimal point, exponent; 0 when there is none.
double leadingNumber(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  std::string number;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) number += s[i++];
  bool digits = false;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') number += s[i++], digits = true;
  if (i < s.size() && s[i] == '.') {
    number += s[i++];
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') number += s[i++], digits = true;
  }
  if (!digits) return 0.0;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E' || s[i] == 'd' || s[i] == 'D')) {
    std::string exponent = "e";
    std::size_t j = i + 1;
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) exponent += s[j++];
    bool expDigits = false;
    while (j < s.size() && s[j] >= '0' && s[j] <= '9') exponent += s[j++], expDigits = true;
    // An exponent mark without digits is dropped: "1e" gives 1, while "1d2" becomes "1e2", or 100.
    if (expDigits) number += exponent;
  }
  return std::strtod(number.c_str(), nullptr);
}

}  // namespace

std::int16_t LanguageNumber(std::string_view stored) {
  const double value = leadingNumber(stored);
  const int previous = std::fegetround();
  // nearbyint follows the thread's rounding mode, so it is set here and restored after: 2.5 gives
  // 2, 3.5 gives 4.
  std::fesetround(FE_TONEAREST);
  const double rounded = std::nearbyint(value);
  std::fesetround(previous);
  // Checked after rounding: 32767.4 passes, 32767.5 becomes 32768 and raises.
  if (!(rounded >= -32768.0 && rounded <= 32767.0)) com::raise(com::failures::Overflow);
  return static_cast<std::int16_t>(rounded);
}

}  // namespace rule
