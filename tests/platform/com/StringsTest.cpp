// The one trim of the project, with the blank sets its callers choose.
#include <gtest/gtest.h>

#include "com/Strings.h"

namespace {

using namespace com::text;

// Runs a table of texts through trimmedView and trim, which must give the same result for the same
// blank set. Blanks inside the text stay, and a character outside the chosen set stops the
// trimming: with Spaces alone, "\ta \t" comes back whole because a tab stands at either end.
TEST(Trim, TakesOffOnlyTheBlanksAskedFor) {
  struct Case {
    const char* name;
    std::string_view text;
    std::string_view blanks;
    std::string_view expected;
  };
  const Case cases[] = {
      {"spaces by default", "  a b  ", Spaces, "a b"},
      {"a tab stays with spaces only", "\ta \t", Spaces, "\ta \t"},
      {"tabs too", " \ta\tb \t", SpacesAndTabs, "a\tb"},
      {"a CR stays with spaces and tabs", "a\r", SpacesAndTabs, "a\r"},
      {"line ends and the rest of the white space", "\r\n\v\f a \t\r\n", WhiteSpace, "a"},
      {"nothing but blanks", " \t ", SpacesAndTabs, ""},
      {"empty", "", WhiteSpace, ""},
      {"one character", " x ", Spaces, "x"},
      {"a wide space is a character", "\u3000中文 ", Spaces, "\u3000中文"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(trimmedView(c.text, c.blanks), c.expected);
    EXPECT_EQ(trim(c.text, c.blanks), c.expected);
  }
}

}  // namespace
