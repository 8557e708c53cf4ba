// SetupStatusBar on the real dialog's status bar, in process, where the host objects it reads can
// be taken away: it clears what the bar held, stops silently at the first failure and keeps the
// panels added up to there.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RuleFixture.h"
#include "dialog/frmMain.h"
#include "hostobjects/IniFile.h"
#include "module/ModuleReferences.h"
#include "rule/StatusBarSetup.h"

namespace {

using Workstation = test_support::RuleWorkstation;

// Key and text of each panel, left to right; clock panels by their style.
std::vector<std::string> panelsOf(toolkit::StatusBar& bar) {
  std::vector<std::string> panels;
  toolkit::StatusPanels& all = bar.Panels();
  for (std::int32_t i = 1; i <= all.Count(); ++i) {
    toolkit::StatusPanel& panel = all.Item(i);
    if (panel.Style() == toolkit::PanelStyle::Date)
      panels.push_back("(date)");
    else if (panel.Style() == toolkit::PanelStyle::Time)
      panels.push_back("(time)");
    else
      panels.push_back(panel.Key() + "=" + panel.Text());
  }
  return panels;
}

TEST(StatusBarSetup, ReplacesTheOldPanelsAndStopsSilentlyAtTheFirstFailure) {
  struct Case {
    const char* name;
    bool iniReader, frameworkObjects;
    std::vector<std::string> panels;
  };
  const std::vector<Case> cases = {
      {"everything there",
       true,
       true,
       {"Evnironment=Env:TEST", "User Name=User:op01-王小明", "(date)", "(time)",
        "Rule Name=Rule:OV_CancelScrap (1.2)", "Provider=Brevik Technology  Inc."}},
      {"no INI reader: stops at the environment", false, true, {"Evnironment="}},
      {"no host user: stops at the user", true, false, {"Evnironment=Env:TEST", "User Name="}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Workstation ws(rule_test::ruleWorkstation());
    ws.supplyRuleReferences();
    if (c.iniReader) gIniFile = ws.host().ini();
    if (!c.frameworkObjects) gFWObjects = nullptr;
    auto dialog = com::make<frmMain>();
    dialog->Load();
    toolkit::StatusBar& bar = *dialog->stbMain;
    bar.Panels().Add({}, "old", "left from before");
    bar.Panels().Add({}, {}, {}, toolkit::PanelStyle::Time);

    EXPECT_NO_THROW(SetupStatusBar(bar));
    EXPECT_EQ(panelsOf(bar), c.panels);
    EXPECT_EQ(test_support::countLines(ws.logLines(), "[3]"), 0u) << "the bar reports nothing";
    dialog->Unload();
    gIniFile = nullptr;
  }
}

}  // namespace
