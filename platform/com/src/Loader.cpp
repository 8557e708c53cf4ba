#include "com/Loader.h"

#include <dlfcn.h>

#include <cstdio>
#include <map>
#include <mutex>
#include <optional>
#include <system_error>

#include "ModuleFile.h"
#include "TrustedPath.h"
#include "com/ClassFactory.h"
#include "com/Strings.h"

namespace com {

namespace fs = std::filesystem;

namespace {

std::string hex(HResult hr) {
  // Ten characters and the terminating null: "0x" and eight digits. The cast to unsigned prints a
  // negative code as its bit pattern.
  char text[11];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(hr));
  return text;
}

// " (failure N: description)" from the error info a failed call left, when it left any.
std::string errorInfoSuffix(HResult hr) {
  // Taken whatever hr is; the text is used only when hr says that the details are in the error
  // info.
  std::optional<ErrorInfo> info = takeErrorInfo();
  if (hr != DISP_E_EXCEPTION || !info) return {};
  return " (failure " + std::to_string(info->number) + ": " + info->description + ")";
}

// Has no destructor that closes the handle: whoever erases an entry from the table must call
// dlclose first.
struct Module {
  fs::path path;
  void* handle = nullptr;
};

// Process-wide loader state. Recursive: a module's entry point may itself create objects.
struct LoaderState {
  std::recursive_mutex mutex;
  std::map<std::string, BuiltinFactory> builtins;  // by lower-case ProgID
  std::map<std::string, Module> modules;           // by canonical path: one dlopen per file
};

// Concurrent first calls are settled by the language's rules for static locals, so this needs no
// lock of its own.
LoaderState& state() {
  static LoaderState* s = new LoaderState;  // never destroyed: modules may still be in use at exit
  return *s;
}

// Resolves links and ".." so that two spellings of one file give one key: /opt/x/../m.so and
// /opt/m.so meet in the same entry when x is a plain folder.
std::string moduleKey(const fs::path& path) {
  std::error_code ec;
  fs::path canonical = fs::weakly_canonical(path, ec);
  return (ec ? fs::absolute(path, ec) : canonical).string();
}

// The loaded module for path, loading it when needed (fresh tells which); the caller holds the
// state's mutex. On failure raises a LoadError that starts with prefix ("cannot create \"X\": module P: ").
Module& loadModule(const fs::path& path, const std::string& prefix, bool& fresh) {
  LoaderState& s = state();
  const std::string key = moduleKey(path);
  fresh = false;
  if (auto it = s.modules.find(key); it != s.modules.end()) return it->second;
  // A relative path would be looked up in the working folder (or, without a "/", in the library
  // search path) and run whatever constructors a file found there has.
  if (!path.is_absolute()) throw LoadError(prefix + "module path is not absolute");
  std::error_code ec;
  if (!fs::exists(path, ec)) throw LoadError(prefix + "module file missing");
  // Loading runs the module's code as this user: no one else may have been able to write it.
  if (const PathTrust trust = checkTrustedPath(path); trust.problem) throw LoadError(prefix + *trust.problem);
  if (const std::optional<std::string> problem = moduleFileProblem(path))
    throw LoadError(prefix + "not loadable: " + *problem);
  ::dlerror();
  void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = ::dlerror();
    throw LoadError(prefix + "not loadable: " + (why ? why : "unknown reason"));
  }
  fresh = true;
  return s.modules.emplace(key, Module{path, handle}).first->second;
}

// Gives null when the module lacks the name, so callers test the result. The cast checks nothing:
// Fn must be the export's real signature.
template <class Fn>
Fn findExport(const Module& module, const char* name) {
  ::dlerror();
  return reinterpret_cast<Fn>(::dlsym(module.handle, name));
}

// Unloads a module that this very call loaded and could not use, unless it serves something all the
// same. A module loaded before may serve objects of earlier calls and stays.
void dropIfUnused(const fs::path& path, bool fresh) {
  LoaderState& s = state();
  // The caller's Module reference and any function pointer taken from the module are dead once the
  // entry is dropped; callers only raise their error afterwards.
  auto it = s.modules.find(moduleKey(path));
  if (!fresh || it == s.modules.end()) return;
  // A fresh module without this export is closed, whereas unloadUnusedModules keeps a module that
  // cannot answer.
  if (auto canUnload = findExport<DllCanUnloadNowFn>(it->second, "DllCanUnloadNow");
      canUnload && canUnload() != S_OK)
    return;
  ::dlclose(it->second.handle);
  s.modules.erase(it);
}

// The returned pointer carries the reference that QueryInterface adds by COM rules, and the caller
// must release it. A success code with a null pointer counts as a failure.
void* queryOrFail(IUnknown& object, const Guid& iid, const std::string& prefix) {
  void* out = nullptr;
  if (failed(object.QueryInterface(iid, &out)) || !out)
    throw LoadError(prefix + "object does not offer the interface " + iid.toString());
  return out;
}

void* createBuiltin(const std::string& progId, const BuiltinFactory& factory, const Guid& iid) {
  const std::string prefix = "cannot create \"" + progId + "\": built-in class: ";
  Ref<IUnknown> object;
  try {
    object = factory();
  } catch (...) {
    // Works on the exception being handled, so it has to be called inside the handler. This way a
    // factory may throw any type and the caller still gets a LoadError.
    const ErrorInfo info = currentExceptionInfo();
    throw LoadError(prefix + "creation failed (failure " + std::to_string(info.number) + ": " +
                    info.description + ")");
  }
  if (!object) throw LoadError(prefix + "the factory made no object");
  return queryOrFail(*object, iid, prefix);
}

// Works in two stages: the class factory is fetched under the lock, then the object is made
// without it. The result carries one reference that passes to the caller.
void* createFromModule(const std::string& progId, const ClassEntry& entry, const Guid& iid) {
  const std::string prefix = "cannot create \"" + progId + "\": module " + entry.modulePath.string() + ": ";
  LoaderState& s = state();
  Ref<IClassFactory> factory;
  {
    // Held until the factory exists, so no one unloads the module in between.
    std::lock_guard lock(s.mutex);
    bool fresh = false;
    Module& module = loadModule(entry.modulePath, prefix, fresh);
    auto getClassObject = findExport<DllGetClassObjectFn>(module, "DllGetClassObject");
    if (!getClassObject) {
      dropIfUnused(entry.modulePath, fresh);
      throw LoadError(prefix + "export \"DllGetClassObject\" missing");
    }
    void* out = nullptr;
    const HResult hr = getClassObject(&entry.clsid, &IClassFactory::iid, &out);
    if (failed(hr) || !out) {
      // Collected before the module is dropped, because dropping runs module code that could leave
      // other error info behind.
      const std::string suffix = errorInfoSuffix(hr);
      dropIfUnused(entry.modulePath, fresh);
      // When the call reported success but gave no factory, E_POINTER is shown in place of a
      // misleading success code.
      throw LoadError(prefix + "the module's factory refused the class " + entry.clsid.toString() +
                      ": HRESULT " + hex(failed(hr) ? hr : E_POINTER) + suffix);
    }
    // The pointer already carries a reference, so it is adopted without adding another.
    factory = Ref<IClassFactory>::adopt(static_cast<IClassFactory*>(out));
  }
  void* out = nullptr;
  // Runs without the mutex, so a slow constructor does not hold up other threads. From here the
  // module relies on the factory reference to keep DllCanUnloadNow from answering S_OK.
  const HResult hr = factory->CreateInstance(nullptr, iid, &out);
  if (hr == E_NOINTERFACE) throw LoadError(prefix + "object does not offer the interface " + iid.toString());
  if (failed(hr) || !out)
    throw LoadError(prefix + "object creation failed: HRESULT " + hex(failed(hr) ? hr : E_POINTER) +
                    errorInfoSuffix(hr));
  return out;
}

std::optional<BuiltinFactory> findBuiltin(const std::string& progId) {
  LoaderState& s = state();
  std::lock_guard lock(s.mutex);
  auto it = s.builtins.find(com::text::lower(progId));
  if (it == s.builtins.end()) return std::nullopt;
  return it->second;
}

void callRegistration(const fs::path& path, const char* exportName) {
  // Compares the characters, not the pointers.
  const bool registering = std::string_view(exportName) == "DllRegisterServer";
  const std::string prefix =
      std::string(registering ? "cannot register" : "cannot unregister") + " module " + path.string() + ": ";
  LoaderState& s = state();
  std::lock_guard lock(s.mutex);
  bool fresh = false;
  Module& module = loadModule(path, prefix, fresh);
  // Both registration exports take no argument and return an HRESULT, so one function type fits
  // them.
  auto call = findExport<DllRegisterServerFn>(module, exportName);
  if (!call) {
    dropIfUnused(path, fresh);
    throw LoadError(prefix + "export \"" + exportName + "\" missing");
  }
  // Called with the mutex held; being recursive, it lets the export create objects on this thread.
  // Once the export has run, the module stays loaded whatever the result, until
  // unloadUnusedModules closes it.
  const HResult hr = call();
  if (failed(hr)) throw LoadError(prefix + exportName + " failed: HRESULT " + hex(hr) + errorInfoSuffix(hr));
}

}  // namespace

void registerBuiltinClass(const std::string& progId, BuiltinFactory factory) {
  LoaderState& s = state();
  std::lock_guard lock(s.mutex);
  s.builtins[com::text::lower(progId)] = std::move(factory);
}

void unregisterBuiltinClass(const std::string& progId) {
  LoaderState& s = state();
  std::lock_guard lock(s.mutex);
  s.builtins.erase(com::text::lower(progId));
}

void* createInstanceRaw(const std::string& progId, const Guid& iid, const Registry& registry) {
  if (std::optional<BuiltinFactory> builtin = findBuiltin(progId))
    return createBuiltin(progId, *builtin, iid);
  std::optional<ClassEntry> entry = registry.findProgId(progId);
  if (!entry)
    throw LoadError("cannot create \"" + progId + "\": unknown ProgID (registry " + registry.path().string() +
                    ")");
  return createFromModule(progId, *entry, iid);
}

// Built-in classes are tried before the registry is opened, so they can be created even when its
// file is damaged or no path for it can be found.
void* createInstanceRaw(const std::string& progId, const Guid& iid) {
  if (std::optional<BuiltinFactory> builtin = findBuiltin(progId))
    return createBuiltin(progId, *builtin, iid);
  std::optional<Registry> registry;
  try {
    // The registry is read anew for each such call, so entries written since the last one are
    // seen. Only this step is inside the try: LoadErrors from the creation itself pass through
    // unwrapped.
    registry.emplace();
  } catch (const Failure& f) {
    throw LoadError("cannot create \"" + progId + "\": " + f.description());
  }
  return createInstanceRaw(progId, iid, *registry);
}

Ref<IUnknown> createInstance(const std::string& progId, const Guid& iid, const Registry& registry) {
  // The pointer is for the interface iid. Since COM interfaces begin with IUnknown, it can be held
  // as one, but it need not be the object's identity pointer.
  return Ref<IUnknown>::adopt(static_cast<IUnknown*>(createInstanceRaw(progId, iid, registry)));
}

Ref<IUnknown> createInstance(const std::string& progId, const Guid& iid) {
  return Ref<IUnknown>::adopt(static_cast<IUnknown*>(createInstanceRaw(progId, iid)));
}

// Closes the modules that say they are idle; one without DllCanUnloadNow is kept, as nothing tells
// whether it is in use. Returns how many stay loaded.
std::size_t unloadUnusedModules() noexcept {
  LoaderState& s = state();
  std::lock_guard lock(s.mutex);
  for (auto it = s.modules.begin(); it != s.modules.end();) {
    auto canUnload = findExport<DllCanUnloadNowFn>(it->second, "DllCanUnloadNow");
    if (canUnload && canUnload() == S_OK) {
      ::dlclose(it->second.handle);
      it = s.modules.erase(it);
    } else {
      ++it;
    }
  }
  return s.modules.size();
}

void registerModule(const fs::path& module) {
  callRegistration(module, "DllRegisterServer");
}

void unregisterModule(const fs::path& module) {
  callRegistration(module, "DllUnregisterServer");
}

}  // namespace com
