// The workstation the host runs on.
#pragma once

#include <cstdint>
#include <string>

#include "com/IUnknown.h"
#include "com/Ref.h"
#include "host/FwAttributes.h"
#include "host/FwItem.h"
#include "host/FwLot.h"

namespace host {

struct FwClient : com::IUnknown {
  static constexpr com::Guid iid = com::Guid::of("{62739C3F-6C2A-5DEE-B4F8-B83954DF8DE1}");

  virtual std::string ClientId() = 0;
  // Runs the host rule of that name for the user; lot, item and attributes go by reference and
  // take back whatever the rule left in them. Returns when that rule has run.
  virtual void ExecuteRule(const std::string& ruleName, const std::string& user, com::Ref<FwLot>& lot,
                           com::Ref<FwItem>& item, com::Ref<FwAttributes>& attributes) = 0;
};

}  // namespace host
