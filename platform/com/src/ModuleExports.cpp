#include "com/ModuleExports.h"

#include <dlfcn.h>

#include <system_error>

#include "com/Failure.h"

namespace com {

std::filesystem::path modulePathOf(const void* addressInModule) {
  Dl_info info{};
  if (!addressInModule || dladdr(addressInModule, &info) == 0 || !info.dli_fname || !*info.dli_fname)
    raise(failures::InvalidArgument, "modulePathOf: the address lies in no loaded module");
  // The loader records the name it was given, which may be relative to the directory of that time.
  std::error_code ec;
  std::filesystem::path path = std::filesystem::weakly_canonical(info.dli_fname, ec);
  if (ec) path = std::filesystem::absolute(info.dli_fname, ec);
  if (ec)
    raise(failures::InvalidArgument, std::string("modulePathOf: ") + info.dli_fname + ": " + ec.message());
  return path;
}

}  // namespace com
