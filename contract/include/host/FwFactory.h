// Creates and finds the host's objects.
#pragma once

#include <cstdint>
#include <string>

#include "com/IUnknown.h"
#include "com/Ref.h"
#include "host/FwComment.h"
#include "host/FwLot.h"

namespace host {

struct FwFactory : com::IUnknown {
  static constexpr com::Guid iid = com::Guid::of("{75F8E7CF-EAC7-5F12-A96E-4511E6B174BD}");

  virtual com::Ref<FwComment> CreateFwComment() = 0;
  // The lot with that id; a lot the host does not know raises a failure.
  virtual com::Ref<FwLot> LotById(const std::string& lotId) = 0;
};

}  // namespace host
