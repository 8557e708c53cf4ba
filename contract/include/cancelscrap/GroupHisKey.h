// The group history key: the one text that ties together what a rule writes for one transaction
// (the host's WIP history record, the reason row, the cancelled scrap rows). The rule builds it;
// the host reads the workstation back out of it. Both use this layout and nothing else:
//
//   RULE "." SEQUENCE "." TXN "." COUNTER "." CLIENT
//
//   RULE      the rule's code, 3 digits ("051" for OV_CancelScrap)
//   SEQUENCE  a value of the site sequence MesGroupHisKey, 28 digits, zeros on the left
//   TXN       the host transaction's code, 3 digits or "EXCESS"
//   COUNTER   the keys built since the sequence value was fetched, at least 4 digits
//   CLIENT    26 characters from the host client's ClientId: the part up to its first "."
//             right-aligned in positions 1 to 21, the rest left-aligned in 22 to 26, "+" around
//             them (a ClientId without "." fills positions 22 to 26 alone)
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace cancelscrap {

// Width of the client field, and how much of a ClientId it holds.
inline constexpr std::size_t ClientFieldWidth = 26;
inline constexpr std::size_t ClientBeforeDot = 20;  // characters before the first "."
inline constexpr std::size_t ClientAfterDot = 5;    // characters after it; all of them when there is none
inline constexpr char ClientPadding = '+';

// The key up to and including the "." before the client field. sequence must be a whole number in
// decimal (else failure 13, type mismatch); counter is written with at least 4 digits.
std::string groupHisKeyHead(std::string_view ruleCode, std::string_view sequence, std::string_view txnCode,
                            std::int32_t counter);

// The client field of clientId. A ClientId the field cannot hold raises the runtime's failures: 6
// (overflow) when its first "." lies past position 32767, 5 (invalid argument) when it has more than
// ClientBeforeDot characters before its first "." or more than ClientAfterDot after it (in all, when it
// has none).
std::string clientField(std::string_view clientId);

// Whether clientField takes clientId. A ClientId holding the padding character fits, but reads
// back as another one: clientIdOfKey cannot tell its "+" from the padding.
bool clientIdFits(std::string_view clientId) noexcept;

struct GroupHisKeyParts {
  std::string ruleCode;
  std::string sequence;
  std::string txnCode;
  std::string counter;
  std::string clientId;  // the ClientId as the client field holds it, the padding taken off
};

// The parts of a key laid out as above; nothing when key has fewer than five fields.
std::optional<GroupHisKeyParts> parseGroupHisKey(std::string_view key);

}  // namespace cancelscrap
