// The host's parameter query component, created by ProgID "ParmExtension.ParmQuery".
#pragma once

#include <cstdint>
#include <string>

#include "com/IUnknown.h"
#include "com/Ref.h"

namespace host {

inline constexpr const char* ParmQueryProgId = "ParmExtension.ParmQuery";

struct ParmQuery : com::IUnknown {
  static constexpr com::Guid iid = com::Guid::of("{086F7DF8-8154-5837-B6C9-E2E955B6863B}");

  // Shows the lot's parameters and returns when the operator closes them. database goes by
  // reference: the component may leave another database object (or nothing) in it.
  virtual void Init(com::Ref<com::IUnknown>& database, const std::string& lotId) = 0;
};

}  // namespace host
