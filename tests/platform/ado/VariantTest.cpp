#include "ado/Variant.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "RaisedFailure.h"
#include "com/Failure.h"

namespace {

using ado::Variant;

using test_support::failureNumber;

struct TextCase {
  Variant value;
  std::string text;
};

TEST(VariantText, ConvertsAsTheRuntimeDoes) {
  const TextCase cases[] = {
      {Variant(), ""},
      {Variant(true), "True"},
      {Variant(false), "False"},
      {Variant(0), "0"},
      {Variant(std::int64_t{-42}), "-42"},
      {Variant(std::int64_t{9223372036854775807}), "9223372036854775807"},
      {Variant(1.5), "1.5"},
      {Variant(-0.25), "-0.25"},
      {Variant(2.0), "2"},
      {Variant(-0.0), "0"},
      {Variant(0.1 + 0.2), "0.3"},  // 15 significant digits hide the binary residue
      {Variant(1.0 / 3.0), "0.333333333333333"},
      {Variant(123456789012345.0), "123456789012345"},
      {Variant(1e15), "1E+15"},
      {Variant(1e20), "1E+20"},
      {Variant(1.5e20), "1.5E+20"},
      {Variant(0.0001), "0.0001"},
      {Variant(0.00001), "1E-05"},
      {Variant(-2.5e-10), "-2.5E-10"},
      {Variant(1e100), "1E+100"},
      {Variant("原因 it's"), "原因 it's"},
  };
  // The expected text labels a failing row, because the value under test may be what prints
  // wrongly.
  for (const auto& c : cases) EXPECT_EQ(c.value.toText(), c.text) << c.text;
}

TEST(VariantText, NullRaisesInvalidUseOfNullUnlessShownBlank) {
  const Variant null = Variant::null();
  try {
    (void)null.toText();
    // FAIL records the failure and returns from the test, so the checks after the try block run
    // only if toText raised.
    FAIL() << "Null converted to text";
  } catch (const com::Failure& failure) {
    EXPECT_EQ(failure.number(), 94);
    EXPECT_EQ(failure.description(), "Invalid use of Null");
  }
  EXPECT_EQ(null.toTextOrEmpty(), "");
  EXPECT_EQ(Variant("x").toTextOrEmpty(), "x");
}

// For a row that must fail, expected is a mere placeholder and is not compared.
struct IntegerCase {
  Variant value;
  std::int64_t expected;
  std::int32_t failure;  // 0: converts to expected
};

TEST(VariantInteger, ConvertsRoundsAndRefuses) {
  const IntegerCase cases[] = {
      {Variant(), 0, 0},
      {Variant(true), -1, 0},
      {Variant(std::int64_t{7}), 7, 0},
      {Variant(2.5), 2, 0},  // halves round to even
      {Variant(3.5), 4, 0},
      {Variant(-2.5), -2, 0},
      {Variant(1e19), 0, 6},
      {Variant(" 42 "), 42, 0},
      {Variant("+17"), 17, 0},
      {Variant("9007199254740993"), 9007199254740993, 0},  // exact beyond a double's digits
      {Variant("12.5"), 12, 0},
      {Variant("99999999999999999999"), 0, 6},
      {Variant("12abc"), 0, 13},
      {Variant(""), 0, 13},
      {Variant("inf"), 0, 13},
      {Variant::null(), 0, 94},
  };
  for (const auto& c : cases) {
    std::int64_t got = 0;
    EXPECT_EQ(failureNumber([&] { got = c.value.toInteger(); }), c.failure) << c.value.toTextOrEmpty();
    if (c.failure == 0) {
      EXPECT_EQ(got, c.expected) << c.value.toTextOrEmpty();
    }
  }
}

TEST(VariantDoubleAndBool, ConvertTextAndRefuseNonNumbers) {
  EXPECT_DOUBLE_EQ(Variant("1.25").toDouble(), 1.25);
  EXPECT_DOUBLE_EQ(Variant("-3E2").toDouble(), -300.0);
  EXPECT_DOUBLE_EQ(Variant(std::int64_t{5}).toDouble(), 5.0);
  EXPECT_EQ(failureNumber([] { (void)Variant("1,5").toDouble(); }), 13);
  EXPECT_EQ(failureNumber([] { (void)Variant("nan").toDouble(); }), 13);
  EXPECT_EQ(failureNumber([] { (void)Variant::null().toDouble(); }), 94);

  EXPECT_TRUE(Variant("true").toBool());
  EXPECT_FALSE(Variant("False").toBool());
  EXPECT_TRUE(Variant("-1").toBool());
  EXPECT_FALSE(Variant("0").toBool());
  EXPECT_TRUE(Variant(0.5).toBool());
  EXPECT_FALSE(Variant().toBool());
  EXPECT_EQ(failureNumber([] { (void)Variant("yes").toBool(); }), 13);
  EXPECT_EQ(failureNumber([] { (void)Variant::null().toBool(); }), 94);
}

TEST(VariantKind, EmptyNullAndEquality) {
  EXPECT_TRUE(Variant().isEmpty());
  EXPECT_FALSE(Variant().isNull());
  EXPECT_TRUE(Variant::null().isNull());
  // Null equals Null here, unlike in database comparisons, so equality can be used to compare
  // stored values.
  EXPECT_EQ(Variant::null(), Variant::null());
  EXPECT_NE(Variant(), Variant::null());
  EXPECT_NE(Variant(std::int64_t{1}), Variant(1.0));  // kinds differ
  EXPECT_EQ(Variant("a"), Variant(std::string("a")));
}

}  // namespace
