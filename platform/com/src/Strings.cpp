#include "com/Strings.h"

#include <charconv>

namespace com::text {

std::vector<std::string> split(std::string_view s, std::string_view separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (std::size_t at = s.find(separator); !separator.empty() && at != std::string_view::npos;
       at = s.find(separator, start)) {
    parts.emplace_back(s.substr(start, at - start));
    start = at + separator.size();
  }
  parts.emplace_back(s.substr(start));
  return parts;
}

std::optional<long long> parseWhole(std::string_view s) noexcept {
  long long value = 0;
  const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (s.empty() || error != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return value;
}

namespace {

// Code points a terminal would act on although they show nothing: the C1 controls, the marks and
// embeddings that change the direction of what follows (so that a text reads otherwise than it is
// stored), and the Unicode line and paragraph separators.
bool actsOnTheTerminal(char32_t cp) noexcept {
  return (cp >= 0x80 && cp <= 0x9F) || cp == 0x061C || cp == 0x200E || cp == 0x200F || cp == 0x2028 ||
         cp == 0x2029 || (cp >= 0x202A && cp <= 0x202E) || (cp >= 0x2066 && cp <= 0x2069);
}

void appendCodePoint(std::string& out, char32_t cp) {
  out += "\\u";
  for (int shift = 12; shift >= 0; shift -= 4) {
    static constexpr char Digits[] = "0123456789ABCDEF";
    out += Digits[(cp >> shift) & 0xF];
  }
}

}  // namespace

std::string terminalSafe(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      if (c == '\n') {
        out += "\\n";
      } else if (c == '\r') {
        out += "\\r";
      } else if (c == '\t') {
        out += "\\t";
      } else if (c < 0x20 || c == 0x7F) {
        out += "\\x";
        appendHex(out, c);
      } else {
        out += static_cast<char>(c);
      }
      ++i;
      continue;
    }
    // A byte that starts no well-formed character (a terminal in an 8-bit mode would read 0x9B as
    // a control sequence) is shown as its value.
    if (firstInvalidUtf8(s.substr(i, 4)) == 0) {
      out += "\\x";
      appendHex(out, c);
      ++i;
      continue;
    }
    const std::size_t n = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
    char32_t cp = n == 2 ? c & 0x1F : n == 3 ? c & 0x0F : c & 0x07;
    for (std::size_t k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    if (actsOnTheTerminal(cp))
      appendCodePoint(out, cp);
    else
      out.append(s.substr(i, n));
    i += n;
  }
  return out;
}

}  // namespace com::text
