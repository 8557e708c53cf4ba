// The host runtime's text functions over UTF-8: lengths, cuts and searches count characters
// (code points), never bytes, so a Chinese text is never cut inside a character.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace com::text {

inline bool isContinuation(unsigned char c) noexcept {
  return (c & 0xC0) == 0x80;
}

// Number of characters.
inline std::size_t length(std::string_view s) noexcept {
  std::size_t n = 0;
  for (unsigned char c : s) n += !isContinuation(c);
  return n;
}

// Byte offset of the character at index (from 0); s.size() when past the end.
inline std::size_t byteOffset(std::string_view s, std::size_t index) noexcept {
  std::size_t i = 0;
  std::size_t chars = 0;
  while (i < s.size()) {
    if (!isContinuation(static_cast<unsigned char>(s[i]))) {
      if (chars == index) return i;
      ++chars;
    }
    ++i;
  }
  return s.size();
}

// The first n characters.
inline std::string left(std::string_view s, std::size_t n) {
  return std::string(s.substr(0, byteOffset(s, n)));
}

// The last n characters (the whole text when it is shorter).
inline std::string right(std::string_view s, std::size_t n) {
  const std::size_t len = length(s);
  if (n >= len) return std::string(s);
  return std::string(s.substr(byteOffset(s, len - n)));
}

// The blanks trim takes off: the runtime's Trim takes spaces only; words in files and settings
// also lose tabs, and whole lines the rest of the ASCII white space.
inline constexpr std::string_view Spaces = " ";
inline constexpr std::string_view SpacesAndTabs = " \t";
inline constexpr std::string_view WhiteSpace = " \t\n\v\f\r";

// s without the leading and trailing characters that are in blanks, as a part of s.
inline std::string_view trimmedView(std::string_view s, std::string_view blanks = Spaces) noexcept {
  const std::size_t b = s.find_first_not_of(blanks);
  if (b == std::string_view::npos) return {};
  return s.substr(b, s.find_last_not_of(blanks) - b + 1);
}

// Without leading and trailing blanks (by default spaces only, as the runtime trims).
inline std::string trim(std::string_view s, std::string_view blanks = Spaces) {
  return std::string(trimmedView(s, blanks));
}

// Case of the ASCII letters A to Z; every other character, and every byte of a multi-byte
// character, stays as it is. Names, keywords and settings compare this way.
constexpr char lowerAscii(char c) noexcept {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
constexpr char upperAscii(char c) noexcept {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Upper case of the ASCII letters; other characters stay as they are.
inline std::string upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = upperAscii(c);
  return out;
}

// Lower case of the ASCII letters; other characters stay as they are.
inline std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = lowerAscii(c);
  return out;
}

// Equal when the ASCII letters are folded to one case.
constexpr bool equalsIgnoringCase(std::string_view a, std::string_view b) noexcept {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
  return true;
}

// Whether text starts with prefix, the ASCII letters folded to one case.
constexpr bool startsWithIgnoringCase(std::string_view text, std::string_view prefix) noexcept {
  return text.size() >= prefix.size() && equalsIgnoringCase(text.substr(0, prefix.size()), prefix);
}

// Character position (from 1) of the first occurrence of what in s, 0 when absent.
inline std::size_t instr(std::string_view s, std::string_view what) noexcept {
  const std::size_t at = s.find(what);
  if (at == std::string_view::npos) return 0;
  return length(s.substr(0, at)) + 1;
}

// Byte offset of the first byte that does not start a well-formed UTF-8 character (a stray
// continuation byte, a cut or overlong sequence, a surrogate, a code point past U+10FFFF), or
// std::string_view::npos when the whole text is well-formed.
inline std::size_t firstInvalidUtf8(std::string_view s) noexcept {
  std::size_t i = 0;
  while (i < s.size()) {
    // Eight bytes at a time while they are ASCII, the bulk of most texts.
    for (std::uint64_t word; s.size() - i >= 8; i += 8) {
      std::memcpy(&word, s.data() + i, 8);
      if (word & 0x8080808080808080u) break;
    }
    if (i == s.size()) break;
    const auto c = static_cast<unsigned char>(s[i]);
    std::size_t n = 0;
    char32_t min = 0;
    char32_t cp = 0;
    if (c < 0x80) {
      ++i;
      continue;
    } else if (c >= 0xC2 && c <= 0xDF) {
      n = 1, min = 0x80, cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      n = 2, min = 0x800, cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      n = 3, min = 0x10000, cp = c & 0x07;
    } else {
      return i;
    }
    if (s.size() - i <= n) return i;
    for (std::size_t k = 1; k <= n; ++k) {
      const auto next = static_cast<unsigned char>(s[i + k]);
      if (!isContinuation(next)) return i;
      cp = (cp << 6) | (next & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return i;
    i += n + 1;
  }
  return std::string_view::npos;
}

// n copies of the character c.
inline std::string repeat(char c, std::size_t n) {
  return std::string(n, c);
}

// The parts of s between separators, empty ones included: "a|b||d" gives "a", "b", "", "d"; ""
// gives one empty part.
std::vector<std::string> split(std::string_view s, std::string_view separator);
inline std::vector<std::string> split(std::string_view s, char separator) {
  return split(s, std::string_view(&separator, 1));
}

// The whole text as a whole number in decimal ("-" allowed in front); nothing when it is not one
// or does not fit in 64 bits.
std::optional<long long> parseWhole(std::string_view s) noexcept;

// The byte as two upper-case hexadecimal digits, "0A" for 10.
inline void appendHex(std::string& out, unsigned char byte) {
  static constexpr char Digits[] = "0123456789ABCDEF";
  out += Digits[byte >> 4];
  out += Digits[byte & 0xF];
}

// s made safe to print on a terminal: control characters (C0, DEL and the C1 range) shown escaped
// (\n, \r, \t, \xHH, \u0080-\u009F), so that a stored or received text cannot move the cursor,
// recolour or retitle the terminal, or fake lines of what is printed; so are the invisible marks
// that turn the direction of what follows (\u061C, \u200E, \u200F, \u202A-\u202E, \u2066-\u2069),
// the Unicode line and paragraph separators (\u2028, \u2029), and each byte that starts no
// well-formed UTF-8 character (\xHH). Everything else, Chinese text included, is kept as it is. A
// backslash stays as it is, so the escaping of an escaped text changes nothing.
std::string terminalSafe(std::string_view s);

}  // namespace com::text
