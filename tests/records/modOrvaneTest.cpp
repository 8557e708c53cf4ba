#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "LotWithFailingCall.h"
#include "RecordsSite.h"
#include "cancellations/SiteLotStatus.h"
#include "hostobjects/HostAttributes.h"
#include "module/ModuleReferences.h"
#include "records/modOrvane.h"

namespace records_test {
namespace {

constexpr const char* kLot = "LOT-7";

class LotStatus : public RecordsSite {
 protected:
  // Runs the update for the lot and checks what MES_LOT_INFO holds afterwards: the letter with the
  // time and user of this run, or the row untouched when expected is nothing.
  void expectWritten(const std::optional<std::string>& expected, const std::string& before) {
    // Times are compared as text, which gives the right order for the year-first, fixed-width form
    // seen below. The ASSERT leaves only this helper, so a calling test carries on after a missing
    // row.
    const std::optional<LotInfoRow> row = lotInfoRow(kLot);
    ASSERT_TRUE(row);
    if (expected) {
      EXPECT_EQ(row->status, *expected);
      EXPECT_EQ(row->modifyUser, kUser);
      EXPECT_GE(row->modifyDate, before);
      EXPECT_LE(row->modifyDate, serverTime());
    } else {
      // These values must match what addLotInfoRow seeds. On this path the before argument is not
      // read, so callers can pass an empty string.
      EXPECT_EQ(row->status, "old");
      EXPECT_EQ(row->modifyDate, "2000-01-01 00:00:00");
      EXPECT_EQ(row->modifyUser, "nobody");
    }
  }
  // Yields nothing when no error was traced for the routine; the table-driven test folds that into
  // 0 to compare it with LetterCase::errorLine.
  std::optional<std::int32_t> errorLine() const { return lastErrorLine("modOrvane", "updateOV_LotStatus"); }
};

struct LetterCase {
  const char* lotStatus;
  const char* lotScrap;  // nullptr: the lot has no Lot_Scrap attribute
  const char* shipFlag;  // nullptr: no ShipFlag attribute
  std::vector<std::string> rules;
  // Counts from 0: with rules OV_EDC, OV_SingleMoveOut and index 1, the current rule is
  // OV_SingleMoveOut and an active lot gets R.
  std::int32_t ruleIndex;
  bool nextRule;
  const char* handedIn;
  const char* written;         // nullptr: nothing written
  std::int32_t errorLine = 0;  // 0: completes without failure
};

// GoogleTest uses this to describe a failing case. Null attributes print as "-" because streaming
// a null char pointer is undefined behaviour.
std::ostream& operator<<(std::ostream& out, const LetterCase& c) {
  out << c.lotStatus << " scrap=" << (c.lotScrap ? c.lotScrap : "-")
      << " ship=" << (c.shipFlag ? c.shipFlag : "-") << " rules=";
  for (const auto& r : c.rules) out << r << ",";
  return out << " index=" << c.ruleIndex << " next=" << c.nextRule << " status='" << c.handedIn << "'";
}

// Adding the parameter interface to LotStatus lets the table-driven test use the same helpers as
// the plain TEST_F tests.
class LotStatusLetters : public LotStatus, public ::testing::WithParamInterface<LetterCase> {};

TEST_P(LotStatusLetters, WritesTheLetterOfTheLotsState) {
  const LetterCase& c = GetParam();
  store().addLot(kLot, c.lotStatus);
  // A null entry leaves the attribute absent, which is not the same as "N": with three blanks
  // handed in, an active lot on a move-in rule gets W when Lot_Scrap is "N" but no write at all
  // when it is missing.
  if (c.lotScrap) store().setAttribute(kLot, "Lot_Scrap", c.lotScrap);
  if (c.shipFlag) store().setAttribute(kLot, "ShipFlag", c.shipFlag);
  store().addStep(kLot, "STEP-A", c.ruleIndex, c.rules);
  // A second step with a different letter exposes a wrong step choice: in a move-in case, reading
  // STEP-B would give R where W is expected.
  store().addStep(kLot, "STEP-B", 0, {"OV_SingleMoveOut"});
  addLotInfoRow(kLot);
  com::Ref<host::FwLot> lot = lotObject(kLot);
  com::Ref<host::FwStep> noStep;
  // Taken after seeding and just before the call, so it is a lower bound for the modify time the
  // update writes.
  const std::string before = serverTime();

  updateOV_LotStatus(lot, noStep, c.nextRule, c.handedIn);

  // The explicit optional gives both branches a common type, and the null test keeps a string from
  // being built out of a null pointer.
  expectWritten(c.written ? std::optional<std::string>(c.written) : std::nullopt, before);
  EXPECT_EQ(errorLine().value_or(0), c.errorLine);
  EXPECT_FALSE(noStep) << "the caller's step stays as it was";
  // Reconcile recomputes a killed press's status through the host's own derivation, which must give
  // the rule's letter wherever the rule derives one itself (no step, no next rule, no status handed in).
  if (!c.nextRule && std::string(c.handedIn).empty() && c.errorLine == 0) {
    // Only a truly empty status gets here. Cases with blanks are left out, since blanks can
    // survive and suppress the write, a situation the host derivation has no input for. A case
    // that writes nothing must derive to an empty string.
    EXPECT_EQ(meshost::deriveSiteLotStatus(store(), kLot), c.written ? c.written : "");
  }
}

const std::vector<std::string> kMoveIn = {"OV_SingleMoveIn"};
const std::vector<std::string> kMoveOut = {"OV_SingleMoveOut"};
// The three rules give three different letters, Q, R and W in this order, so a lookup that is off
// by one entry shows up as a wrong letter.
const std::vector<std::string> kNextRules = {"OV_EDC", "OV_SingleMoveOut", "OV_SingleMoveIn"};

// The names probe how the rule is matched. OV_CancelMoveIn and plain MoveIn count as move-in, but
// OV_MoveInspect, which merely contains the text, does not, and neither does the differently cased
// OV_Singlemovein. Names that match nothing fall back to Q, or q on hold. The last case shows that
// a scrapped lot on hold still gets w and not P.
INSTANTIATE_TEST_SUITE_P(RuleNames, LotStatusLetters,
                         ::testing::Values(
                             // Active lots: the current rule of the current step decides.
                             LetterCase{"Active", "N", nullptr, kMoveIn, 0, false, "", "W"},
                             LetterCase{"Active", "N", nullptr, kMoveOut, 0, false, "", "R"},
                             LetterCase{"Active", "N", nullptr, {"OV_OutStepCheck"}, 0, false, "", "Q"},
                             LetterCase{"Active", "N", nullptr, {"OV_EDC"}, 0, false, "", "Q"},
                             LetterCase{"Active", "N", nullptr, {"OV_InStepCheck"}, 0, false, "", "W"},
                             LetterCase{"Active", "N", nullptr, {"OV_CancelMoveIn"}, 0, false, "", "W"},
                             LetterCase{"Active", "N", nullptr, {"OV_LotQuery"}, 0, false, "", "Q"},
                             LetterCase{"Active", "N", nullptr, {"MoveIn"}, 0, false, "", "W"},
                             LetterCase{"Active", "N", nullptr, {"In"}, 0, false, "", "Q"},
                             LetterCase{"Active", "N", nullptr, {"OV_MoveInspect"}, 0, false, "", "Q"},
                             LetterCase{"Active", "N", nullptr, {"OV_Singlemovein"}, 0, false, "", "Q"},
                             LetterCase{
                                 "Active", "N", nullptr, {"OV_EDC", "OV_SingleMoveOut"}, 1, false, "", "R"},
                             // Hold lots: the same tests, lower-case letters; Lot_Scrap plays no part.
                             LetterCase{"Hold", "N", nullptr, kMoveIn, 0, false, "", "w"},
                             LetterCase{"Hold", "N", nullptr, kMoveOut, 0, false, "", "r"},
                             LetterCase{"Hold", "N", nullptr, {"OV_OutStepCheck"}, 0, false, "", "q"},
                             LetterCase{"Hold", "N", nullptr, {"OV_EDC"}, 0, false, "", "q"},
                             LetterCase{"Hold", "N", nullptr, {"OV_InStepCheck"}, 0, false, "", "w"},
                             LetterCase{"Hold", "N", nullptr, {"OV_CancelMoveIn"}, 0, false, "", "w"},
                             LetterCase{"Hold", "N", nullptr, {"OV_LotQuery"}, 0, false, "", "q"},
                             LetterCase{"Hold", "Y", nullptr, kMoveIn, 0, false, "", "w"}));

// Worked through for active lots, counting entries from 1: index 0 reads entry 2,
// OV_SingleMoveOut, giving R; index 1 reads entry 3, OV_SingleMoveIn, giving W; index 2 asks for
// entry 4 of 3 and fails at 440 with nothing written. A hold lot at index 2 has no following rule
// either, but completes with q.
INSTANTIATE_TEST_SUITE_P(NextRule, LotStatusLetters,
                         ::testing::Values(
                             // Active: the entry at RuleIndex + 2 of the step's rules.
                             LetterCase{"Active", "N", nullptr, kNextRules, 0, true, "", "R"},
                             LetterCase{"Active", "N", nullptr, kNextRules, 1, true, "", "W"},
                             LetterCase{"Active", "N", nullptr, kNextRules, 2, true, "", nullptr, 440},
                             // Hold: the rule after the current one by name; none after the last one.
                             LetterCase{"Hold", "N", nullptr, kNextRules, 0, true, "", "r"},
                             LetterCase{"Hold", "N", nullptr, kNextRules, 1, true, "", "w"},
                             LetterCase{"Hold", "N", nullptr, kNextRules, 2, true, "", "q"}));

// Lot_Scrap "Y" on an active lot wins before any rule is looked up: index 2 with next rule, which
// otherwise fails at 440, completes with P. Terminated and Finished ignore both attributes.
// Shipped gives F only for an exact "Y", and a state in other letter case, such as "active",
// writes nothing and raises no error.
INSTANTIATE_TEST_SUITE_P(
    OtherStates, LotStatusLetters,
    ::testing::Values(LetterCase{"Active", "Y", nullptr, kMoveIn, 0, false, "", "P"},
                      LetterCase{"Active", "Y", nullptr, kNextRules, 2, true, "", "P"},
                      LetterCase{"Active", "y", nullptr, kMoveOut, 0, false, "", "R"},
                      LetterCase{"Active", nullptr, nullptr, kMoveOut, 0, false, "", "R"},
                      LetterCase{"Terminated", "Y", "Y", kMoveIn, 0, false, "", "C"},
                      LetterCase{"Finished", "N", "Y", kMoveIn, 0, false, "", "Z"},
                      LetterCase{"Shipped", "N", "Y", kMoveIn, 0, false, "", "F"},
                      LetterCase{"Shipped", "N", "N", kMoveIn, 0, false, "", nullptr},
                      LetterCase{"Shipped", "N", "y", kMoveIn, 0, false, "", nullptr},
                      LetterCase{"Shipped", "N", nullptr, kMoveIn, 0, false, "", nullptr},
                      LetterCase{"active", "N", nullptr, kMoveIn, 0, false, "", nullptr}));

// Text with any non-blank character is written unchanged, surrounding spaces and extra length
// included, and overrides the derived letter: the first case would otherwise give W.
INSTANTIATE_TEST_SUITE_P(
    HandedIn, LotStatusLetters,
    ::testing::Values(LetterCase{"Active", "N", nullptr, kMoveIn, 0, false, "X", "X"},
                      LetterCase{"Active", "N", nullptr, kMoveIn, 0, false, " X ", " X "},
                      LetterCase{"Hold", "N", nullptr, kMoveIn, 0, false, "ABC", "ABC"},
                      // only blanks: derived as if empty
                      LetterCase{"Active", "N", nullptr, kMoveIn, 0, false, "   ", "W"},
                      LetterCase{"Terminated", "N", nullptr, kMoveIn, 0, false, "   ", "C"},
                      // no Lot_Scrap to clear it: the blanks stay, and blanks are never written
                      LetterCase{"Active", nullptr, nullptr, kMoveIn, 0, false, "   ", nullptr},
                      LetterCase{"Shipped", "N", "N", kMoveIn, 0, false, "   ", nullptr}));

TEST_F(LotStatus, HandedInStatusIsWrittenWithoutRefreshingTheLot) {
  store().addLot(kLot, "Active");
  addLotInfoRow(kLot);
  // The wrapper's Refresh fails, so an unwanted refresh would stop the update. The concrete
  // reference is kept beside the base one to read the call counter afterwards.
  auto failing = com::make<LotWithFailingCall>(lotObject(kLot), LotWithFailingCall::Call::Refresh);
  com::Ref<host::FwLot> lot = failing;
  com::Ref<host::FwStep> noStep;
  const std::string before = serverTime();

  updateOV_LotStatus(lot, noStep, false, "X");

  EXPECT_EQ(failing->refreshCalls, 0);
  expectWritten("X", before);
  // The whole trace is compared, so an additional line, such as a traced error, fails the test
  // too.
  EXPECT_EQ(traceOf("modOrvane", "updateOV_LotStatus"),
            (std::vector<LogLine>{{1, "{modOrvane.updateOV_LotStatus} Executing..."},
                                  {1, "{modOrvane.updateOV_LotStatus} Completed..."}}));
}

TEST_F(LotStatus, DerivedStatusSeesTheLotAsTheHostHoldsItNow) {
  store().addLot(kLot, "Active");
  store().setAttribute(kLot, "Lot_Scrap", "Y");
  store().addStep(kLot, "STEP-A", 0, {"OV_SingleMoveOut"});
  addLotInfoRow(kLot);
  // The object must be fetched before Lot_Scrap changes, or it could not be stale. Working from
  // the old "Y" would write P; the current "N" lets the move-out rule give R.
  com::Ref<host::FwLot> lot = lotObject(kLot);
  com::Ref<host::FwStep> noStep;
  // The cancel-scrap transaction changes Lot_Scrap after it fetched the lot object.
  store().setAttribute(kLot, "Lot_Scrap", "N");
  const std::string before = serverTime();

  updateOV_LotStatus(lot, noStep, false, "");

  expectWritten("R", before);
}

TEST_F(LotStatus, StepHandedInIsUsedInsteadOfTheCurrentOne) {
  store().addLot(kLot, "Hold");
  store().addStep(kLot, "STEP-A", 0, {"OV_EDC"});
  store().addStep(kLot, "STEP-B", 0, {"OV_SingleMoveOut"});
  addLotInfoRow(kLot);
  com::Ref<host::FwLot> lot = lotObject(kLot);
  // Item counts from 1, so this is STEP-B. The current step is STEP-A, whose OV_EDC would give q,
  // so r proves the handed-in step was used.
  com::Ref<host::FwStep> step = lot->StepPosition()->Steps()->Item(2);
  // Kept to check that the call did not put another step into the caller's reference.
  host::FwStep* given = step.get();
  const std::string before = serverTime();

  updateOV_LotStatus(lot, step, false, "");

  expectWritten("r", before);
  EXPECT_EQ(step.get(), given);
}

TEST_F(LotStatus, StepFoundThroughTheRulesStepAttribute) {
  // With a non-zero step selector the step has to come from the rule attributes set below. STEP-B
  // gives W, whereas falling back to STEP-A would give Q.
  store().addLot(kLot, "Active", 2);
  store().setAttribute(kLot, "Lot_Scrap", "N");
  store().addStep(kLot, "STEP-A", 0, {"OV_EDC"});
  store().addStep(kLot, "STEP-B", 0, {"OV_SingleMoveIn"});
  addLotInfoRow(kLot);
  host->objects()->SetRuleAttributes(
      meshost::HostAttributes::create({{"LotId", kLot}, {"StepName", "STEP-B"}}));
  com::Ref<host::FwLot> lot = lotObject(kLot);
  com::Ref<host::FwStep> noStep;
  const std::string before = serverTime();

  updateOV_LotStatus(lot, noStep, false, "");

  expectWritten("W", before);
}

struct EarlyFailure {
  const char* name;
  const char* lotStatus;
  std::int32_t stepSelector;  // non-zero with no step attribute: no step is found
  bool nextRule;
  std::int32_t errorLine;
};

TEST_F(LotStatus, FailureBeforeTheUpdateWritesNothing) {
  const std::vector<EarlyFailure> cases = {
      {"hold lot without a step", "Hold", 1, false, 190},
      {"active lot without a step", "Active", 1, false, 460},
      {"active lot without a step, next rule", "Active", 1, true, 440},
  };
  int n = 0;
  // Every case gets its own lot, LOT-F1 to LOT-F3, because the store and the rows persist across
  // the loop. The expected error lines all differ, so an error left by the previous case cannot
  // satisfy the next one.
  for (const EarlyFailure& c : cases) {
    const std::string lotId = "LOT-F" + std::to_string(++n);
    store().addLot(lotId, c.lotStatus, c.stepSelector);
    store().setAttribute(lotId, "Lot_Scrap", "N");
    store().addStep(lotId, "STEP-A", 0, {"OV_SingleMoveIn"});
    addLotInfoRow(lotId);
    com::Ref<host::FwLot> lot = lotObject(lotId);
    com::Ref<host::FwStep> noStep;

    updateOV_LotStatus(lot, noStep, c.nextRule, "");

    EXPECT_EQ(lotInfoRow(lotId)->status, "old") << c.name;
    EXPECT_EQ(errorLine(), c.errorLine) << c.name;
  }
}

TEST_F(LotStatus, FailingRefreshStopsTheUpdate) {
  // A terminated lot would get C without needing a step, which leaves the refresh as the one thing
  // that can prevent the write.
  store().addLot(kLot, "Terminated");
  addLotInfoRow(kLot);
  com::Ref<host::FwLot> lot =
      com::make<LotWithFailingCall>(lotObject(kLot), LotWithFailingCall::Call::Refresh);
  com::Ref<host::FwStep> noStep;

  updateOV_LotStatus(lot, noStep, false, "");

  expectWritten(std::nullopt, "");
  EXPECT_EQ(errorLine(), 50);
  EXPECT_EQ(lastErrorNumber("modOrvane", "updateOV_LotStatus"), std::to_string(LotWithFailingCall::kFailure));
}

// The step lookup traces its own failure and hands back no step. That is harmless here because C
// does not depend on a step, while active and hold lots in the same position fail in the update
// itself.
TEST_F(LotStatus, FailureFindingTheStepIsTracedThereAndDoesNotStopATerminatedLot) {
  store().addLot(kLot, "Terminated");
  addLotInfoRow(kLot);
  com::Ref<host::FwLot> lot =
      com::make<LotWithFailingCall>(lotObject(kLot), LotWithFailingCall::Call::StepPosition);
  com::Ref<host::FwStep> noStep;
  const std::string before = serverTime();

  updateOV_LotStatus(lot, noStep, false, "");

  expectWritten("C", before);
  EXPECT_EQ(lastErrorLine("modFwUtility", "RetrieveCurrentStep"), 50);
  EXPECT_EQ(errorLine(), std::nullopt);
}

TEST_F(LotStatus, LotWithoutSiteRowGetsNoRow) {
  // No site row is added on purpose: the update then matches nothing, which counts as normal
  // completion and not as an error.
  store().addLot(kLot, "Terminated");
  com::Ref<host::FwLot> lot = lotObject(kLot);
  com::Ref<host::FwStep> noStep;

  updateOV_LotStatus(lot, noStep, false, "");

  EXPECT_EQ(lotInfoRow(kLot), std::nullopt);
  EXPECT_EQ(errorLine(), std::nullopt);
}

TEST_F(LotStatus, ShipFlagOfAnotherLotDoesNotCount) {
  store().addLot(kLot, "Shipped");
  store().addLot("LOT-OTHER", "Shipped");
  // If the flag lookup were not limited to the lot in hand, this "Y" would turn the expected
  // untouched row into F.
  store().setAttribute("LOT-OTHER", "ShipFlag", "Y");
  addLotInfoRow(kLot);
  com::Ref<host::FwLot> lot = lotObject(kLot);
  com::Ref<host::FwStep> noStep;

  updateOV_LotStatus(lot, noStep, false, "");

  expectWritten(std::nullopt, "");
}

class LotInformation : public RecordsSite {};

TEST_F(LotInformation, JoinsTheListedColumnsOfTheLotsRow) {
  store().addLot(kLot, "Active");
  store().setAttribute(kLot, "ShipFlag", "Y");
  store().addLot("LOT-8", "Hold");
  store().setAttribute("LOT-8", "Lot_Scrap", "a,b");
  struct Case {
    const char* lotId;
    const char* columns;
    const char* result;
  };
  // Values are joined by a bare comma, whatever spacing the column list has, and commas inside a
  // value are not escaped, so "a,b" from one column looks like two values. A null value and an
  // unknown lot both give an empty string for a single column.
  const std::vector<Case> cases = {
      {kLot, "ShipFlag", "Y"},
      {kLot, "LOT_SCRAP, ShipFlag, STATUS", ",Y,Active"},  // the null value keeps its ","
      {"LOT-8", "ShipFlag", ""},
      {"LOT-8", "LOT_SCRAP", "a,b"},
      {"NO-SUCH-LOT", "ShipFlag", ""},
      {"' OR '1'='1", "ShipFlag", ""},  // the lot id is bound, never part of the statement
  };
  for (const Case& c : cases)
    EXPECT_EQ(GetLotInformation(c.lotId, c.columns), c.result) << c.lotId << " " << c.columns;
  // Confirms that the empty results above are ordinary answers and not swallowed failures.
  EXPECT_EQ(lastErrorLine("modOrvane", "GetLotInformation"), std::nullopt);
}

TEST_F(LotInformation, ColumnListOtherThanColumnNamesIsRefused) {
  store().addLot(kLot, "Active");
  store().setAttribute(kLot, "ShipFlag", "Y");
  // The check happens before the query: these lists fail at 40, whereas a well-formed but unknown
  // column name passes it and fails at 50 when the query runs.
  for (const char* columns : {"ShipFlag From LOTBROWSER; DELETE FROM FW_LOT --", "(SELECT 'Y')", "", "*"}) {
    EXPECT_EQ(GetLotInformation(kLot, columns), "") << columns;
    EXPECT_EQ(lastErrorLine("modOrvane", "GetLotInformation"), 40) << columns;
    EXPECT_EQ(lastErrorNumber("modOrvane", "GetLotInformation"), "5") << columns;
  }
  // The lot still being there shows that the DELETE text in the first list was not executed.
  EXPECT_TRUE(store().findLot(kLot));
}

TEST_F(LotInformation, UnknownColumnIsAFailureOfTheQuery) {
  store().addLot(kLot, "Active");
  EXPECT_EQ(GetLotInformation(kLot, "NoSuchColumn"), "");
  EXPECT_EQ(lastErrorLine("modOrvane", "GetLotInformation"), 50);
}

class UserName : public RecordsSite {};

TEST_F(UserName, DisplayTextFromTheEmployeeView) {
  sql("INSERT INTO ERP_EMPLOYEE (EMP_NO, NAME_IN_CHINESE) VALUES ('op1', '王小明')");
  sql("INSERT INTO ERP_EMPLOYEE (EMP_NO, NAME_IN_CHINESE) VALUES ('op2', NULL)");
  // The doubled quote is SQL escaping, so the stored number is o'brien, which the lookup below
  // must find from the plain spelling.
  sql("INSERT INTO ERP_EMPLOYEE (EMP_NO, NAME_IN_CHINESE) VALUES ('o''brien', '欧')");
  struct Case {
    const char* user;
    const char* display;
  };
  // The name is appended after "-" only when a row with a non-null name matches exactly. A null
  // name (op2), no row (op3) and different letter case (OP1) all return the user text alone.
  const std::vector<Case> cases = {
      {"op1", "op1-王小明"},     {"op2", "op2"}, {"op3", "op3"}, {"OP1", "OP1"},
      {"o'brien", "o'brien-欧"}, {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(getUserName(c.user), c.display) << c.user;

  const std::vector<LogLine> trace = traceOf("modOrvane", "getUserName");
  // Each call traces a start and an end line, 12 for the six cases. This has to be an ASSERT
  // because the loop reads entries in pairs and would run past the end of an odd-sized trace.
  ASSERT_EQ(trace.size(), 2 * cases.size());
  for (std::size_t i = 0; i < trace.size(); i += 2) {
    EXPECT_EQ(trace[i], (LogLine{1, "{modOrvane.getUserName} Executing..."}));
    EXPECT_EQ(trace[i + 1], (LogLine{1, "{modOrvane.getUserName} Completed..."}));
  }
}

TEST_F(UserName, WithoutDatabaseObjectTheTextIsEmptyAndTheFailureTraced) {
  gMesDb = nullptr;
  // A failure gives an empty text, unlike an unknown user, whose own text comes back, so callers
  // can tell the two apart for any non-empty user.
  EXPECT_EQ(getUserName("op1"), "");
  EXPECT_EQ(lastErrorLine("modOrvane", "getUserName"), 50);
  EXPECT_EQ(lastErrorNumber("modOrvane", "getUserName"), "91");
}

}  // namespace
}  // namespace records_test
