#include "cancelscrap/GroupHisKey.h"

#include <cstdint>

#include "com/Failure.h"
#include "com/Strings.h"

namespace cancelscrap {

namespace {

// A whole number in decimal with at least `digits` digits, zeros on the left (after the sign).
// Text that is no whole number is a type mismatch.
std::string formatWhole(std::string_view number, std::size_t digits) {
  std::string_view sign;
  std::string_view magnitude = number;
  if (!magnitude.empty() && (magnitude.front() == '-' || magnitude.front() == '+')) {
    if (magnitude.front() == '-') sign = "-";
    magnitude.remove_prefix(1);
  }
  if (magnitude.empty()) com::raise(com::failures::TypeMismatch);
  for (char c : magnitude)
    if (c < '0' || c > '9') com::raise(com::failures::TypeMismatch);
  std::string out(sign);
  if (magnitude.size() < digits) out += com::text::repeat('0', digits - magnitude.size());
  out += magnitude;
  return out;
}

// The runtime's repeat: a negative count is an invalid argument.
std::string repeatPadding(std::int64_t count) {
  if (count < 0) com::raise(com::failures::InvalidArgument);
  return com::text::repeat(ClientPadding, static_cast<std::size_t>(count));
}

}  // namespace

std::string groupHisKeyHead(std::string_view ruleCode, std::string_view sequence, std::string_view txnCode,
                            std::int32_t counter) {
  std::string key(ruleCode);
  key += ".";
  key += formatWhole(sequence, 28);
  key += ".";
  key += txnCode;
  key += "." + formatWhole(std::to_string(counter), 4);
  key += ".";
  return key;
}

std::string clientField(std::string_view clientId) {
  // Position of the first "." (0 when there is none), held as a 16-bit value.
  const std::size_t dot = com::text::instr(clientId, ".");
  if (dot > static_cast<std::size_t>(INT16_MAX)) com::raise(com::failures::Overflow);
  const auto p = static_cast<std::int64_t>(dot);
  const auto length = static_cast<std::int64_t>(com::text::length(clientId));
  std::string field = repeatPadding(static_cast<std::int64_t>(ClientBeforeDot) + 1 - p);
  field += clientId;
  field += repeatPadding(static_cast<std::int64_t>(ClientAfterDot) - (length - p));
  return field;
}

bool clientIdFits(std::string_view clientId) noexcept {
  const std::size_t dot = com::text::instr(clientId, ".");
  const std::size_t length = com::text::length(clientId);
  return dot <= ClientBeforeDot + 1 && length - dot <= ClientAfterDot;
}

std::optional<GroupHisKeyParts> parseGroupHisKey(std::string_view key) {
  GroupHisKeyParts parts;
  std::string* const heads[] = {&parts.ruleCode, &parts.sequence, &parts.txnCode, &parts.counter};
  std::size_t at = 0;
  for (std::string* head : heads) {
    const std::size_t dot = key.find('.', at);
    if (dot == std::string_view::npos) return std::nullopt;
    *head = std::string(key.substr(at, dot - at));
    at = dot + 1;
  }
  const std::string_view client = key.substr(at);
  const std::size_t first = client.find_first_not_of(ClientPadding);
  if (first != std::string_view::npos)
    parts.clientId = std::string(client.substr(first, client.find_last_not_of(ClientPadding) - first + 1));
  return parts;
}

}  // namespace cancelscrap
