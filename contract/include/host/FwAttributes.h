// A set of attributes, by name or by position (from 1).
#pragma once

#include <cstdint>
#include <string>

#include "com/IUnknown.h"
#include "com/Ref.h"
#include "host/FwAttribute.h"

namespace host {

struct FwAttributes : com::IUnknown {
  static constexpr com::Guid iid = com::Guid::of("{5CA89703-1FE3-53BA-A17A-C4ED66A589C7}");

  // The attribute of that name, or nothing.
  virtual com::Ref<FwAttribute> Item(const std::string& name) = 0;
  virtual std::int32_t Count() = 0;
  // Name and entry at a position (1 to Count); a position outside raises failure 9.
  virtual std::string NameAt(std::int32_t position) = 0;
  virtual com::Ref<FwAttribute> ItemAt(std::int32_t position) = 0;
};

}  // namespace host
