// The host objects over a real host store in a site database of the test run's engine, reached through the
// Host facade as a rule reaches them.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <sstream>

#include "FileText.h"
#include "RaisedFailure.h"
#include "SiteDatabaseFile.h"
#include "TempFolder.h"
#include "com/ComObject.h"
#include "com/Failure.h"
#include "com/Loader.h"
#include "host/FwComment.h"
#include "host/IRule.h"
#include "host/ParmQuery.h"
#include "hostobjects/Host.h"
#include "hostobjects/HostAttribute.h"
#include "hostobjects/HostObjects.h"
#include "hostobjects/IniFile.h"
#include "hostobjects/LogFile.h"
#include "meslib/MesLibrary.h"
#include "sitestore/HistoryReport.h"
#include "sitestore/HostFailures.h"
#include "sitestore/LotStore.h"
#include "toolkit/Script.h"
#include "toolkit/ScriptedOperator.h"

namespace {

using test_support::TempFolder;

com::Failure failureOf(const std::function<void()>& body) {
  return test_support::failureOf(body).value_or(com::Failure(0, "no failure"));
}

class HostStore : public ::testing::Test {
 protected:
  void SetUp() override {
    m_site.use();
    test_support::writeFile(m_dir / "host.ini",
                            "[Host]\nClientId=WS.TEST\nLogFile=" + (m_dir / "host.log").string() +
                                "\n[Rules]\nSubRule=MesHostTest.Recording\n");
    m_host = std::make_unique<meshost::Host>(meshost::HostOptions{m_dir / "host.ini", "op01", {}});
    meshost::LotStore& store = m_host->store();
    store.addLot("LOT1", "Active", 2, "P-100", 25);
    store.setAttribute("LOT1", "Lot_Scrap", "Y");
    store.setAttribute("LOT1", "ShipFlag", "N");
    store.addStep("LOT1", "S10", 0, {"OV_InStepCheck", "OV_SingleMoveIn"});
    store.addStep("LOT1", "S20", 1, {"OV_InStepCheck", "OV_SingleMoveOut", "OV_EDC"});
    store.addItem("CST-1", "Carrier One");
    m_objects = m_host->objects();
  }

  // Each call asks the factory for the lot afresh. Tests use this to hold two objects for one lot,
  // each with its own state.
  com::Ref<host::FwLot> lot(const std::string& id) { return m_objects->Factory()->LotById(id); }

  test_support::SiteDatabaseFile m_site;
  // Declared first and so destroyed last: the host and its objects are gone before the folder with
  // their database, ini file and log.
  TempFolder m_dir;
  std::unique_ptr<meshost::Host> m_host;
  com::Ref<meshost::HostObjects> m_objects;
};

TEST_F(HostStore, LotByIdReadsTheLotAndItsAttributes) {
  auto lot1 = lot("LOT1");
  EXPECT_EQ(lot1->LotId(), "LOT1");
  EXPECT_EQ(lot1->Status(), "Active");
  auto attributes = lot1->Attributes();
  ASSERT_EQ(attributes->Count(), 2);
  EXPECT_EQ(attributes->NameAt(1), "Lot_Scrap");
  EXPECT_EQ(attributes->ItemAt(2)->Value(), "N");
  EXPECT_EQ(attributes->Item("Lot_Scrap")->Value(), "Y");
  EXPECT_TRUE(attributes->Item("lot_scrap").isNothing());  // names are exact
  // Positions run from 1 to Count(), so with two attributes both 3 and 0 raise error 9. An unknown
  // name raises nothing and gives an empty reference.
  EXPECT_EQ(failureOf([&] { attributes->NameAt(3); }).number(), 9);
  EXPECT_EQ(failureOf([&] { attributes->ItemAt(0); }).number(), 9);
}

TEST_F(HostStore, UnknownLotsAndItems) {
  // LotById raises for an unknown lot, while the lookups by name return nothing. A caller of the
  // latter has to test the result before using it.
  const com::Failure unknown = failureOf([&] { lot("NOPE"); });
  EXPECT_EQ(unknown.number(), meshost::failures::LotNotFound);
  EXPECT_NE(unknown.description().find("NOPE"), std::string::npos);
  EXPECT_TRUE(m_objects->LotByName("NOPE").isNothing());
  EXPECT_EQ(m_objects->LotByName("LOT1")->LotId(), "LOT1");
  EXPECT_TRUE(m_objects->ItemByName("nothing").isNothing());
  EXPECT_EQ(m_objects->ItemByName("Carrier One")->ItemId(), "CST-1");
}

TEST_F(HostStore, StepsAndRulesInOrderCountedFromOne) {
  auto position = lot("LOT1")->StepPosition();
  EXPECT_EQ(position->StepSelector(), 2);
  auto steps = position->Steps();
  ASSERT_EQ(steps->Count(), 2);
  auto step = steps->Item(2);
  EXPECT_EQ(step->Name(), "S20");
  // The index counts from zero and Item from one, so index 1 is the second rule in the list.
  EXPECT_EQ(step->RuleIndex(), 1);
  EXPECT_EQ(step->CurrentRule()->Name(), "OV_SingleMoveOut");
  auto rules = step->Rules();
  ASSERT_EQ(rules->Count(), 3);
  std::vector<std::string> walked;
  for (const auto& rule : rules->Enumerate()) walked.push_back(rule->Name());
  EXPECT_EQ(walked, (std::vector<std::string>{"OV_InStepCheck", "OV_SingleMoveOut", "OV_EDC"}));
  EXPECT_EQ(rules->Item(3)->Name(), "OV_EDC");
  EXPECT_EQ(failureOf([&] { rules->Item(4); }).number(), 9);
  EXPECT_EQ(failureOf([&] { steps->Item(0); }).number(), 9);
  EXPECT_EQ(steps->Item(1)->CurrentRule()->Name(), "OV_InStepCheck");
}

TEST_F(HostStore, HostTransactionsAreRecordedAndCommittedAtOnce) {
  auto lot1 = lot("LOT1");
  auto comment = m_objects->Factory()->CreateFwComment();
  EXPECT_TRUE(comment->SetComment("CS01", "Wrong scrap-误报废", "operator's note"));
  lot1->LogWipHistory("OV_CancelScrap", "op01", "051.KEY.0001", comment);
  auto attribute = lot1->Attributes()->Item("Lot_Scrap");
  // Changes only the attribute object; the store is written by ModifyAttribute. The history must
  // still show 'Y' as the old value, although the object passed in already holds 'N'.
  attribute->SetValue("N");
  lot1->ModifyAttribute(attribute, "op01", false);
  // The lot has no such attribute yet, so it is added and its old value is recorded as null, not
  // as an empty text.
  lot1->ModifyAttribute(com::make<meshost::HostAttribute>("NewOne", "v"), "op02", false);

  // Another connection, like the rule's, sees the rows: they are committed.
  com::Ref<host::MesDatabase> other = meslib::createMesDatabase();
  std::string message;
  ASSERT_TRUE(other->Connect(message, false)) << message;
  auto wip = other->OpenRecordset(
      "SELECT RULE_NAME, USER_NAME, GROUPHISTKEY, REASON_CODE, DESCRIPTION, COMMENTS, TXN_TIME FROM "
      "FW_WIP_HISTORY "
      "WHERE LOTID = ?",
      {"LOT1"});
  ASSERT_EQ(wip->RecordCount(), 1);
  EXPECT_EQ(wip->Field("RULE_NAME").toText(), "OV_CancelScrap");
  EXPECT_EQ(wip->Field("USER_NAME").toText(), "op01");
  EXPECT_EQ(wip->Field("GROUPHISTKEY").toText(), "051.KEY.0001");
  EXPECT_EQ(wip->Field("REASON_CODE").toText(), "CS01");
  EXPECT_EQ(wip->Field("DESCRIPTION").toText(), "Wrong scrap-误报废");
  EXPECT_EQ(wip->Field("COMMENTS").toText(), "operator's note");
  // 19 characters is the length of a time such as "2026-12-22 10:00:00", without fractions or a
  // zone.
  EXPECT_EQ(wip->Field("TXN_TIME").toText().size(), 19u);

  // Ordered by ID, so the rows come in the order of the two ModifyAttribute calls.
  auto changes = other->OpenRecordset(
      "SELECT NAME, OLD_VALUE, NEW_VALUE, USER_NAME FROM FW_ATTRIBUTE_HISTORY WHERE LOTID = ? ORDER BY ID",
      {"LOT1"});
  ASSERT_EQ(changes->RecordCount(), 2);
  EXPECT_EQ(changes->Field("NAME").toText() + ":" + changes->Field("OLD_VALUE").toText() + ">" +
                changes->Field("NEW_VALUE").toText() + ":" + changes->Field("USER_NAME").toText(),
            "Lot_Scrap:Y>N:op01");
  changes->MoveNext();
  EXPECT_TRUE(changes->Field("OLD_VALUE").isNull());
  EXPECT_EQ(changes->Field("NEW_VALUE").toText(), "v");
  EXPECT_EQ(m_host->store().attribute("LOT1", "Lot_Scrap"), "N");
  EXPECT_EQ(m_host->store().attribute("LOT1", "NewOne"), "v");
}

// Transactions on one lot within the same second, and a second lot object recording history
// between a first object's history and its attribute change: the report files each change under
// the transaction of the lot object that made it, and a change made outside one under no key.
TEST_F(HostStore, HistoryReportFilesEachAttributeChangeUnderItsOwnTransaction) {
  auto first = lot("LOT1");
  first->LogWipHistory("OV_CancelScrap", "op01", "K1", nullptr);
  // From here on, K2 is the lot's latest history record. The change that first makes below must
  // still go under K1, so neither the time nor the latest record can decide where it belongs.
  auto other = lot("LOT1");
  other->LogWipHistory("OV_Hold", "op02", "K2", nullptr);
  auto scrap = first->Attributes()->Item("Lot_Scrap");
  scrap->SetValue("N");
  first->ModifyAttribute(scrap, "op01", false);
  // A new history record moves this lot object on to K3, so its next change goes there and no
  // longer under K1.
  first->LogWipHistory("OV_CancelScrap", "op01", "K3", nullptr);
  auto ship = first->Attributes()->Item("ShipFlag");
  ship->SetValue("Y");
  first->ModifyAttribute(ship, "op01", false);
  // This object has recorded no history, so its change belongs to no transaction and appears under
  // the empty key.
  lot("LOT1")->ModifyAttribute(com::make<meshost::HostAttribute>("Priority", "1"), "op03", false);

  std::map<std::string, std::vector<std::string>> changesByKey;
  const meshost::HistoryReport report(m_host->store(), "LOT1");
  for (const meshost::HistoryGroup& group : report.groups()) {
    // The subscript creates the entry even for a group without changes, which is how K2 gets its
    // empty list.
    auto& names = changesByKey[group.groupHisKey];
    for (const auto& change : group.attributes) names.push_back(change.name);
  }
  EXPECT_EQ(changesByKey, (std::map<std::string, std::vector<std::string>>{
                              {"K1", {"Lot_Scrap"}}, {"K2", {}}, {"K3", {"ShipFlag"}}, {"", {"Priority"}}}));
}

TEST_F(HostStore, HostWritesAreCommittedOnTheHostsOwnConnection) {
  com::Ref<host::MesDatabase> rules = meslib::createMesDatabase();
  std::string message;
  ASSERT_TRUE(rules->Connect(message, false)) << message;
  lot("LOT1")->LogWipHistory("OV_CancelScrap", "op01", "K1", nullptr);
  // The rollback on the rule's connection undoes its own update and must leave the host's row in
  // place. Had the two shared a transaction, the row would be lost or changed.
  rules->BeginTrans();
  rules->ExecuteSql("UPDATE FW_WIP_HISTORY SET RULE_NAME = 'changed'", {}, 0);
  rules->RollbackTrans();
  const auto history = m_host->store().wipHistory("LOT1");
  ASSERT_EQ(history.size(), 1u);
  EXPECT_EQ(history[0].ruleName, "OV_CancelScrap");
  EXPECT_EQ(history[0].reasonCode, "");  // no comment: an empty one
}

TEST_F(HostStore, LotReadsItsRowWhenMadeAndRefreshReadsItAgain) {
  auto lot1 = lot("LOT1");
  // The store is changed behind the lot object, which keeps the values it read when it was made
  // until Refresh is called.
  m_host->store().setLotStatus("LOT1", "Hold");
  m_host->store().setAttribute("LOT1", "Lot_Scrap", "N");
  EXPECT_EQ(lot1->Status(), "Active");
  EXPECT_EQ(lot1->Attributes()->Item("Lot_Scrap")->Value(), "Y");
  lot1->Refresh();
  EXPECT_EQ(lot1->Status(), "Hold");
  EXPECT_EQ(lot1->Attributes()->Item("Lot_Scrap")->Value(), "N");
}

TEST_F(HostStore, LotDeletedAfterSelectionFailsClearlyAndWritesNothing) {
  ASSERT_TRUE(m_host->selectLot("LOT1"));
  // The lot and its attribute are fetched while the row still exists, as a rule would hold them
  // when someone else deletes the lot.
  auto selected = m_objects->SelectedLot();
  auto attribute = selected->Attributes()->Item("Lot_Scrap");
  m_host->store().deleteLot("LOT1");

  const std::function<void()> calls[] = {
      [&] {
        selected->LogWipHistory("OV_CancelScrap", "op01", "K", m_objects->Factory()->CreateFwComment());
      },
      [&] { selected->ModifyAttribute(attribute, "op01", false); },
      [&] { selected->Refresh(); },
  };
  for (const auto& call : calls) {
    const com::Failure failure = failureOf(call);
    EXPECT_EQ(failure.number(), meshost::failures::LotNotFound);
    EXPECT_NE(failure.description().find("LOT1"), std::string::npos) << failure.description();
  }
  // The failed calls must not leave rows behind for a lot that is gone.
  EXPECT_TRUE(m_host->store().wipHistory("LOT1").empty());
  EXPECT_TRUE(m_host->store().attributeChanges("LOT1").empty());
  // A failed selection also clears the previous one, so no deleted lot stays selected.
  EXPECT_FALSE(m_host->selectLot("LOT1"));
  EXPECT_TRUE(m_objects->SelectedLot().isNothing());
}

TEST_F(HostStore, UserClientAndBusComeFromOptionsAndIni) {
  EXPECT_EQ(m_objects->UserManager()->ActiveUser()->UserName(), "op01");
  EXPECT_EQ(m_objects->Client()->ClientId(), "WS.TEST");
  EXPECT_TRUE(m_objects->MessageBus().isNothing());  // no [MessageBus] Endpoint
  EXPECT_FALSE(com::createInstance<host::FwComment>(host::FwCommentProgId).isNothing());
}

// A rule of the test process itself, registered as a built-in class: it records the host's calls.
std::vector<std::string> g_calls;
// The name of the call in which the rule raises a failure; empty for none.
std::string g_failIn;
// The host objects as the rule received them, kept so that a test can look at them after the rule
// is gone.
com::Ref<host::FwObjects> g_seen;

// Reports through globals, because the loader creates it without arguments and the host releases
// it before a test could ask it anything. Its destructor adds "released", so the list also shows
// when the last reference went.
class RecordingRule final : public com::ComObject<host::IRule> {
 public:
  com::HResult SetFWObjects(com::IUnknown* p) noexcept override { return record("FWObjects", p); }
  com::HResult SetIniFile(com::IUnknown* p) noexcept override { return record("IniFile", p); }
  com::HResult SetLogFile(com::IUnknown* p) noexcept override { return record("LogFile", p); }
  com::HResult PreExecute(bool* result) noexcept override {
    *result = true;
    return record("PreExecute", nullptr);
  }
  com::HResult Execute() noexcept override { return record("Execute", nullptr); }
  com::HResult Result(std::string* result) noexcept override {
    *result = "PASS";
    return record("Result", nullptr);
  }
  ~RecordingRule() override { g_calls.push_back("released"); }

 private:
  // The rule's methods are noexcept, so a failure may not leave them as an exception; guardCall
  // turns it into the HResult they return. The call is noted before the failure is raised, so a
  // refused call is in the list too.
  com::HResult record(const std::string& call, com::IUnknown* object) {
    return com::guardCall([&] {
      g_calls.push_back(call);
      if (call == "FWObjects") g_seen = com::cast<host::FwObjects>(object);
      if (call == g_failIn) com::raise(-2147217900, "refused in " + call);
    });
  }
};

class HostRules : public HostStore {
 protected:
  void SetUp() override {
    HostStore::SetUp();
    // Globals outlive a test, so what the previous one left is cleared here.
    g_calls.clear();
    g_failIn.clear();
    com::registerBuiltinClass("MesHostTest.Recording",
                              [] { return com::Ref<com::IUnknown>(com::make<RecordingRule>()); });
  }
  void TearDown() override {
    com::unregisterBuiltinClass("MesHostTest.Recording");
    // The last reference to the host objects is dropped here, before the fixture's members, the
    // host among them, are destroyed.
    g_seen = nullptr;
  }
};

TEST_F(HostRules, RunFollowsTheRuleOrderAndHandsRuleAttributes) {
  ASSERT_TRUE(m_host->selectLot("LOT1"));
  const meshost::RuleOutcome outcome = m_host->runRule("MesHostTest.Recording");
  EXPECT_TRUE(outcome.completed());
  EXPECT_EQ(outcome.result, "PASS");
  // "released" is last and already there when runRule returns: the host keeps no reference to a
  // finished rule.
  EXPECT_EQ(g_calls, (std::vector<std::string>{"FWObjects", "IniFile", "LogFile", "PreExecute", "Execute",
                                               "Result", "released"}));
  auto attributes = g_seen->RuleAttributes();
  EXPECT_EQ(attributes->Item("LotId")->Value(), "LOT1");
  EXPECT_EQ(attributes->Item("StepName")->Value(), "S20");  // the step at the selector
}

TEST_F(HostRules, FailedCallIsReportedWithTheRulesNumberAndStopsTheRun) {
  g_failIn = "PreExecute";
  const meshost::RuleOutcome outcome = m_host->runRule("MesHostTest.Recording");
  EXPECT_EQ(outcome.status, meshost::RuleOutcome::Status::Failed);
  EXPECT_EQ(outcome.failedCall, "PreExecute");
  EXPECT_EQ(outcome.failureNumber, -2147217900);
  EXPECT_EQ(outcome.failureDescription, "refused in PreExecute");
  EXPECT_EQ(g_calls.back(), "released");
  EXPECT_EQ(std::count(g_calls.begin(), g_calls.end(), "Execute"), 0);
  EXPECT_NE(test_support::readFile(m_dir / "host.log").find("refused in PreExecute"), std::string::npos);
}

// A rule that cannot be created has a status of its own, apart from Failed, which is for a rule
// that was created and then refused a call.
TEST_F(HostRules, UnknownProgIdIsNotCreatedWithTheLoadersMessage) {
  const meshost::RuleOutcome outcome = m_host->runRule("No.Such.Rule");
  EXPECT_EQ(outcome.status, meshost::RuleOutcome::Status::NotCreated);
  EXPECT_NE(outcome.failureDescription.find("No.Such.Rule"), std::string::npos);
}

TEST_F(HostRules, ExecuteRuleRunsConfiguredRulesOnTheGivenLot) {
  ASSERT_TRUE(m_host->selectLot("LOT1"));
  com::Ref<host::FwLot> lot1 = m_objects->SelectedLot();
  com::Ref<host::FwItem> item;
  com::Ref<host::FwAttributes> attributes = m_objects->RuleAttributes();
  // Selecting an unknown lot clears the selection, so the rule below can get its lot only from the
  // argument. lot1 and the attributes were fetched before this and stay usable.
  m_host->selectLot("none");
  m_objects->Client()->ExecuteRule("SubRule", "op01", lot1, item, attributes);
  // The six calls and the release make seven, so the configured rule ran through to its end.
  EXPECT_EQ(g_calls.size(), 7u);
  EXPECT_EQ(g_seen->SelectedLot().isNothing(), true);  // the caller's selection came back
  EXPECT_EQ(lot1->LotId(), "LOT1");

  const com::Failure unknown =
      failureOf([&] { m_objects->Client()->ExecuteRule("Other", "op01", lot1, item, attributes); });
  EXPECT_EQ(unknown.number(), meshost::failures::RuleNotConfigured);
  g_failIn = "Execute";
  const com::Failure failed =
      failureOf([&] { m_objects->Client()->ExecuteRule("SubRule", "op01", lot1, item, attributes); });
  // The caller sees the host's RuleFailed and not the rule's own number; the rule's text is kept
  // in the description.
  EXPECT_EQ(failed.number(), meshost::failures::RuleFailed);
  EXPECT_NE(failed.description().find("refused in Execute"), std::string::npos);
}

// Runs body while a scripted operator works the windows it opens.
void withOperator(const std::string& script, const std::filesystem::path& shots,
                  const std::function<void()>& body) {
  // Declared before the operator, which keeps a pointer to it, and so destroyed after it.
  std::ostringstream messages;
  toolkit::ScriptedOperator op(toolkit::parseScript(script), {shots, 10000, &messages});
  std::string failure;
  op.onFailure([&](const std::string& reason) { failure = reason; });
  // Started before body, since the windows that body opens wait for the operator to close them. A
  // failure of the script is only noted while it runs and checked once the operator has stopped.
  op.start();
  body();
  op.stop();
  EXPECT_EQ(failure, "");
}

TEST_F(HostRules, BuiltInLotPropertiesAndParameterQueryShowTheLotAndClose) {
  TempFolder shots;
  com::Ref<host::FwLot> lot1 = lot("LOT1");
  com::Ref<host::FwItem> item;
  com::Ref<host::FwAttributes> attributes;
  withOperator("dump props\nclick cmdClose\n", shots.path(),
               [&] { m_objects->Client()->ExecuteRule("OV_LotProperties", "op01", lot1, item, attributes); });

  com::Ref<host::MesDatabase> database = meslib::createMesDatabase();
  com::Ref<com::IUnknown> argument(database.get());
  auto query = com::createInstance<host::ParmQuery>(host::ParmQueryProgId);
  withOperator("dump parms\nclick cmdClose\n", shots.path(), [&] { query->Init(argument, "LOT1"); });
  EXPECT_EQ(argument.get(), static_cast<com::IUnknown*>(database.get()));
  EXPECT_EQ(failureOf([&] { query->Init(argument, "NOPE"); }).number(), meshost::failures::LotNotFound);
  EXPECT_NE(test_support::readFile(shots / "props.json").find("Lot_Scrap"), std::string::npos);
  const std::string parms = test_support::readFile(shots / "parms.json");
  EXPECT_NE(parms.find("OV_InStepCheck, *OV_SingleMoveOut, OV_EDC"), std::string::npos) << parms;
}

}  // namespace
