// The host's users.
#pragma once

#include <cstdint>
#include <string>

#include "com/IUnknown.h"
#include "com/Ref.h"
#include "host/FwUser.h"

namespace host {

struct FwUserManager : com::IUnknown {
  static constexpr com::Guid iid = com::Guid::of("{5504E815-1A44-5111-9E63-7EEF53CC81D2}");

  virtual com::Ref<FwUser> ActiveUser() = 0;
};

}  // namespace host
