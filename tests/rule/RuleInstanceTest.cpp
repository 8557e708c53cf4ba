// RuleInstance in the test process (the component's objects linked in), so that the shared
// references and the instance's fields can be looked at between the host's calls.
#include "rule/RuleInstance.h"

#include <functional>
#include <sstream>

#include <gtest/gtest.h>

#include "RuleFixture.h"
#include "com/ComObject.h"
#include "com/Failure.h"
#include "com/Loader.h"
#include "host/FwComment.h"
#include "host/LogWriter.h"
#include "host/ParmQuery.h"
#include "hostobjects/HostObjects.h"
#include "hostobjects/IniFile.h"
#include "hostobjects/LogFile.h"
#include "hostobjects/MessageBus.h"
#include "meslib/MesLibrary.h"
#include "module/ModuleReferences.h"
#include "toolkit/Script.h"
#include "toolkit/ScriptedOperator.h"

struct RuleInstanceProbe {
  static bool hasMainForm(const RuleInstance& r) { return static_cast<bool>(r.moMainForm); }
  static bool hasPanel(const RuleInstance& r) { return static_cast<bool>(r.moBasicInfo); }
  static bool hasPanelForm(const RuleInstance& r) { return static_cast<bool>(r.moPanelForm); }
  static bool hasLanguageButton(const RuleInstance& r) { return static_cast<bool>(r.moLanguageButton); }
};

namespace {

using rule_test::countLines;
using Workstation = test_support::RuleWorkstation;

void supply(RuleInstance& rule, Workstation& ws) {
  ASSERT_EQ(rule.SetFWObjects(ws.host().objects().get()), com::S_OK);
  ASSERT_EQ(rule.SetIniFile(ws.host().ini().get()), com::S_OK);
  ASSERT_EQ(rule.SetLogFile(ws.host().log().get()), com::S_OK);
}

// Hands the rule the workstation's host objects and runs PreExecute, which must accept the lot.
void supplyAndAccept(RuleInstance& rule, Workstation& ws) {
  supply(rule, ws);
  bool accepted = false;
  ASSERT_EQ(rule.PreExecute(&accepted), com::S_OK);
  ASSERT_TRUE(accepted);
}

std::string resultOf(RuleInstance& rule) {
  std::string result;
  EXPECT_EQ(rule.Result(&result), com::S_OK);
  return result;
}

TEST(RuleInstance, ResultStraightAfterCreationIsCancel) {
  com::Ref<RuleInstance> rule = com::make<RuleInstance>();
  EXPECT_EQ(resultOf(*rule), "CANCEL");
}

TEST(RuleInstance, ASecondInstanceResetsTheSharedReferencesResultIncluded) {
  Workstation ws(rule_test::ruleWorkstation());
  com::Ref<RuleInstance> first = com::make<RuleInstance>();
  supply(*first, ws);
  gRuleResult = "PASS";
  ASSERT_TRUE(gFWObjects && gIniFile && gLogFile);

  com::Ref<RuleInstance> second = com::make<RuleInstance>();
  EXPECT_FALSE(gFWObjects);
  EXPECT_FALSE(gIniFile);
  EXPECT_FALSE(gLogFile);
  EXPECT_FALSE(gMesDb);
  EXPECT_FALSE(gRecordset);
  EXPECT_FALSE(gTranslator);
  EXPECT_EQ(resultOf(*second), "CANCEL");
  EXPECT_EQ(resultOf(*first), "CANCEL");  // the result is shared as well
}

TEST(RuleInstance, EachPropertyWriteStoresTheObjectHandedOver) {
  Workstation ws(rule_test::ruleWorkstation());
  com::Ref<RuleInstance> rule = com::make<RuleInstance>();
  supply(*rule, ws);
  EXPECT_EQ(gFWObjects.get(), static_cast<host::FwObjects*>(ws.host().objects().get()));
  EXPECT_EQ(gIniFile.get(), static_cast<host::IniReader*>(ws.host().ini().get()));
  EXPECT_EQ(gLogFile.get(), static_cast<host::LogWriter*>(ws.host().log().get()));

  // A second host's objects replace the first's, each in its own reference.
  Workstation other(rule_test::ruleWorkstation());
  ASSERT_EQ(rule->SetLogFile(other.host().log().get()), com::S_OK);
  EXPECT_EQ(gLogFile.get(), static_cast<host::LogWriter*>(other.host().log().get()));
  EXPECT_EQ(gIniFile.get(), static_cast<host::IniReader*>(ws.host().ini().get()));
  ASSERT_EQ(rule->SetIniFile(other.host().ini().get()), com::S_OK);
  EXPECT_EQ(gIniFile.get(), static_cast<host::IniReader*>(other.host().ini().get()));
  EXPECT_EQ(gLogFile.get(), static_cast<host::LogWriter*>(other.host().log().get()));
  EXPECT_EQ(gFWObjects.get(), static_cast<host::FwObjects*>(ws.host().objects().get()));
}

TEST(RuleInstance, APropertyWriteWithTheWrongObjectIsATypeMismatchAndKeepsTheReference) {
  Workstation ws(rule_test::ruleWorkstation());
  com::Ref<RuleInstance> rule = com::make<RuleInstance>();
  supply(*rule, ws);
  struct Case {
    com::HResult (RuleInstance::*write)(com::IUnknown*) noexcept;
    const void* before;
  };
  const Case cases[] = {{&RuleInstance::SetFWObjects, gFWObjects.get()},
                        {&RuleInstance::SetIniFile, gIniFile.get()},
                        {&RuleInstance::SetLogFile, gLogFile.get()}};
  com::IUnknown* wrong = ws.host().bus().get() ? static_cast<com::IUnknown*>(ws.host().bus().get())
                                               : static_cast<com::IUnknown*>(ws.host().database().get());
  for (const Case& c : cases) {
    EXPECT_EQ(((*rule).*c.write)(wrong), com::DISP_E_EXCEPTION);
    auto info = com::takeErrorInfo();
    ASSERT_TRUE(info);
    EXPECT_EQ(info->number, 13);
    EXPECT_EQ(info->description, "Type mismatch");
  }
  EXPECT_EQ(gFWObjects.get(), cases[0].before);
  EXPECT_EQ(gIniFile.get(), cases[1].before);
  EXPECT_EQ(gLogFile.get(), cases[2].before);

  // Writing no object clears the reference.
  EXPECT_EQ(rule->SetFWObjects(nullptr), com::S_OK);
  EXPECT_FALSE(gFWObjects);
}

// The host's real log, whose file name cannot be read: the one fault of PreExecute's statement
// 60 that nothing real provokes. Every line still goes to the real log.
class LogWithoutFileName final : public com::ComObject<host::LogWriter> {
 public:
  explicit LogWithoutFileName(com::Ref<host::LogWriter> real) : m_real(std::move(real)) {}
  std::string LogFileName() override { com::raise(75, "Path/File access error"); }
  void WriteLog(std::int32_t level, const std::string& text) override { m_real->WriteLog(level, text); }

 private:
  com::Ref<host::LogWriter> m_real;
};

// The "Error Line=" of each error block the procedure wrote.
std::vector<std::string> errorLinesOf(const std::vector<std::string>& log, const std::string& procedure) {
  std::vector<std::string> lines;
  for (std::size_t i = 0; i + 2 < log.size(); ++i)
    if (log[i] == "[3] {RuleInstance." + procedure + "} Completed with Error...") {
      const auto at = log[i + 2].find("Error Line=");
      lines.push_back(at == std::string::npos ? log[i + 2] : log[i + 2].substr(at + 11));
    }
  return lines;
}

// A failure in PreExecute or Execute is reported with the number of the statement it happened in;
// the dialog is never shown and the result stays "CANCEL".
TEST(RuleInstance, FailuresOfPreExecuteAndExecuteNameTheirStatement) {
  struct Case {
    const char* name;
    std::string lotBasic;  // the [LotBasic] section of the host INI
    std::function<void(RuleInstance&, Workstation&)> supplyAndFault;
    const char* procedure;
    const char* errorLine;
  };
  const std::string lotBasic = "[LotBasic]\nTable=LOTBROWSER\nColumns=LOTID,STATUS\nItemColumn=LOTID\n";
  const std::vector<Case> cases = {
      {"the log writer's file name cannot be read", lotBasic,
       [](RuleInstance& rule, Workstation& ws) {
         supply(rule, ws);
         ASSERT_EQ(rule.SetLogFile(com::make<LogWithoutFileName>(ws.host().log()).get()), com::S_OK);
       },
       "PreExecute", "60"},
      {"no INI reader for the home path", lotBasic,
       [](RuleInstance& rule, Workstation& ws) {
         supply(rule, ws);
         ASSERT_EQ(rule.SetIniFile(nullptr), com::S_OK);
       },
       "Execute", "70"},
      {"a panel table the site does not have",
       "[LotBasic]\nTable=NO_SUCH_TABLE\nColumns=LOTID\nItemColumn=LOTID\n",
       [](RuleInstance& rule, Workstation& ws) { supply(rule, ws); }, "Execute", "160"},
      {"the lot no longer selected when the panel loads it", lotBasic,
       [](RuleInstance& rule, Workstation& ws) {
         supply(rule, ws);
         ws.host().objects()->SetSelectedLot(nullptr);
       },
       "Execute", "160"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Workstation ws({.captionFiles = true, .iniExtra = c.lotBasic + "[Language]\nLanguage=0\n"});
    ASSERT_TRUE(ws.host().selectLot("LOT-A001"));
    com::Ref<RuleInstance> rule = com::make<RuleInstance>();
    if (std::string(c.procedure) == "PreExecute") {
      c.supplyAndFault(*rule, ws);
      bool accepted = false;
      ASSERT_EQ(rule->PreExecute(&accepted), com::S_OK);
      EXPECT_FALSE(accepted);
    } else {
      ASSERT_NO_FATAL_FAILURE(supplyAndAccept(*rule, ws));
      c.supplyAndFault(*rule, ws);
      rule_test::MessageBoxWatcher boxes;
      ASSERT_EQ(rule->Execute(), com::S_OK);  // returns at once: the dialog is not shown
      EXPECT_TRUE(boxes.shown().empty());
      EXPECT_TRUE(RuleInstanceProbe::hasMainForm(*rule)) << "left loaded until the release";
    }
    const auto log = ws.logLines();
    EXPECT_EQ(errorLinesOf(log, c.procedure), std::vector<std::string>{c.errorLine});
    EXPECT_EQ(countLines(log, "{RuleInstance." + std::string(c.procedure) + "} Completed..."), 0u);
    EXPECT_EQ(resultOf(*rule), "CANCEL");
  }
}

// The host's parameter query replaced by one that leaves the given object (or nothing) in its
// database argument, as another host's component may; the host's own leaves it as it came.
class ParmQueryLeaving final : public com::ComObject<host::ParmQuery> {
 public:
  explicit ParmQueryLeaving(com::Ref<com::IUnknown> left) : m_left(std::move(left)) {}
  void Init(com::Ref<com::IUnknown>& database, const std::string&) override { database = m_left; }

 private:
  com::Ref<com::IUnknown> m_left;
};

// Runs the dialog with the scripted operator working it through script, which must close it.
void executeWithOperator(RuleInstance& rule, Workstation& ws, const std::string& script) {
  std::ostringstream said;
  toolkit::ScriptedOperator op(toolkit::parseScript(script),
                               {.shotsDir = ws.dir(), .timeoutMs = 10000, .output = &said});
  std::string failure;
  op.onFailure([&](const std::string& reason) { failure = reason; });
  op.start();
  ASSERT_EQ(rule.Execute(), com::S_OK);
  op.stop();
  EXPECT_EQ(failure, "");
}

TEST(RuleInstance, TheParameterButtonCanReplaceEmptyOrMismatchTheDatabaseObject) {
  struct Case {
    const char* name;
    std::function<com::Ref<com::IUnknown>()> left;  // what the component leaves
    bool databaseReplaced;                          // gMesDb is then what it left
    std::vector<std::string> parameterErrorLines, itemChangedErrorLines;
    std::string selectedLot;  // after the switch
  };
  const std::vector<Case> cases = {
      {"another connected database object",
       [] {
         com::Ref<host::MesDatabase> db = meslib::createMesDatabase();
         std::string message;
         EXPECT_TRUE(db->Connect(message, true)) << message;
         return com::Ref<com::IUnknown>(db);
       },
       true,
       {},
       {},
       "LOT-A003"},
      {"nothing", [] { return com::Ref<com::IUnknown>(); }, true, {}, {"100"}, "LOT-A001"},
      {"an object that is no database",
       [] { return com::createInstance<com::IUnknown>(host::FwCommentProgId); },
       false,
       {"50"},
       {},
       "LOT-A003"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Workstation ws(rule_test::ruleWorkstation());
    ASSERT_TRUE(ws.host().selectLot("LOT-A001"));
    com::Ref<RuleInstance> rule = com::make<RuleInstance>();
    ASSERT_NO_FATAL_FAILURE(supplyAndAccept(*rule, ws));
    const com::Ref<host::MesDatabase> before = gMesDb;
    const com::Ref<com::IUnknown> left = c.left();
    com::registerBuiltinClass(host::ParmQueryProgId, [left]() -> com::Ref<com::IUnknown> {
      return com::make<ParmQueryLeaving>(left);
    });
    // The parameter button, then a switch to LOT-A003, a scrapped active lot, which needs the
    // database object.
    ASSERT_NO_FATAL_FAILURE(executeWithOperator(*rule, ws,
                                                "click cmdParameter\n"
                                                "type txtItemName LOT-A003\n"
                                                "click cmdLoadItem\n"
                                                "click cmdCancel\n"));

    if (c.databaseReplaced)
      EXPECT_EQ(static_cast<com::IUnknown*>(gMesDb.get()), left.get());
    else
      EXPECT_EQ(gMesDb.get(), before.get());
    const auto log = ws.logLines();
    EXPECT_EQ(errorLinesOf(log, "moBasicInfo_ParameterButtonClicked"), c.parameterErrorLines);
    EXPECT_EQ(errorLinesOf(log, "moBasicInfo_ItemChanged"), c.itemChangedErrorLines);
    EXPECT_EQ(ws.host().objects()->SelectedLot()->LotId(), c.selectedLot);
    com::unregisterBuiltinClass(host::ParmQueryProgId);
  }
}

// What a switch in the panel leaves selected in the host: a lot is refused only for a scrap
// flag of exactly "N" (a lower-case "n" or no flag at all passes), an item of the second kind
// becomes the host's selected item and leaves the selected lot alone.
TEST(RuleInstance, APanelSwitchSelectsInTheHost) {
  struct Case {
    const char* name;
    std::string site;    // a statement run on the site first, or ""
    std::string script;  // the operator's steps before Cancel
    std::string selectedLot, selectedItem;
  };
  const std::vector<Case> cases = {
      {"scrap flag n in lower case",
       "UPDATE FW_LOT_ATTRIBUTE SET VALUE = 'n' WHERE LOTID = 'LOT-B001' AND NAME = 'Lot_Scrap'",
       "type txtItemName LOT-B001\nclick cmdLoadItem\n", "LOT-B001", "(none)"},
      {"no scrap flag", "", "type txtItemName LOT-D001\nclick cmdLoadItem\n", "LOT-D001", "(none)"},
      {"scrap flag N", "", "type txtItemName LOT-B001\nclick cmdLoadItem\n", "LOT-A001", "(none)"},
      {"an item of the second kind", "",
       "pick cboItemKind 物料\ntype txtItemName Carrier CST-0002\nclick cmdLoadItem\n", "LOT-A001",
       "CST-0002"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Workstation ws(rule_test::ruleWorkstation());
    if (!c.site.empty()) ws.host().database()->ExecuteSql(c.site, {}, 0);
    ASSERT_TRUE(ws.host().selectLot("LOT-A001"));
    com::Ref<RuleInstance> rule = com::make<RuleInstance>();
    ASSERT_NO_FATAL_FAILURE(supplyAndAccept(*rule, ws));
    ASSERT_NO_FATAL_FAILURE(executeWithOperator(*rule, ws, c.script + "click cmdCancel\n"));
    EXPECT_EQ(ws.host().objects()->SelectedLot()->LotId(), c.selectedLot);
    const auto item = ws.host().objects()->SelectedItem();
    EXPECT_EQ(item ? item->ItemId() : "(none)", c.selectedItem);
    EXPECT_EQ(countLines(ws.logLines(), "Completed with Error"), 0u);
  }
}

TEST(RuleInstance, AfterExecuteTheDialogIsGoneAndOnlyTheTranslatorAndButtonWrapperStayUntilRelease) {
  Workstation ws(rule_test::ruleWorkstation());
  ASSERT_TRUE(ws.host().selectLot("LOT-A001"));
  const std::int64_t liveBefore = com::liveObjects();
  {
    com::Ref<RuleInstance> rule = com::make<RuleInstance>();
    ASSERT_NO_FATAL_FAILURE(supplyAndAccept(*rule, ws));
    ASSERT_TRUE(RuleInstanceProbe::hasMainForm(*rule));
    ASSERT_NO_FATAL_FAILURE(executeWithOperator(*rule, ws, "click cmdCancel\n"));

    EXPECT_FALSE(RuleInstanceProbe::hasMainForm(*rule));
    EXPECT_FALSE(RuleInstanceProbe::hasPanel(*rule));
    EXPECT_FALSE(RuleInstanceProbe::hasPanelForm(*rule));
    EXPECT_TRUE(RuleInstanceProbe::hasLanguageButton(*rule));
    EXPECT_TRUE(gTranslator);
    EXPECT_EQ(resultOf(*rule), "CANCEL");
    EXPECT_EQ(countLines(ws.logLines(), "Completed with Error"), 0u);
  }
  // Released: every shared reference is clear and every object the run made is gone.
  EXPECT_FALSE(gTranslator);
  EXPECT_FALSE(gMesDb);
  EXPECT_FALSE(gFWObjects);
  EXPECT_EQ(com::liveObjects(), liveBefore);
}

}  // namespace
