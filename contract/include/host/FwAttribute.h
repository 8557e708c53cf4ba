// One named attribute of a lot, or of the attribute set handed to a rule.
#pragma once

#include <cstdint>
#include <string>

#include "com/IUnknown.h"
#include "com/Ref.h"

namespace host {

struct FwAttribute : com::IUnknown {
  static constexpr com::Guid iid = com::Guid::of("{3EC08D83-347F-5CCD-B399-0AB52D96FC6C}");

  virtual std::string Name() = 0;
  virtual std::string Value() = 0;
  // Changes the value held by this object; the lot stores it through FwLot::ModifyAttribute.
  virtual void SetValue(const std::string& value) = 0;
};

}  // namespace host
