// Creating objects by ProgID: classes built into the process, or classes served by plug-in
// modules that the registry names.
//
// Every way creation can fail raises a LoadError (failure 429) whose description names the ProgID,
// the module path where there is one, and the cause: unknown ProgID, registry or module file not
// trusted (someone other than root or this user could have written it or a folder above it; see
// src/TrustedPath.h), module file missing, module not loadable (with the loader's own message),
// export missing, factory refused, interface not offered.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>

#include "com/Failure.h"
#include "com/IUnknown.h"
#include "com/Ref.h"
#include "com/Registry.h"

namespace com {

class LoadError : public Failure {
 public:
  explicit LoadError(std::string description)
      : Failure(failures::CannotCreateObject, std::move(description)) {}
};

// A class of the host process itself, created without any module.
using BuiltinFactory = std::function<Ref<IUnknown>()>;
void registerBuiltinClass(const std::string& progId, BuiltinFactory factory);
void unregisterBuiltinClass(const std::string& progId);

// Looks the ProgID up (built-in classes first, then the registry), loads the module when needed,
// asks its DllGetClassObject for the class factory and creates the object with interface iid.
// Returns the interface pointer for iid carrying one reference: cast it to the interface type that
// iid names (never to another) and release it through that interface.
void* createInstanceRaw(const std::string& progId, const Guid& iid, const Registry& registry);
void* createInstanceRaw(const std::string& progId, const Guid& iid);  // default registry

// As above, the interface pointer seen through its IUnknown base. Prefer createInstance<T>.
Ref<IUnknown> createInstance(const std::string& progId, const Guid& iid, const Registry& registry);
Ref<IUnknown> createInstance(const std::string& progId, const Guid& iid);  // default registry

template <class T>
Ref<T> createInstance(const std::string& progId, const Registry& registry) {
  return Ref<T>::adopt(static_cast<T*>(createInstanceRaw(progId, T::iid, registry)));
}
template <class T>
Ref<T> createInstance(const std::string& progId) {
  return Ref<T>::adopt(static_cast<T*>(createInstanceRaw(progId, T::iid)));
}

// Calls the modules' DllCanUnloadNow and unloads those that answer S_OK. Returns how many remain.
// A module without DllCanUnloadNow stays loaded.
std::size_t unloadUnusedModules() noexcept;

// Loads a module file and calls its DllRegisterServer / DllUnregisterServer (mes-host register). A
// failed code raises a LoadError naming the module and the code.
void registerModule(const std::filesystem::path& module);
void unregisterModule(const std::filesystem::path& module);

// The four exports a plug-in module offers.
using DllGetClassObjectFn = HResult (*)(const Guid* clsid, const Guid* iid, void** out);
using DllCanUnloadNowFn = HResult (*)();
using DllRegisterServerFn = HResult (*)();
using DllUnregisterServerFn = HResult (*)();

}  // namespace com
