// The root of every interface: identity by interface id and intrusive reference counting.
//
// Interfaces derive from IUnknown directly (never from one another) and declare their id as
// `static constexpr com::Guid iid`. Objects implement them through ComObject<...>.
#pragma once

#include <cstdint>

#include "com/Guid.h"
#include "com/HResult.h"

namespace com {

struct IUnknown {
  static constexpr Guid iid = Guid::of("{00000000-0000-0000-C000-000000000046}");

  // On success stores an added reference in *out; E_NOINTERFACE and nullptr when not offered.
  virtual HResult QueryInterface(const Guid& iid, void** out) noexcept = 0;
  virtual std::uint32_t AddRef() noexcept = 0;
  virtual std::uint32_t Release() noexcept = 0;

 protected:
  ~IUnknown() = default;
};

}  // namespace com
