// HostStepPosition: where a lot stands (host::FwStepPosition). StepSelector is the position (from
// 1) of the lot's current step in Steps, or 0 when the host keeps no current step for the lot.
#pragma once

#include "com/ComObject.h"
#include "host/FwStepPosition.h"

namespace meshost {

class HostStepPosition final : public com::ComObject<host::FwStepPosition> {
 public:
  HostStepPosition(std::int32_t stepSelector, com::Ref<host::FwSteps> steps)
      : m_stepSelector(stepSelector), m_steps(std::move(steps)) {}

  std::int32_t StepSelector() override { return m_stepSelector; }
  com::Ref<host::FwSteps> Steps() override { return m_steps; }

 private:
  std::int32_t m_stepSelector;
  com::Ref<host::FwSteps> m_steps;
};

}  // namespace meshost
