#include "com/PlatformModule.h"

#include <dlfcn.h>

#include <filesystem>
#include <map>
#include <mutex>

namespace com {

namespace {

// The folder of the library this code is in; empty when the loader cannot say.
std::filesystem::path platformFolder() {
  Dl_info info{};
  if (::dladdr(reinterpret_cast<void*>(&platformFolder), &info) == 0 || !info.dli_fname) return {};
  return std::filesystem::path(info.dli_fname).parent_path();
}

// A loaded module, or why it could not be loaded.
struct Loaded {
  void* handle = nullptr;
  std::string problem;
};

}  // namespace

void* platformModuleExport(const std::string& fileName, const char* symbol, std::string& problem) {
  static std::mutex mutex;
  static std::map<std::string, Loaded> modules;  // by file name, never unloaded
  const std::string path = (platformFolder() / fileName).string();
  const std::lock_guard<std::mutex> lock(mutex);
  auto [entry, fresh] = modules.try_emplace(fileName);
  Loaded& module = entry->second;
  if (fresh) {
    module.handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module.handle) {
      const char* error = ::dlerror();
      module.problem = "cannot load " + path + ": " + (error ? error : "unknown error");
    }
  }
  if (!module.handle) {
    problem = module.problem;
    return nullptr;
  }
  void* found = ::dlsym(module.handle, symbol);
  if (!found) problem = path + " has no " + symbol;
  return found;
}

}  // namespace com
