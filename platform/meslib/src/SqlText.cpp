#include "SqlText.h"
#include "com/Strings.h"

namespace meslib::sql {
namespace {

// The checks read their text once from left to right, token by token, without backtracking or
// recursion: time and stack stay linear in the text whatever it holds.

bool isSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
bool isIdentifierStart(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}
bool isIdentifierPart(char c) {
  return isIdentifierStart(c) || (c >= '0' && c <= '9');
}

class Scanner {
 public:
  explicit Scanner(std::string_view text) : m_text(text) {}

  bool atEnd() const { return m_at == m_text.size(); }
  // Skips blanks; true when there was at least one.
  bool spaces() {
    const std::size_t start = m_at;
    while (m_at < m_text.size() && isSpace(m_text[m_at])) ++m_at;
    return m_at > start;
  }
  bool take(char c) {
    if (m_at == m_text.size() || m_text[m_at] != c) return false;
    ++m_at;
    return true;
  }
  // The run of identifier characters here (digits first included, so that "1abc" is one word),
  // empty when there is none; taken.
  std::string_view word() {
    const std::size_t start = m_at;
    while (m_at < m_text.size() && isIdentifierPart(m_text[m_at])) ++m_at;
    return m_text.substr(start, m_at - start);
  }
  std::string_view identifier() {
    const std::string_view w = word();
    return !w.empty() && isIdentifierStart(w.front()) ? w : std::string_view();
  }
  bool keyword(std::string_view lowerKeyword) { return com::text::equalsIgnoringCase(word(), lowerKeyword); }
  std::size_t position() const { return m_at; }

 private:
  std::string_view m_text;
  std::size_t m_at = 0;
};

}  // namespace

bool isIdentifier(std::string_view text) {
  Scanner s(text);
  return !s.identifier().empty() && s.atEnd();
}

bool isFieldList(std::string_view text) {
  Scanner s(text);
  s.spaces();
  if (s.take('*')) {
    s.spaces();
    return s.atEnd();
  }
  do {
    s.spaces();
    if (s.identifier().empty()) return false;
    s.spaces();
  } while (s.take(','));
  return s.atEnd();
}

bool isOrderClause(std::string_view text) {
  Scanner s(text);
  s.spaces();
  if (s.atEnd()) return true;
  if (!s.keyword("order") || !s.spaces() || !s.keyword("by") || !s.spaces()) return false;
  do {
    s.spaces();
    if (s.identifier().empty()) return false;
    // An optional direction, after at least one blank.
    if (s.spaces()) {
      const std::string_view direction = s.word();
      if (!direction.empty()) {
        if (!com::text::equalsIgnoringCase(direction, "asc") &&
            !com::text::equalsIgnoringCase(direction, "desc"))
          return false;
        s.spaces();
      }
    }
  } while (s.take(','));
  return s.atEnd();
}

std::optional<std::string> nextValueSequence(std::string_view query) {
  Scanner s(query);
  s.spaces();
  if (!s.keyword("select") || !s.spaces()) return std::nullopt;
  const std::string_view sequence = s.identifier();
  if (sequence.empty()) return std::nullopt;
  s.spaces();
  if (!s.take('.')) return std::nullopt;
  s.spaces();
  if (!s.keyword("nextval") || !s.spaces() || !s.keyword("from") || !s.spaces() || !s.keyword("dual"))
    return std::nullopt;
  s.spaces();
  s.take(';');
  s.spaces();
  if (!s.atEnd()) return std::nullopt;
  return std::string(sequence);
}

std::string conditionBody(std::string_view condition) {
  // Without a leading "Where" (any case) that blanks follow.
  Scanner s(condition);
  s.spaces();
  if (s.keyword("where") && s.spaces()) condition.remove_prefix(s.position());
  const auto first = condition.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  const auto last = condition.find_last_not_of(" \t\r\n");
  return std::string(condition.substr(first, last - first + 1));
}

std::string quoted(std::string_view text) {
  constexpr std::size_t kShown = 80;
  std::string shown(text.substr(0, kShown));
  // Do not end the cut inside a UTF-8 character.
  while (!shown.empty() && text.size() > kShown &&
         (static_cast<unsigned char>(text[shown.size()]) & 0xC0) == 0x80)
    shown.pop_back();
  return "'" + shown + (text.size() > shown.size() ? "...'" : "'");
}

}  // namespace meslib::sql
