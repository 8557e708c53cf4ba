// The dialog's status bar end to end: mes-host runs the real module, and the dump of the shown
// dialog gives the panels of stbMain (key, text, style, auto-size, minimum width) left to right.
#include <gtest/gtest.h>

#include <QJsonArray>

#include <regex>
#include <string>
#include <vector>

#include "SystemSite.h"

using namespace system_test;

namespace {

struct Panel {
  std::string key;
  std::string text;
  int style;
  int autoSize;
  int minWidth;
  friend bool operator==(const Panel&, const Panel&) = default;
  friend void PrintTo(const Panel& p, std::ostream* out) {
    *out << "{" << p.key << ", " << p.text << ", style " << p.style << ", autosize " << p.autoSize
         << ", minwidth " << p.minWidth << "}";
  }
};

// The bar as the dialog showed it; the clock panels' texts are checked for their form, then left out.
std::vector<Panel> panelsOf(const SystemSite& site, const std::string& dumpName) {
  std::vector<Panel> panels;
  for (const auto& value : site.dump(dumpName).control("stbMain")["panels"].toArray()) {
    const QJsonObject p = value.toObject();
    Panel panel{p["key"].toString().toStdString(), p["text"].toString().toStdString(), p["style"].toInt(),
                p["autosize"].toInt(), p["minwidth"].toInt()};
    if (panel.style == 6) {
      EXPECT_TRUE(std::regex_match(panel.text, std::regex(R"(\d{4}/\d\d/\d\d)"))) << panel.text;
      panel.text.clear();
    } else if (panel.style == 5) {
      EXPECT_TRUE(std::regex_match(panel.text, std::regex(R"(\d\d:\d\d:\d\d)"))) << panel.text;
      panel.text.clear();
    }
    panels.push_back(panel);
  }
  return panels;
}

// Left to right; the provider panel keeps the toolkit's default minimum width.
std::vector<Panel> expectedBar(const std::string& environment, const std::string& user) {
  return {{"Evnironment", environment, 0, 2, 10},
          {"User Name", user, 0, 2, 10},
          {"", "", 6, 2, 10},
          {"", "", 5, 2, 10},
          {"Rule Name", "Rule:OV_CancelScrap (1.2)", 0, 2, 10},
          {"Provider", "Brevik Technology  Inc.", 0, 1, 1440}};
}

struct Environment {
  const char* name;
  std::string environment;
  std::string shown;
  friend void PrintTo(const Environment& e, std::ostream* out) { *out << '"' << e.environment << '"'; }
};

class StatusBarEnvironment : public ::testing::TestWithParam<Environment> {};

TEST_P(StatusBarEnvironment, NamesTheEnvironmentAndFillsEveryPanel) {
  SystemSite site;
  site.setIni("Host", "Environment", GetParam().environment);
  const auto run = site.run({"LOT-A001"}, "dump bar\nclick cmdCancel\n");
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_EQ(panelsOf(site, "bar"), expectedBar(GetParam().shown, "User:op01-王小明"));
  // Outside TEST there are no caption files under the home folder: the rule skips them without a
  // report, and the host warns that the folder holds none.
  const std::vector<std::string> errors = grep(site.logLines(), "[3]");
  if (GetParam().environment == "TEST") {
    EXPECT_TRUE(errors.empty());
  } else {
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("host: no caption file"), std::string::npos) << errors[0];
    EXPECT_NE(run.err.find("mes-host: warning: no caption file"), std::string::npos) << run.err;
  }
}

INSTANTIATE_TEST_SUITE_P(StatusBar, StatusBarEnvironment,
                         ::testing::Values(Environment{"Test", "TEST", "Env:TEST"},
                                           Environment{"TestInLowerCase", "test", "Env:TEST"},
                                           Environment{"TestMixedCase", "Test", "Env:TEST"},
                                           Environment{"ProdInLowerCase", "prod", "Env:PROD"},
                                           Environment{"Prd", "PRD", "Env:UnKnow"},
                                           Environment{"Empty", "", "Env:UnKnow"}),
                         [](const auto& info) { return std::string(info.param.name); });

struct User {
  const char* name;
  std::string user;
  std::string shown;
  friend void PrintTo(const User& u, std::ostream* out) { *out << u.user; }
};

class StatusBarUser : public ::testing::TestWithParam<User> {};

TEST_P(StatusBarUser, ShowsTheUserWithTheChineseNameWhereThereIsOne) {
  SystemSite site;
  const auto run = site.run({"LOT-A001"}, "dump bar\nclick cmdCancel\n", GetParam().user);
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_EQ(panelsOf(site, "bar"), expectedBar("Env:TEST", GetParam().shown));
  const auto log = site.logLines();
  EXPECT_EQ(grep(log, "{modOrvane.getUserName}"),
            (std::vector<std::string>{"[1] {modOrvane.getUserName} Executing...",
                                      "[1] {modOrvane.getUserName} Completed..."}));
  EXPECT_TRUE(grep(log, "[3]").empty());
}

INSTANTIATE_TEST_SUITE_P(StatusBar, StatusBarUser,
                         ::testing::Values(User{"WithChineseName", "op01", "User:op01-王小明"},
                                           User{"ChineseNameNull", "op03", "User:op03"},
                                           User{"NoEmployeeRow", "guest", "User:guest"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The employee view gone from the site: getUserName fails into its error block and returns the
// empty text, and the bar goes on with its other panels.
TEST(StatusBar, UserNameQueryFailingLeavesUserEmptyAndTheRestOfTheBar) {
  SystemSite site;
  site.execute("DROP VIEW V_ERP_HR");
  const auto run = site.run({"LOT-A001"}, "dump bar\nclick cmdCancel\n");
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_EQ(run.lines().back(), "Result: CANCEL");
  EXPECT_EQ(panelsOf(site, "bar"), expectedBar("Env:TEST", "User:"));

  const auto log = site.logLines();
  const std::string indent(std::string("modOrvane").size() + std::string("getUserName").size() + 1, ' ');
  const auto block = grep(log, "[3] " + indent + "Error Line=");
  EXPECT_EQ(grep(log, "[3] {modOrvane.getUserName} Completed with Error...").size(), 1u);
  EXPECT_EQ(block, std::vector<std::string>{"[3] " + indent + "Error Line=50"});
  EXPECT_EQ(grep(log, "[1] {RuleInstance.Execute} Completed...").size(), 1u);
}

}  // namespace
