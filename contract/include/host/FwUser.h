// The operator logged on to the host.
#pragma once

#include <cstdint>
#include <string>

#include "com/IUnknown.h"
#include "com/Ref.h"

namespace host {

struct FwUser : com::IUnknown {
  static constexpr com::Guid iid = com::Guid::of("{9A25F268-CEF8-5BAC-B5CE-04F5650A41ED}");

  virtual std::string UserName() = 0;
};

}  // namespace host
