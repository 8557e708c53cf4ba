#include "rule/StatusBarSetup.h"

#include "com/Strings.h"
#include "diagnostics/AppInfo.h"
#include "module/ModuleReferences.h"
#include "records/modOrvane.h"

void SetupStatusBar(toolkit::StatusBar& statusBar) {
  using toolkit::StatusPanel;
  // (10) A failure in any later statement ends the procedure at once, silently.
  try {
    // (20)
    toolkit::StatusPanels& panels = statusBar.Panels();
    // (30)
    panels.Clear();
    // (40)
    StatusPanel& environment = panels.Add({}, "Evnironment");
    // (50)
    const std::string name = com::text::upper(gIniFile->Environment());
    // The name is already in upper case, so "prod" in the INI shows Env:PROD, while "PROD2" or an
    // empty name ends in the last branch.
    if (name == "TEST") {
      environment.SetText("Env:TEST");  // (60)
    } else if (name == "PROD") {
      environment.SetText("Env:PROD");  // (80)
    } else {
      environment.SetText("Env:UnKnow");  // (100)
    }
    environment.SetAutoSize(StatusPanel::Contents);  // (120)
    environment.SetMinWidth(10);                     // (130)
    // (150)
    StatusPanel& user = panels.Add({}, "User Name");
    // (170)
    std::string userName = gFWObjects->UserManager()->ActiveUser()->UserName();
    // A failure leaving this statement keeps the user panel without text and the later panels are
    // never added.
    user.SetText("User:" + getUserName(userName));
    user.SetAutoSize(StatusPanel::Contents);  // (210)
    user.SetMinWidth(10);                     // (220)
    // (240)
    StatusPanel& date = panels.Add({}, {}, {}, toolkit::PanelStyle::Date);
    date.SetAutoSize(StatusPanel::Contents);  // (250)
    date.SetMinWidth(10);                     // (260)
    // (280)
    StatusPanel& time = panels.Add({}, {}, {}, toolkit::PanelStyle::Time);
    time.SetAutoSize(StatusPanel::Contents);  // (290)
    time.SetMinWidth(10);                     // (300)
    // (320)
    StatusPanel& ruleName = panels.Add({}, "Rule Name");
    // The revision is left out: version 1.2.4 shows as "(1.2)".
    ruleName.SetText("Rule:" + std::string(App::Title) + " (" + std::to_string(App::Major) + "." +
                     std::to_string(App::Minor) + ")");  // (330)
    ruleName.SetAutoSize(StatusPanel::Contents);         // (340)
    ruleName.SetMinWidth(10);                            // (350)
    // (370)
    StatusPanel& provider = panels.Add({}, "Provider", "Brevik Technology  Inc.");
    // Spring takes the width that the content-sized panels leave over.
    provider.SetAutoSize(StatusPanel::Spring);  // (380)
    // (400) the status bar reference is dropped on return.
  } catch (...) {
    // Stops at the first failure without a report.
  }
}
