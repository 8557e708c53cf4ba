// modFwUtility: finding where a lot stands in the host's route.
#pragma once

#include <string>

#include "com/Ref.h"
#include "host/FwAttributes.h"
#include "host/FwLot.h"
#include "host/FwStep.h"

// The step at which the lot stands, or nothing. With StepSelector 0 it is the lot's first step;
// otherwise the step named stepName, or, without a name, the first step whose name occurs in the
// value of the first entry of attributes whose name contains "STEP" in any letter case. Traced;
// nothing after a failure.
com::Ref<host::FwStep> RetrieveCurrentStep(com::Ref<host::FwLot>& lot,
                                           com::Ref<host::FwAttributes>& attributes, std::string stepName);

// The name of the rule that follows the step's current rule, found by name; empty when the current
// rule is the last one or is not in the list. Not traced: any failure just gives the empty text.
std::string GetNextRuleName(com::Ref<host::FwStep>& step);
