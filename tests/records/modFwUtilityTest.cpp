#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LotWithFailingCall.h"
#include "RecordsSite.h"
#include "hostobjects/HostAttributes.h"
#include "records/modFwUtility.h"

namespace records_test {
namespace {

constexpr const char* kLot = "LOT-9";
using Entries = meshost::HostAttributes::Entries;

class CurrentStep : public RecordsSite {
 protected:
  // A lot on the route STEP-10, STEP-20, STEP-30.
  com::Ref<host::FwLot> lotOnRoute(std::int32_t stepSelector) {
    store().addLot(kLot, "Active", stepSelector);
    // The order of these calls is the route order, on which the cases with several matching steps
    // depend.
    for (const char* step : {"STEP-10", "STEP-20", "STEP-30"}) store().addStep(kLot, step, 0, {"OV_EDC"});
    return lotObject(kLot);
  }
  std::string stepNameOf(const com::Ref<host::FwStep>& step) { return step ? step->Name() : "(nothing)"; }
  std::optional<std::int32_t> errorLine() const {
    return lastErrorLine("modFwUtility", "RetrieveCurrentStep");
  }
};

struct StepCase {
  const char* name;
  std::int32_t stepSelector;
  const char* stepName;
  std::optional<Entries> attributes;  // nullopt: no attribute set at all
  const char* found;
};

TEST_F(CurrentStep, StepBySelectorNameOrStepAttribute) {
  // Selector 0 gives the first step whatever else is passed. With selector 2 a given step name
  // decides alone, even when it is unknown. With an empty name, the first attribute that has STEP
  // in its name, in any letter case, is searched for step names in route order: "STEP-30 after
  // STEP-20" gives STEP-20, because STEP-20 is tried before STEP-30.
  const std::vector<StepCase> cases = {
      {"selector 0: the first step, attributes not consulted", 0, "", Entries{{"StepName", "STEP-20"}},
       "STEP-10"},
      {"selector 0 ignores the step name too", 0, "STEP-30", std::nullopt, "STEP-10"},
      {"by step name", 2, "STEP-30", Entries{{"StepName", "STEP-20"}}, "STEP-30"},
      {"by step name, exact", 2, "step-30", std::nullopt, "(nothing)"},
      {"unknown step name", 2, "STEP-99", Entries{{"StepName", "STEP-20"}}, "(nothing)"},
      {"by the attribute the host hands over", 2, "", Entries{{"LotId", kLot}, {"StepName", "STEP-20"}},
       "STEP-20"},
      {"attribute name in any letter case", 3, "", Entries{{"current_sTeP", "STEP-30"}}, "STEP-30"},
      {"the first attribute whose name holds STEP", 3, "",
       Entries{{"PrevStep", "STEP-10"}, {"StepName", "STEP-30"}}, "STEP-10"},
      {"a step name occurring inside the value", 1, "", Entries{{"STEP", "at STEP-30 since noon"}},
       "STEP-30"},
      {"the first step in route order that occurs", 1, "", Entries{{"STEP", "STEP-30 after STEP-20"}},
       "STEP-20"},
      {"the value is searched with case", 1, "", Entries{{"StepName", "step-20"}}, "(nothing)"},
      {"no attribute naming a step", 1, "", Entries{{"LotId", kLot}, {"Route", "STEP-20"}}, "(nothing)"},
      {"the attribute is empty", 1, "", Entries{{"StepName", ""}}, "(nothing)"},
      {"no attribute set", 1, "", std::nullopt, "(nothing)"},
  };
  com::Ref<host::FwLot> lot = lotOnRoute(2);
  for (const StepCase& c : cases) {
    store().setStepSelector(kLot, c.stepSelector);
    // The selector changes in the store behind the lot object; the refresh makes the object take
    // it over.
    lot->Refresh();
    com::Ref<host::FwAttributes> attributes;
    if (c.attributes) attributes = meshost::HostAttributes::create(*c.attributes);

    EXPECT_EQ(stepNameOf(RetrieveCurrentStep(lot, attributes, c.stepName)), c.found) << c.name;
  }
  // Covers the whole table: a step not found is a result, not a failure.
  EXPECT_EQ(errorLine(), std::nullopt);
}

TEST_F(CurrentStep, LotWithoutStepsOrNoLotGivesNothing) {
  store().addLot(kLot, "Active");
  com::Ref<host::FwLot> lot = lotObject(kLot);
  com::Ref<host::FwLot> noLot;
  com::Ref<host::FwAttributes> attributes = meshost::HostAttributes::create({{"StepName", "STEP-10"}});

  EXPECT_FALSE(RetrieveCurrentStep(lot, attributes, ""));
  EXPECT_FALSE(RetrieveCurrentStep(noLot, attributes, "STEP-10"));
  // Two calls, two pairs: neither a lot without steps nor a missing lot writes an error block.
  EXPECT_EQ(traceOf("modFwUtility", "RetrieveCurrentStep"),
            (std::vector<LogLine>{{1, "{modFwUtility.RetrieveCurrentStep} Executing..."},
                                  {1, "{modFwUtility.RetrieveCurrentStep} Completed..."},
                                  {1, "{modFwUtility.RetrieveCurrentStep} Executing..."},
                                  {1, "{modFwUtility.RetrieveCurrentStep} Completed..."}}));
}

TEST_F(CurrentStep, FailureIsTracedAndGivesNothing) {
  lotOnRoute(0);
  // Selector 0 would find STEP-10 on the real lot, so the empty result comes from the failing
  // call.
  com::Ref<host::FwLot> lot =
      com::make<LotWithFailingCall>(lotObject(kLot), LotWithFailingCall::Call::StepPosition);
  com::Ref<host::FwAttributes> attributes;

  EXPECT_FALSE(RetrieveCurrentStep(lot, attributes, ""));
  EXPECT_EQ(errorLine(), 50);
  EXPECT_EQ(lastErrorDescription("modFwUtility", "RetrieveCurrentStep"), "StepPosition failed");
}

class NextRuleName : public RecordsSite {};

TEST_F(NextRuleName, RuleAfterTheCurrentOneByName) {
  struct Case {
    std::vector<std::string> rules;
    std::int32_t ruleIndex;
    const char* next;
  };
  // The index counts from 0. In the case with the repeated name, index 2 is OV_EDC, whose first
  // place is 0, so the answer is the rule at 1, OV_SingleMoveIn, and not OV_SingleMoveOut at 3.
  const std::vector<Case> cases = {
      {{"OV_EDC", "OV_SingleMoveIn", "OV_SingleMoveOut"}, 0, "OV_SingleMoveIn"},
      {{"OV_EDC", "OV_SingleMoveIn", "OV_SingleMoveOut"}, 1, "OV_SingleMoveOut"},
      {{"OV_EDC", "OV_SingleMoveIn", "OV_SingleMoveOut"}, 2, ""},
      {{"OV_EDC"}, 0, ""},
      // found by name: a repeated name stands at its first place
      {{"OV_EDC", "OV_SingleMoveIn", "OV_EDC", "OV_SingleMoveOut"}, 2, "OV_SingleMoveIn"},
      // a current rule outside the list fails, silently
      {{"OV_EDC", "OV_SingleMoveIn"}, 5, ""},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string lotId = "LOT-N" + std::to_string(++n);
    store().addLot(lotId, "Active");
    store().addStep(lotId, "STEP-10", c.ruleIndex, c.rules);
    com::Ref<host::FwStep> step = lotObject(lotId)->StepPosition()->Steps()->Item(1);

    EXPECT_EQ(GetNextRuleName(step), c.next) << lotId;
  }
  com::Ref<host::FwStep> noStep;
  EXPECT_EQ(GetNextRuleName(noStep), "");
  // Not even the index outside the list or the missing step leaves a line of this procedure in the
  // log.
  EXPECT_TRUE(logLines().empty() || traceOf("modFwUtility", "GetNextRuleName").empty());
}

}  // namespace
}  // namespace records_test
