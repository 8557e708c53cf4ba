#include "records/modFwUtility.h"

#include <cstdint>

#include "com/Strings.h"
#include "diagnostics/TracedProcedure.h"
#include "host/FwRule.h"
#include "host/FwStepPosition.h"
#include "host/FwSteps.h"

using diagnostics::TracedProcedure;

com::Ref<host::FwStep> RetrieveCurrentStep(com::Ref<host::FwLot>& lot,
                                           com::Ref<host::FwAttributes>& attributes, std::string stepName) {
  com::Ref<host::FwStep> result;
  TracedProcedure proc("modFwUtility", "RetrieveCurrentStep");  // (10) failure handling, (20) procedure text
  try {
    proc.at(30);
    proc.LogStart();
    proc.at(40);
    if (lot) {
      proc.at(50);
      if (lot->StepPosition()->StepSelector() == 0) {
        proc.at(60);
        // An empty step list leaves the result as nothing without counting as a failure.
        if (lot->StepPosition()->Steps()->Count() >= 1) {
          proc.at(70);
          result = lot->StepPosition()->Steps()->Item(1);
        }
      } else {
        proc.at(90);
        if (!stepName.empty()) {
          proc.at(100);
          for (std::int32_t i = 1; i <= lot->StepPosition()->Steps()->Count(); ++i) {
            proc.at(110);
            if (lot->StepPosition()->Steps()->Item(i)->Name() == stepName) {
              proc.at(120);
              result = lot->StepPosition()->Steps()->Item(i);
              break;
            }
            proc.at(150);
          }
        } else {
          std::string stepValue;
          proc.at(170);
          if (attributes) {
            proc.at(180);
            for (std::int32_t i = 1; i <= attributes->Count(); ++i) {
              proc.at(190);
              // The first matching name ends the search even if its value is empty; a later "STEP"
              // entry is then not tried and no step is found.
              if (com::text::instr(com::text::upper(attributes->NameAt(i)), "STEP") > 0) {
                proc.at(200);
                stepValue = attributes->ItemAt(i)->Value();
                break;
              }
              proc.at(230);
            }
          }
          proc.at(240);
          if (!stepValue.empty()) {
            proc.at(250);
            for (std::int32_t i = 1; i <= lot->StepPosition()->Steps()->Count(); ++i) {
              proc.at(260);
              // The step name is sought inside the value, not the reverse, so the value may carry
              // other text around it.
              if (com::text::instr(stepValue, lot->StepPosition()->Steps()->Item(i)->Name()) > 0) {
                proc.at(270);
                result = lot->StepPosition()->Steps()->Item(i);
                break;
              }
              proc.at(300);
            }
          }
        }
      }
    }
  } catch (...) {
    proc.Fail();
  }
  proc.at(350);
  proc.LogEnd();
  proc.at(360);
  // A caller gets the same nothing for a failed search and for a step not found.
  if (proc.Failed()) {
    proc.at(370);
    result = nullptr;
  }
  return result;
}

std::string GetNextRuleName(com::Ref<host::FwStep>& step) {
  // Any failure ends the walk silently with the result as far as it was set.
  std::string result;
  com::Ref<host::FwRule> rule;
  try {
    bool passedCurrent = false;
    for (const com::Ref<host::FwRule>& each : step->Rules()->Enumerate()) {
      rule = each;
      if (passedCurrent) {
        result = rule->Name();
        break;
      }
      // Set after the test above, so it takes effect one turn later: with rules A, B, C and
      // current rule B, B sets the flag and C is returned.
      if (rule->Name() == step->CurrentRule()->Name()) passedCurrent = true;
    }
  } catch (...) {
  }
  rule = nullptr;
  return result;
}
