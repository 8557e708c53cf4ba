// A step's rules, positions counted from 1.
#pragma once

#include <cstdint>
#include <string>

#include <vector>
#include "com/IUnknown.h"
#include "com/Ref.h"

#include "host/FwRule.h"

namespace host {

struct FwRules : com::IUnknown {
  static constexpr com::Guid iid = com::Guid::of("{B308677C-2881-5FF4-843E-BB6047F9CB65}");

  virtual std::int32_t Count() = 0;
  // The rule at position (1 to Count); a position outside raises failure 9.
  virtual com::Ref<FwRule> Item(std::int32_t position) = 0;
  // All rules in order, for walking them.
  virtual std::vector<com::Ref<FwRule>> Enumerate() = 0;
};

}  // namespace host
