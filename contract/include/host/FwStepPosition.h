// Where a lot stands on its route.
#pragma once

#include <cstdint>
#include <string>

#include "com/IUnknown.h"
#include "com/Ref.h"
#include "host/FwSteps.h"

namespace host {

struct FwStepPosition : com::IUnknown {
  static constexpr com::Guid iid = com::Guid::of("{2872437F-7B0E-5894-8640-CF9FBEB6E4CF}");

  virtual std::int32_t StepSelector() = 0;
  virtual com::Ref<FwSteps> Steps() = 0;
};

}  // namespace host
