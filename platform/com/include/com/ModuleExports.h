// For the authors of plug-in modules: the four exports, where the module file lies, and the usual
// body of DllGetClassObject. A module includes this header and defines the four functions; the
// declarations below make them visible although modules build with hidden visibility.
#pragma once

#include <filesystem>

#include "com/ClassFactory.h"
#include "com/Guid.h"
#include "com/HResult.h"

namespace com {

// Absolute path of the loaded file (module or program) that contains the address, so that a
// module's DllRegisterServer can write its own path into the registry. Raises a Failure when the
// address lies in no loaded file.
std::filesystem::path modulePathOf(const void* addressInModule);

// DllGetClassObject for a module that serves class T under the CLSID served: hands out a new
// ClassFactory<T> counted in the module's state; any other CLSID is CLASS_E_CLASSNOTAVAILABLE.
template <class T>
HResult getClassObject(ModuleState& module, const Guid& served, const Guid* clsid, const Guid* iid,
                       void** out) noexcept {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!clsid || !iid) return E_INVALIDARG;
  if (*clsid != served) return CLASS_E_CLASSNOTAVAILABLE;
  return guardCall([&]() -> HResult { return make<ClassFactory<T>>(module)->QueryInterface(*iid, out); });
}

}  // namespace com

extern "C" {
__attribute__((visibility("default"))) com::HResult DllGetClassObject(const com::Guid* clsid,
                                                                      const com::Guid* iid, void** out);
__attribute__((visibility("default"))) com::HResult DllCanUnloadNow();
__attribute__((visibility("default"))) com::HResult DllRegisterServer();
__attribute__((visibility("default"))) com::HResult DllUnregisterServer();
}
