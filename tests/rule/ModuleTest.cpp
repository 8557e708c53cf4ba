// The plug-in module as the host sees it: registered into a registry file, loaded by ProgID, driven
// through IRule.
#include <QTemporaryDir>

#include <cstdlib>
#include <fstream>

#include <gtest/gtest.h>

#include "RuleFixture.h"
#include "ScopedEnv.h"
#include "com/Loader.h"
#include "com/Registry.h"
#include "host/IRule.h"
#include "hostobjects/HostObjects.h"
#include "hostobjects/IniFile.h"
#include "hostobjects/LogFile.h"
#include "hostobjects/MessageBus.h"
#include "meslib/MesLibrary.h"

namespace {

using rule_test::countLines;
using rule_test::MessageBoxWatcher;
using Workstation = test_support::RuleWorkstation;

constexpr const char* ProgId = "OV_CancelScrap.RuleInstance";

// A registry file of the test's own, named by MES_REGISTRY, with the module registered in it.
class Registered {
 public:
  Registered() { com::registerModule(OV_CANCELSCRAP_MODULE); }
  std::string path() const { return m_path; }

 private:
  QTemporaryDir m_dir;
  std::string m_path = m_dir.path().toStdString() + "/registry";
  test_support::ScopedEnv m_registry{"MES_REGISTRY", m_path};
};

TEST(Module, RegistersExactlyItsEntriesAndUnregistersOnlyThose) {
  QTemporaryDir dir;
  const std::string path = dir.path().toStdString() + "/registry";
  const test_support::ScopedEnv registryFile("MES_REGISTRY", path);
  {
    com::Registry registry(path);
    registry.registerClass(
        {"Other.Class", com::Guid::of("{11111111-2222-3333-4444-555555555555}"), "/opt/other.so", {}, ""});
  }
  com::registerModule(OV_CANCELSCRAP_MODULE);
  {
    com::Registry registry(path);
    auto entry = registry.findProgId(ProgId);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->clsid.toString(), "{5644354E-318D-4571-91CA-803889DDBD83}");
    EXPECT_EQ(std::filesystem::canonical(entry->modulePath),
              std::filesystem::canonical(OV_CANCELSCRAP_MODULE));
    ASSERT_TRUE(entry->typeLibId);
    EXPECT_EQ(entry->typeLibId->toString(), "{5281803D-C53F-4B31-8CF1-671037AB2E24}");
    EXPECT_EQ(entry->typeLibVersion, "1.0");
    EXPECT_EQ(registry.entries().size(), 2u);
  }
  com::unregisterModule(OV_CANCELSCRAP_MODULE);
  {
    com::Registry registry(path);
    EXPECT_FALSE(registry.findProgId(ProgId));
    ASSERT_EQ(registry.entries().size(), 1u);
    EXPECT_EQ(registry.entries()[0].progId, "Other.Class");
  }
}

TEST(Module, ARefusedConnectionShowsExactlyTheDatabaseTextWithoutIconAndIsNoFailure) {
  Workstation ws(rule_test::ruleWorkstation());
  // Declared after the workstation and so destroyed before it; it must exist before runRule, which
  // looks the rule up by ProgID.
  Registered registered;
  ASSERT_TRUE(ws.host().selectLot("LOT-A001"));
  // The host keeps its own connection; the rule's connection, made now, finds no database.
  const std::string missing = (ws.dir() / "gone.db").string();
  setenv("MES_DATABASE", ("sqlite:" + missing).c_str(), 1);

  MessageBoxWatcher boxes;  // notes the message box and answers it
  meshost::RuleOutcome run = ws.host().runRule(ProgId);

  // A refusal still counts as a completed run: PreExecute answers false, Execute is skipped and
  // the result stays "CANCEL".
  ASSERT_TRUE(run.completed()) << run.summary();
  EXPECT_FALSE(run.preExecuteResult);
  EXPECT_FALSE(run.executed);
  EXPECT_EQ(run.result, "CANCEL");
  ASSERT_EQ(boxes.shown().size(), 1u);
  EXPECT_EQ(boxes.shown()[0].caption, "OV_CancelScrap");
  EXPECT_NE(boxes.shown()[0].text.find("gone.db"), std::string::npos) << boxes.shown()[0].text;
  EXPECT_EQ(boxes.shown()[0].icon, QMessageBox::NoIcon);
  EXPECT_EQ(boxes.shown()[0].buttons, QMessageBox::StandardButtons(QMessageBox::Ok));

  // The text is the database object's own: a second object, asked the same, says the same.
  com::Ref<host::MesDatabase> probe = meslib::createMesDatabase();
  std::string message;
  // MES_DATABASE still names the missing file here, so this Connect fails for the same reason as
  // the rule's did.
  ASSERT_FALSE(probe->Connect(message, true));
  EXPECT_EQ(boxes.shown()[0].text, message);

  const auto log = ws.logLines();
  EXPECT_EQ(countLines(log, "[1] {RuleInstance.PreExecute} Executing..."), 1u);
  EXPECT_EQ(countLines(log, "[1] {RuleInstance.PreExecute} Completed..."), 1u);
  EXPECT_EQ(countLines(log, "Completed with Error"), 0u);
  // The log was read after the probe's failed Connect too, so a count of one means that only the
  // rule's attempt left a line here.
  EXPECT_EQ(countLines(log, "MesDatabase: Connect failed"), 1u);  // the library's own diagnostic line
}

// SetLogFile is deliberately not called. With a log writer, a failing PreExecute returns S_OK and
// leaves an error block in the log; without one, the caller gets DISP_E_EXCEPTION and the details
// travel in the error info.
TEST(Module, WithoutLogWriterTheFailureReachesTheHostAsACode) {
  Workstation ws(rule_test::ruleWorkstation());
  Registered registered;
  com::Ref<host::IRule> rule = com::createInstance<host::IRule>(ProgId);
  ASSERT_EQ(rule->SetFWObjects(ws.host().objects().get()), com::S_OK);
  ASSERT_EQ(rule->SetIniFile(ws.host().ini().get()), com::S_OK);
  // Starts as true, so the false checked below must have been written by PreExecute even though
  // the call failed.
  bool accepted = true;
  EXPECT_EQ(rule->PreExecute(&accepted), com::DISP_E_EXCEPTION);
  EXPECT_FALSE(accepted);
  // Fetched straight after the failed call, before another call on the rule is made.
  auto info = com::takeErrorInfo();
  ASSERT_TRUE(info);
  EXPECT_EQ(info->number, 91);
  EXPECT_EQ(info->description, "Object variable or With block variable not set");
  std::string result;
  // The instance stays usable after the failure: Result still succeeds and reports "CANCEL".
  EXPECT_EQ(rule->Result(&result), com::S_OK);
  EXPECT_EQ(result, "CANCEL");
  rule = nullptr;  // release never fails
}

}  // namespace
