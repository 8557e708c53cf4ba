// The operator's script language: good lines become steps, bad lines name their line number.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "toolkit/Script.h"

namespace toolkit {
namespace {

using Kind = ScriptStep::Kind;

TEST(Script, GoodLines) {
  struct Case {
    const char* line;
    Kind kind;
    const char* control;
    const char* text;
  };
  const std::vector<Case> cases = {
      {"pick cboReasonCode R01", Kind::Pick, "cboReasonCode", "R01"},
      {"pick lvwReasonCode two words", Kind::Pick, "lvwReasonCode", "two words"},
      {"type txtComments 备注 \\n second line\\\\end", Kind::Type, "txtComments", "备注 \n second line\\end"},
      {"type txtComments", Kind::Type, "txtComments", ""},  // clears the box
      {"type txtComments  leading blank", Kind::Type, "txtComments", " leading blank"},
      {"paste txtComments abc", Kind::Paste, "txtComments", "abc"},
      {"click cmdOK", Kind::Click, "cmdOK", ""},
      {"   click   cmdOK   ", Kind::Click, "cmdOK", ""},
      {"dblclick lvwReasonCode R02", Kind::DblClick, "lvwReasonCode", "R02"},
      {"expect Cancel Scrap Successful !!", Kind::Expect, "", "Cancel Scrap Successful !!"},
      {"expect # not a comment here", Kind::Expect, "", "# not a comment here"},
      {"shot main-dialog_1.png", Kind::Shot, "", "main-dialog_1.png"},
      {"dump chooser", Kind::Dump, "", "chooser"},
      {"click cmdOK\r", Kind::Click, "cmdOK", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const auto steps = parseScript(c.line);
    // Stops the test here on a wrong count, since the checks below index steps[0].
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_EQ(steps[0].kind, c.kind);
    EXPECT_EQ(steps[0].control, c.control);
    EXPECT_EQ(steps[0].text, c.text);
    EXPECT_EQ(steps[0].line, 1);
  }
}

TEST(Script, CommentsAndBlankLinesKeepLineNumbers) {
  // Counted by hand: 1 comment, 2 empty, 3 blanks only, 4 indented comment ending in \r\n, 5
  // click, 6 empty, 7 expect. Skipped lines give no step but still count.
  const auto steps = parseScript("# a run\n\n   \n  # indented comment\r\nclick cmdOK\r\n\nexpect done\n");
  ASSERT_EQ(steps.size(), 2u);
  EXPECT_EQ(steps[0].line, 5);
  EXPECT_EQ(steps[1].line, 7);
  EXPECT_EQ(steps[1].describe(), "line 7: expect done");
  EXPECT_TRUE(parseScript("").empty());
}

TEST(Script, BadLinesNameTheirLine) {
  struct Case {
    const char* script;
    int line;
    const char* says;
  };
  const std::vector<Case> cases = {
      {"click cmdOK\npress cmdOK", 2, "unknown step \"press\""},
      {"Click cmdOK", 1, "unknown step \"Click\""},
      {"\n\nclick", 3, "click needs a control name"},
      {"click cmdOK now", 1, "takes only a control name"},
      {"pick cboReasonCode", 1, "pick needs a text"},
      {"dblclick lvwReasonCode", 1, "dblclick needs a text"},
      {"expect", 1, "expect needs a text"},
      {"type txt a\\tb", 1, "unknown escape \\t"},
      {"type txt ends with \\", 1, "a backslash ends the line"},
      {"shot", 1, "shot needs a file name"},
      {"shot ../outside", 1, "not a plain file name"},
      {"dump a/b", 1, "not a plain file name"},
      {"dump .hidden", 1, "not a plain file name"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    try {
      parseScript(c.script);
      // Records a failure without leaving the loop, so the remaining cases still run.
      ADD_FAILURE() << "accepted";
    } catch (const ScriptError& e) {
      EXPECT_EQ(e.line(), c.line);
      const std::string what = e.what();
      // rfind with start position 0 can match only at the beginning, which makes this a test for
      // the prefix.
      EXPECT_EQ(what.rfind("line " + std::to_string(c.line) + ": ", 0), 0u) << what;
      EXPECT_NE(what.find(c.says), std::string::npos) << what;
    }
  }
}

TEST(Script, LoadsAFileAndReportsAMissingOne) {
  const auto dir = std::filesystem::temp_directory_path() / ("toolkit-script-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const auto file = dir / "run.script";
  std::ofstream(file) << "click cmdOK\nexpect 成功\n";
  const auto steps = loadScript(file);
  ASSERT_EQ(steps.size(), 2u);
  EXPECT_EQ(steps[1].text, "成功");
  EXPECT_THROW(loadScript(dir / "missing.script"), ScriptError);

  // A script larger than any script is refused before it is read, naming its size.
  const auto huge = dir / "huge.script";
  std::ofstream(huge) << "click cmdOK\n";
  std::filesystem::resize_file(huge, std::uintmax_t{3} << 30);  // sparse: nothing written
  try {
    loadScript(huge);
    ADD_FAILURE() << "loaded";
  } catch (const ScriptError& error) {
    EXPECT_STREQ(error.what(), ("line 0: cannot read the script " + huge.string() +
                                ": is 3221225472 bytes; a text file may hold at most 16777216 bytes (16 MiB)")
                                   .c_str());
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace toolkit
