// One step of a lot's route.
#pragma once

#include <cstdint>
#include <string>

#include "com/IUnknown.h"
#include "com/Ref.h"
#include "host/FwRules.h"

namespace host {

struct FwStep : com::IUnknown {
  static constexpr com::Guid iid = com::Guid::of("{938F8EDA-E7E2-53CF-AB7A-95ADF696A626}");

  virtual std::string Name() = 0;
  virtual com::Ref<FwRules> Rules() = 0;
  // The rule at which the lot stands: the entry at RuleIndex() + 1 of Rules().
  virtual com::Ref<FwRule> CurrentRule() = 0;
  // 0-based index of the current rule in Rules().
  virtual std::int32_t RuleIndex() = 0;
};

}  // namespace host
