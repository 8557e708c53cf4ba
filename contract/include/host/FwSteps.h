// A lot's steps, positions counted from 1.
#pragma once

#include <cstdint>
#include <string>

#include "com/IUnknown.h"
#include "com/Ref.h"
#include "host/FwStep.h"

namespace host {

struct FwSteps : com::IUnknown {
  static constexpr com::Guid iid = com::Guid::of("{A9C07931-2497-5D24-9DE6-76BAEDB00F6A}");

  virtual std::int32_t Count() = 0;
  // The step at position (1 to Count); a position outside raises failure 9.
  virtual com::Ref<FwStep> Item(std::int32_t position) = 0;
};

}  // namespace host
