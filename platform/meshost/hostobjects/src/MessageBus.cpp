#include "hostobjects/MessageBus.h"

#include "com/Failure.h"
#include "com/PlatformModule.h"

namespace meshost {

com::Ref<MessageBus> MessageBus::open(const std::string& endpoint) {
  std::string problem;
  const auto openBus = reinterpret_cast<OpenMessageBusFunction>(
      com::platformModuleExport(MessageBusModuleName, OpenMessageBusSymbol, problem));
  if (!openBus)
    com::raise(com::failures::AutomationError, "message bus cannot bind " + endpoint + ": " + problem);
  return com::Ref<MessageBus>(openBus(endpoint.c_str()));
}

}  // namespace meshost
