// The one trim of the project, with the blank sets its callers choose; the one escaping of text
// printed on a terminal.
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

TEST(TerminalSafe, NothingThatCanDriveATerminalOrTurnTheTextIsLeft) {
  struct Case {
    const char* name;
    std::string_view text;
    std::string_view shown;
  };
  const Case cases[] = {
      {"plain and Chinese text", "LOT-A001 中文 ü", "LOT-A001 中文 ü"},
      {"line breaks and tabs", "a\nb\r\tc", "a\\nb\\r\\tc"},
      {"escape sequences and DEL", "\x1B[2J\x1B]0;t\x07\x7F", "\\x1B[2J\\x1B]0;t\\x07\\x7F"},
      {"C1 controls", "\u0085\u009B", "\\u0085\\u009B"},
      {"right-to-left override and its end", "abc\u202Efed\u202C", "abc\\u202Efed\\u202C"},
      {"embeddings", "\u202A\u202B\u202D", "\\u202A\\u202B\\u202D"},
      {"isolates", "\u2066\u2067\u2068\u2069", "\\u2066\\u2067\\u2068\\u2069"},
      {"direction marks", "\u200E\u200F\u061C", "\\u200E\\u200F\\u061C"},
      {"line and paragraph separators", "a\u2028b\u2029", "a\\u2028b\\u2029"},
      {"neighbours of the marks stay", "\u200D\u2010\u2065\u206A\u0600", "\u200D\u2010\u2065\u206A\u0600"},
      {"bytes of no character",
       "a\x9B"
       "1m\xC3\xFF\xE4\xB8",
       "a\\x9B1m\\xC3\\xFF\\xE4\\xB8"},
      {"a character cut at the end", "\xE4\xB8\xAD\xE6\x96", "中\\xE6\\x96"},
      {"a backslash stays", "a\\nb", "a\\nb"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(terminalSafe(c.text), c.shown);
    EXPECT_EQ(terminalSafe(terminalSafe(c.text)), c.shown);  // escaping twice changes nothing
  }
}

}  // namespace
