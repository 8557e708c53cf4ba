#include "hostobjects/MessageBus.h"

#include <dlfcn.h>

#include <filesystem>

#include "com/Failure.h"

namespace meshost {

namespace {

// The module's open function, or why it could not be had. Loaded once per process.
struct BusModule {
  OpenMessageBusFunction open = nullptr;
  std::string problem;
};

// The bus module sits beside the library this code is in.
std::string modulePath() {
  Dl_info info{};
  if (::dladdr(reinterpret_cast<void*>(&modulePath), &info) == 0 || !info.dli_fname)
    return MessageBusModuleName;
  return (std::filesystem::path(info.dli_fname).parent_path() / MessageBusModuleName).string();
}

const BusModule& busModule() {
  static const BusModule module = [] {
    BusModule loaded;
    const std::string path = modulePath();
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
      const char* error = ::dlerror();
      loaded.problem = "cannot load " + path + ": " + (error ? error : "unknown error");
      return loaded;
    }
    loaded.open = reinterpret_cast<OpenMessageBusFunction>(::dlsym(handle, OpenMessageBusSymbol));
    if (!loaded.open) loaded.problem = path + " has no " + OpenMessageBusSymbol;
    return loaded;
  }();
  return module;
}

}  // namespace

com::Ref<MessageBus> MessageBus::open(const std::string& endpoint) {
  const BusModule& module = busModule();
  if (!module.open)
    com::raise(com::failures::AutomationError, "message bus cannot bind " + endpoint + ": " + module.problem);
  return com::Ref<MessageBus>(module.open(endpoint.c_str()));
}

}  // namespace meshost
