#include "rule/LanguageNumber.h"

#include <cctype>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "com/Failure.h"

namespace {

struct Case {
  const char* name;
  const char* stored;
  int expected;
};

// Shown in the test's name: the stored text and the number it must give.
void PrintTo(const Case& c, std::ostream* out) {
  *out << '"' << c.stored << "\" reads " << c.expected;
}

class LanguageNumberCases : public ::testing::TestWithParam<Case> {};

TEST_P(LanguageNumberCases, TakesTheRoundedLeadingNumber) {
  EXPECT_EQ(rule::LanguageNumber(GetParam().stored), GetParam().expected) << GetParam().stored;
}

INSTANTIATE_TEST_SUITE_P(
    Stored, LanguageNumberCases,
    ::testing::Values(Case{"Zero", "0", 0}, Case{"One", "1", 1}, Case{"Two", "2", 2}, Case{"Empty", "", 0},
                      Case{"Letters", "abc", 0}, Case{"LeadingBlanks", "  1", 1},
                      Case{"TrailingLetters", "1abc", 1}, Case{"HalfRoundsDownToEven", "0.5", 0},
                      Case{"OneAndAHalfRoundsUpToEven", "1.5", 2},
                      Case{"TwoAndAHalfRoundsDownToEven", "2.5", 2}, Case{"MinusHalfRoundsToZero", "-0.5", 0},
                      Case{"MinusOne", "-1", -1}, Case{"Exponent", "1e1", 10},
                      Case{"Largest", "32767", 32767}, Case{"Smallest", "-32768", -32768},
                      Case{"DotAlone", ".", 0}, Case{"PlusSign", "+1", 1}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(LanguageNumber, OutsideSixteenBitsIsOverflow) {
  for (const char* stored : {"99999", "32768", "-32769", "1e10"}) {
    try {
      // A normal return falls through to ADD_FAILURE, so a value that is silently wrapped or
      // clamped fails the test.
      rule::LanguageNumber(stored);
      ADD_FAILURE() << stored << " did not fail";
    } catch (const com::Failure& failure) {
      EXPECT_EQ(failure.number(), 6) << stored;
    }
  }
}

}  // namespace
