#include "SqlText.h"

#include <regex>

namespace meslib::sql {
namespace {

const std::string kIdentifier = "[A-Za-z_][A-Za-z0-9_]*";

bool matches(std::string_view text, const std::regex& pattern) {
  return std::regex_match(text.begin(), text.end(), pattern);
}

}  // namespace

bool isIdentifier(std::string_view text) {
  static const std::regex pattern(kIdentifier);
  return matches(text, pattern);
}

bool isFieldList(std::string_view text) {
  static const std::regex pattern("\\s*(\\*|" + kIdentifier + "(\\s*,\\s*" + kIdentifier + ")*)\\s*");
  return matches(text, pattern);
}

bool isOrderClause(std::string_view text) {
  static const std::string key = kIdentifier + "(\\s+(asc|desc))?";
  static const std::regex pattern("\\s*(order\\s+by\\s+" + key + "(\\s*,\\s*" + key + ")*\\s*)?",
                                  std::regex::icase);
  return matches(text, pattern);
}

std::optional<std::string> nextValueSequence(std::string_view query) {
  static const std::regex pattern(
      "\\s*select\\s+(" + kIdentifier + ")\\s*\\.\\s*nextval\\s+from\\s+dual\\s*;?\\s*", std::regex::icase);
  std::match_results<std::string_view::const_iterator> match;
  if (!std::regex_match(query.begin(), query.end(), match, pattern)) return std::nullopt;
  return match[1].str();
}

std::string conditionBody(std::string_view condition) {
  static const std::regex leadingWhere("^\\s*where\\s+", std::regex::icase);
  std::string body = std::regex_replace(std::string(condition), leadingWhere, "");
  const auto first = body.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  const auto last = body.find_last_not_of(" \t\r\n");
  return body.substr(first, last - first + 1);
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
