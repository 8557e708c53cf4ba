// The host's message bus.
#pragma once

#include <cstdint>
#include <string>

#include "com/IUnknown.h"
#include "com/Ref.h"

namespace host {

struct FwMessageBus : com::IUnknown {
  static constexpr com::Guid iid = com::Guid::of("{9FDA7497-4A80-5535-AC1F-B0F56B20CC0B}");

  // Publishes message under subject; never waits for anyone.
  virtual void SendNoReply(const std::string& subject, const std::string& message) = 0;
};

}  // namespace host
