// The site's one-letter lot status (MES_LOT_INFO.OVLotStatus), as the rule derives it after a
// cancellation and the host's reconcile derives it for a press it completes. Both take the
// letters from here.
//
//   "C" Terminated, "Z" Finished; "P" an active lot whose Lot_Scrap is "Y"; "F" a lot in any other
//   state whose ShipFlag is "Y"; for a lot on hold or an active one, the letter of the rule at
//   which it stands, from the table below, tested in its order (the first test that holds
//   decides), lower case on hold and upper case when active; "Q"/"q" when no test holds.
#pragma once

#include <array>
#include <string_view>

namespace cancelscrap {

inline constexpr const char* TerminatedLetter = "C";
inline constexpr const char* FinishedLetter = "Z";
inline constexpr const char* ScrappedLetter = "P";
inline constexpr const char* ShippedLetter = "F";

struct RuleLetter {
  enum class Test { EndsWith, Is } test;
  std::string_view text;
  const char* hold;
  const char* active;

  // Whether the test holds for rule name R. For a name shorter than the suffix, the whole name
  // is compared.
  bool holdsFor(std::string_view R) const noexcept {
    if (test == Test::Is) return R == text;
    return R.size() >= text.size() && R.substr(R.size() - text.size()) == text;
  }
  const char* letter(bool onHold) const noexcept { return onHold ? hold : active; }
};

inline constexpr std::array<RuleLetter, 5> RuleLetters{{
    {RuleLetter::Test::EndsWith, "MoveIn", "w", "W"},
    {RuleLetter::Test::EndsWith, "MoveOut", "r", "R"},
    {RuleLetter::Test::Is, "OV_OutStepCheck", "q", "Q"},
    {RuleLetter::Test::Is, "OV_EDC", "q", "Q"},
    {RuleLetter::Test::Is, "OV_InStepCheck", "w", "W"},
}};
inline constexpr RuleLetter OtherRule{RuleLetter::Test::Is, "", "q", "Q"};

// The letter for rule name R on a lot on hold (onHold) or an active one.
inline const char* letterForRule(std::string_view R, bool onHold) noexcept {
  for (const RuleLetter& row : RuleLetters)
    if (row.holdsFor(R)) return row.letter(onHold);
  return OtherRule.letter(onHold);
}

}  // namespace cancelscrap
