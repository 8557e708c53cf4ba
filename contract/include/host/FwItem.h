// The host's second selectable item kind.
#pragma once

#include <cstdint>
#include <string>

#include "com/IUnknown.h"
#include "com/Ref.h"

namespace host {

struct FwItem : com::IUnknown {
  static constexpr com::Guid iid = com::Guid::of("{896A6E25-427A-579B-B4E8-1251081E5F9C}");

  virtual std::string ItemId() = 0;
};

}  // namespace host
