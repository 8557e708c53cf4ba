/*
 * Checks that a GUID's text form parses into its fields and prints back in one canonical form,
 * upper case in braces. Input may use either case, but the shape is strict and a text that
 * deviates from it yields no value.
 */
#include <gtest/gtest.h>

#include "com/Guid.h"

namespace {

TEST(GuidTest, ParsesAndPrintsInUpperCase) {
  struct Case {
    const char* text;
    const char* printed;
  };
  const Case cases[] = {
      {"{5644354E-318D-4571-91CA-803889DDBD83}", "{5644354E-318D-4571-91CA-803889DDBD83}"},
      {"{5644354e-318d-4571-91ca-803889ddbd83}", "{5644354E-318D-4571-91CA-803889DDBD83}"},
      {"{00000000-0000-0000-0000-000000000000}", "{00000000-0000-0000-0000-000000000000}"},
      {"{FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF}", "{FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF}"},
  };
  for (const Case& c : cases) {
    const std::optional<com::Guid> g = com::Guid::parse(c.text);
    // Stops the test here, since the next lines read the optional and must not do so when it is
    // empty.
    ASSERT_TRUE(g) << c.text;
    EXPECT_EQ(g->toString(), c.printed);
    EXPECT_EQ(com::Guid::parse(g->toString()), g);
  }
  // The last two groups are stored byte by byte in the order written: 91CA starts data4 with 0x91,
  // and the final 83 is data4[7].
  const com::Guid g = com::Guid::of("{5644354E-318D-4571-91CA-803889DDBD83}");
  EXPECT_EQ(g.data1, 0x5644354Eu);
  EXPECT_EQ(g.data2, 0x318D);
  EXPECT_EQ(g.data3, 0x4571);
  EXPECT_EQ(g.data4[0], 0x91);
  EXPECT_EQ(g.data4[7], 0x83);
}

TEST(GuidTest, RejectsAnythingButTheBracedForm) {
  const char* rejected[] = {
      "",
      "5644354E-318D-4571-91CA-803889DDBD83",     // no braces
      "{5644354E-318D-4571-91CA-803889DDBD83",    // no closing brace
      "{5644354E-318D-4571-91CA-803889DDBD8}",    // one digit short
      "{5644354E-318D-4571-91CA-803889DDBD833}",  // one digit long
      "{5644354E318D-4571-91CA-803889DDBD83A}",   // dash moved
      "{5644354G-318D-4571-91CA-803889DDBD83}",   // not hex
      "{5644354E-318D-4571-91CA-803889DDBD8 }",   // blank
      "{-644354E-318D-4571-91CA-803889DDBD83}",   // dash where a digit belongs
      " {5644354E-318D-4571-91CA-803889DDBD83}",  // leading blank
      "(5644354E-318D-4571-91CA-803889DDBD83)",   // other brackets
  };
  // Several rows have the correct 38 characters, such as the moved dash, the blank and the round
  // brackets, so a length check alone would not refuse them.
  for (const char* text : rejected) EXPECT_FALSE(com::Guid::parse(text)) << '"' << text << '"';
}

}  // namespace
