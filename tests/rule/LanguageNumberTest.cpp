/*
 * Checks how rule::LanguageNumber turns a stored text into a whole number. One parameterised test
 * runs a table of texts through it and compares the results; a separate test covers values beyond
 * the signed 16-bit range, which must raise com::Failure instead of returning.
 */
#include "rule/LanguageNumber.h"

#include <cctype>
#include <string>

#include <gtest/gtest.h>

#include "com/Failure.h"

namespace {

struct Case {
  const char* stored;
  int expected;
};

class LanguageNumberCases : public ::testing::TestWithParam<Case> {};

TEST_P(LanguageNumberCases, TakesTheRoundedLeadingNumber) {
  EXPECT_EQ(rule::LanguageNumber(GetParam().stored), GetParam().expected) << GetParam().stored;
}

// Ties round to the even neighbour: 1.5 and 2.5 both give 2, and 0.5 gives 0. Text without a
// leading number gives 0, and both ends of the range, -32768 and 32767, are still accepted.
INSTANTIATE_TEST_SUITE_P(Stored, LanguageNumberCases,
                         ::testing::Values(Case{"0", 0}, Case{"1", 1}, Case{"2", 2}, Case{"", 0},
                                           Case{"abc", 0}, Case{"  1", 1}, Case{"1abc", 1}, Case{"0.5", 0},
                                           Case{"1.5", 2}, Case{"2.5", 2}, Case{"-0.5", 0}, Case{"-1", -1},
                                           Case{"1e1", 10}, Case{"32767", 32767}, Case{"-32768", -32768},
                                           Case{".", 0}, Case{"+1", 1}));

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
