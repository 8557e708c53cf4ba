// One rule of a step.
#pragma once

#include <cstdint>
#include <string>

#include "com/IUnknown.h"
#include "com/Ref.h"

namespace host {

struct FwRule : com::IUnknown {
  static constexpr com::Guid iid = com::Guid::of("{EF742F85-4559-5A9F-BE2B-BDED2E5B2855}");

  virtual std::string Name() = 0;
};

}  // namespace host
