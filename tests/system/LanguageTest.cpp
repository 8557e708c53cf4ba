// The interface language end to end: the stored setting of the host INI, the caption files under
// the environment's home folder, the language button, and the chooser opened after a click. Which
// caption file was loaded shows on the panel's field labels: without a file they carry the bare
// column names, with one the file's texts.
#include <gtest/gtest.h>

#include <QJsonArray>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "SystemSite.h"

using namespace system_test;

namespace {

enum class Captions { Chinese, English, None };

struct Shown {
  std::string fieldLabel;   // lblField0, the panel's label of LOTID
  std::string reasonLabel;  // lblReasonCode on the dialog
  std::string itemKind;     // the panel's kind list, first entry
};

Shown shownWith(Captions captions) {
  switch (captions) {
    case Captions::Chinese:
      return {"批号", "原因代码: ", "货批"};
    case Captions::English:
      return {"Lot ID", "Reason: ", "Lot"};
    case Captions::None:
      break;
  }
  // The dialog's and the panel's own captions.
  return {"LOTID", "原因代码: ", "货批"};
}

void expectShown(const WindowDump& dump, Captions captions) {
  const Shown shown = shownWith(captions);
  EXPECT_EQ(dump.text("lblField0"), shown.fieldLabel);
  EXPECT_EQ(dump.text("lblReasonCode"), shown.reasonLabel);
  EXPECT_EQ(dump.text("cboItemKind"), shown.itemKind);
}

struct Stored {
  const char* name;
  std::optional<std::string> value;  // nothing: no Language key at all
  Captions captions;
  std::string button;
  friend void PrintTo(const Stored& s, std::ostream* out) {
    *out << '"' << s.value.value_or("(none)") << '"';
  }
};

class LanguageAtStart : public ::testing::TestWithParam<Stored> {};

TEST_P(LanguageAtStart, LoadsItsCaptionFileAndNamesTheOtherLanguageOnTheButton) {
  SystemSite site;
  if (GetParam().value)
    site.setIni("Language", "Language", *GetParam().value);
  else
    site.removeIni("Language", "Language");
  const auto run = site.run({"LOT-A001"}, "dump start\nclick cmdCancel\n");
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_EQ(run.lines().back(), "Result: CANCEL");

  const WindowDump dump = site.dump("start");
  EXPECT_EQ(dump.text("cmdLanguage"), GetParam().button);
  expectShown(dump, GetParam().captions);
  EXPECT_EQ(dump.caption, "OV_CancelScrap");
  EXPECT_TRUE(grep(site.logLines(), "[3]").empty());
}

INSTANTIATE_TEST_SUITE_P(Language, LanguageAtStart,
                         ::testing::Values(Stored{"Zero", "0", Captions::Chinese, "English"},
                                           Stored{"One", "1", Captions::English, "中文"},
                                           Stored{"TwoLoadsNoFile", "2", Captions::None, "中文"},
                                           Stored{"NoKey", std::nullopt, Captions::Chinese, "English"},
                                           Stored{"Empty", "", Captions::Chinese, "English"},
                                           Stored{"NotANumber", "abc", Captions::Chinese, "English"},
                                           Stored{"HalfRoundsDownToEven", "0.5", Captions::Chinese,
                                                  "English"},
                                           Stored{"OneAndAHalfRoundsUpToEven", "1.5", Captions::None, "中文"},
                                           Stored{"MinusOne", "-1", Captions::None, "中文"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A number beyond 16 bits is a failure of Execute at statement 200: the dialog is never shown.
TEST(Language, NumberBeyondSixteenBitsFailsExecuteBeforeTheDialogIsShown) {
  SystemSite site;
  site.setIni("Language", "Language", "99999");
  const auto run = site.run({"LOT-A001"}, "");
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_EQ(run.lines().back(), "Result: CANCEL");

  const auto log = site.logLines();
  const std::string indent(std::string("RuleInstance").size() + std::string("Execute").size() + 1, ' ');
  EXPECT_EQ(grep(log, "[3] "), (std::vector<std::string>{
                                   "[3] {RuleInstance.Execute} Completed with Error...",
                                   "[3] " + indent + "AP/Version=OV_CancelScrap/1.2.4",
                                   "[3] " + indent + "Error Line=200",
                                   "[3] " + indent + "Error Number=6",
                                   "[3] " + indent + "Error Description=Overflow",
                               }));
  EXPECT_TRUE(grep(log, "{frmMain.cmdCancel_Click}").empty()) << "the dialog was shown";
  EXPECT_TRUE(grep(log, "{RuleInstance.Execute} Completed...").empty());
}

// Puts comments into the host INI as an engineer would: one at the top, one above the section and
// one above the key the button writes.
void addComments(const SystemSite& site) {
  std::ifstream in(site.iniPath());
  std::stringstream text;
  text << "; Workstation WS01\n";
  for (std::string line; std::getline(in, line);) {
    if (line == "[Language]") {
      text << "; Interface language\n" << line << "\n# 0 Chinese, 1 English; the language button writes it\n";
      continue;
    }
    text << line << "\n";
  }
  in.close();
  std::ofstream(site.iniPath(), std::ios::trunc) << text.str();
}

struct Clicks {
  const char* name;
  std::string start;
  int clicks;
  std::string stored;  // the value on disk afterwards
  Captions captions;   // what the dialog shows afterwards
  std::string button;
  std::string missing = {};  // a caption file taken away before the run
  friend void PrintTo(const Clicks& c, std::ostream* out) { *out << c.start << " x" << c.clicks; }
};

std::filesystem::path captionFile(const SystemSite& site, const std::string& file) {
  return site.dir() / "home" / "TEST" / "INI" / file;
}

class LanguageButton : public ::testing::TestWithParam<Clicks> {};

TEST_P(LanguageButton, SwitchesTheCaptionsAndStoresTheChoiceKeepingTheIniComments) {
  SystemSite site;
  site.setIni("Language", "Language", GetParam().start);
  addComments(site);
  if (!GetParam().missing.empty()) {
    ASSERT_TRUE(std::filesystem::remove(captionFile(site, GetParam().missing)));
  }
  std::string script;
  for (int i = 0; i < GetParam().clicks; ++i) script += "click cmdLanguage\n";
  const auto run = site.run({"LOT-A001"}, script + "dump after\nclick cmdCancel\n");
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;

  EXPECT_EQ(site.iniValue("Language", "Language"), GetParam().stored);
  const WindowDump dump = site.dump("after");
  EXPECT_EQ(dump.text("cmdLanguage"), GetParam().button);
  expectShown(dump, GetParam().captions);

  std::ifstream in(site.iniPath());
  const std::string ini((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  for (const char* comment : {"; Workstation WS01\n", "; Interface language\n",
                              "# 0 Chinese, 1 English; the language button writes it\n"})
    EXPECT_NE(ini.find(comment), std::string::npos) << comment << " lost:\n" << ini;
  EXPECT_EQ(site.iniValue("LotBasic", "Table"), "LOTBROWSER");
  EXPECT_TRUE(grep(site.logLines(), "[3]").empty());
}

INSTANTIATE_TEST_SUITE_P(
    Language, LanguageButton,
    ::testing::Values(
        Clicks{"ChineseOnceToEnglish", "0", 1, "1", Captions::English, "中文"},
        Clicks{"ChineseTwiceBack", "0", 2, "0", Captions::Chinese, "English"},
        Clicks{"EnglishOnceToChinese", "1", 1, "0", Captions::Chinese, "English"},
        Clicks{"EnglishTwiceBack", "1", 2, "1", Captions::English, "中文"},
        Clicks{"NoFileOnceToChinese", "2", 1, "0", Captions::Chinese, "English"},
        // A file that cannot be loaded leaves the captions as they were, but the button
        // and the stored choice follow every click.
        Clicks{"EnglishFileMissingOnce", "0", 1, "1", Captions::Chinese, "中文", "Charset_EN.ini"},
        Clicks{"EnglishFileMissingTwice", "0", 2, "0", Captions::Chinese, "English", "Charset_EN.ini"},
        Clicks{"ChineseFileMissingOnce", "1", 1, "0", Captions::English, "English", "Charset_BIG5.ini"},
        Clicks{"ChineseFileMissingTwice", "1", 2, "1", Captions::English, "中文", "Charset_BIG5.ini"}),
    [](const auto& info) { return std::string(info.param.name); });

// The choice is on disk as soon as the button is clicked: a host that ends while the dialog is
// still open (here the operator fails on a control that does not exist) has stored it.
TEST(Language, EachClickStoresTheChoiceAtOnce) {
  SystemSite site;
  site.setIni("Language", "Language", "0");
  const auto run = site.run({"LOT-A001"}, "click cmdLanguage\nclick cmdNoSuchButton\n");
  EXPECT_EQ(run.exitCode, 3) << run.out << run.err;
  EXPECT_EQ(site.iniValue("Language", "Language"), "1");
}

// A site's caption file may caption the language button after all. On a click the rule sets the
// button's caption before it loads the captions, so the file's text is the one shown; before the
// dialog opens it applies the captions first and then names the other language itself.
TEST(Language, TheButtonsCaptionIsSetBeforeTheCaptionsOnAClickAndAfterThemAtTheStart) {
  SystemSite site;
  site.setIni("Language", "Language", "0");
  for (const auto& [file, text] :
       {std::pair{"Charset_BIG5.ini", "To English"}, std::pair{"Charset_EN.ini", "To Chinese"}}) {
    std::ofstream(captionFile(site, file), std::ios::app) << "[Captions]\nChangeLanguage=" << text << "\n";
  }
  const auto run = site.run({"LOT-A001"}, "dump start\nclick cmdLanguage\ndump clicked\nclick cmdCancel\n");
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_EQ(site.dump("start").text("cmdLanguage"), "English");
  EXPECT_EQ(site.dump("clicked").text("cmdLanguage"), "To Chinese");
  EXPECT_EQ(site.iniValue("Language", "Language"), "1");
}

// The caption folder is the environment as the INI spells it: "test" is not the folder TEST, so
// no caption file is found and the windows keep their own captions.
TEST(Language, TheCaptionFolderIsTakenWithTheEnvironmentsLetterCase) {
  SystemSite site;
  site.setIni("Host", "Environment", "test");
  site.setIni("Language", "Language", "1");
  const auto run = site.run({"LOT-A001"}, "dump start\nclick cmdCancel\n");
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  const WindowDump dump = site.dump("start");
  expectShown(dump, Captions::None);
  EXPECT_EQ(dump.text("cmdLanguage"), "中文");
}

struct Chooser {
  const char* name;
  std::string start;
  std::string caption;
  std::vector<std::string> headers;
  friend void PrintTo(const Chooser& c, std::ostream* out) { *out << c.start; }
};

class LanguageChooser : public ::testing::TestWithParam<Chooser> {};

TEST_P(LanguageChooser, OpenedAfterAClickShowsTheNewLanguage) {
  SystemSite site;
  site.setIni("Language", "Language", GetParam().start);
  const auto run = site.run({"LOT-A001"},
                            "click cmdLanguage\n"
                            "click cmdReasonCode\n"
                            "dump chooser\n"
                            "click cmdCancel\n"
                            "click cmdCancel\n");
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;

  const WindowDump chooser = site.dump("chooser");
  EXPECT_EQ(chooser.window, "frmReasonCode");
  EXPECT_EQ(chooser.caption, GetParam().caption);
  std::vector<std::string> headers;
  for (const auto& column : chooser.control("lvwReasonCode")["columns"].toArray())
    headers.push_back(column.toObject()["header"].toString().toStdString());
  EXPECT_EQ(headers, GetParam().headers);
}

INSTANTIATE_TEST_SUITE_P(
    Language, LanguageChooser,
    ::testing::Values(Chooser{"ToEnglish",
                              "0",
                              "Choose Reason Code",
                              {"ReasonCode", "ChineseDescription", "EnglishDescription", "CustomerFlag"}},
                      Chooser{
                          "ToChinese", "1", "选择原因码", {"原因码", "中文说明", "英文说明", "客户标记"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
