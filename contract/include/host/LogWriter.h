// The host's log.
#pragma once

#include <cstdint>
#include <string>

#include "com/IUnknown.h"
#include "com/Ref.h"

namespace host {

struct LogWriter : com::IUnknown {
  static constexpr com::Guid iid = com::Guid::of("{628A0AFE-C662-5E45-AD85-0F5301DFAE79}");

  virtual std::string LogFileName() = 0;
  // Appends one line at the level.
  virtual void WriteLog(std::int32_t level, const std::string& text) = 0;
};

}  // namespace host
