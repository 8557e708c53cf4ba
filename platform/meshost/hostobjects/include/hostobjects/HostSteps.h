// HostSteps: a lot's steps in route order (host::FwSteps), positions from 1.
#pragma once

#include <vector>

#include "com/ComObject.h"
#include "host/FwSteps.h"

namespace meshost {

class HostSteps final : public com::ComObject<host::FwSteps> {
 public:
  explicit HostSteps(std::vector<com::Ref<host::FwStep>> steps) : m_steps(std::move(steps)) {}

  std::int32_t Count() override { return static_cast<std::int32_t>(m_steps.size()); }
  // A position outside 1..Count raises failure 9.
  com::Ref<host::FwStep> Item(std::int32_t position) override;

 private:
  std::vector<com::Ref<host::FwStep>> m_steps;
};

}  // namespace meshost
