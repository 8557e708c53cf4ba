// Class factories and the per-module bookkeeping behind DllCanUnloadNow.
#pragma once

#include <atomic>
#include <functional>
#include <string>

#include "com/ComObject.h"
#include "com/IUnknown.h"

namespace com {

struct IClassFactory : IUnknown {
  static constexpr Guid iid = Guid::of("{00000001-0000-0000-C000-000000000046}");
  virtual HResult CreateInstance(IUnknown* outer, const Guid& iid, void** out) noexcept = 0;
  virtual HResult LockServer(bool lock) noexcept = 0;
};

// Live objects and server locks of one module. A module keeps one instance; DllCanUnloadNow
// answers S_OK only when both counts are zero.
class ModuleState {
 public:
  void objectCreated() noexcept { ++m_objects; }
  void objectDestroyed() noexcept { --m_objects; }
  void lock() noexcept { ++m_locks; }
  void unlock() noexcept { --m_locks; }
  long objects() const noexcept { return m_objects; }
  long locks() const noexcept { return m_locks; }
  bool canUnloadNow() const noexcept { return m_objects == 0 && m_locks == 0; }

 private:
  std::atomic<long> m_objects{0};
  std::atomic<long> m_locks{0};
};

// Member of a module's object class: counts the object in its module while it lives.
class ModuleObjectToken {
 public:
  explicit ModuleObjectToken(ModuleState& module) noexcept : m_module(module) { m_module.objectCreated(); }
  ModuleObjectToken(const ModuleObjectToken&) = delete;
  ModuleObjectToken& operator=(const ModuleObjectToken&) = delete;
  ~ModuleObjectToken() { m_module.objectDestroyed(); }

 private:
  ModuleState& m_module;
};

// A factory that makes T with T's default constructor. No aggregation.
template <class T>
class ClassFactory final : public ComObject<IClassFactory> {
 public:
  explicit ClassFactory(ModuleState& module) noexcept : m_module(module), m_token(module) {}

  HResult CreateInstance(IUnknown* outer, const Guid& iid, void** out) noexcept override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    return guardCall([&]() -> HResult {
      Ref<T> object = make<T>();
      return object->QueryInterface(iid, out);
    });
  }
  HResult LockServer(bool lock) noexcept override {
    lock ? m_module.lock() : m_module.unlock();
    return S_OK;
  }

 private:
  ModuleState& m_module;
  ModuleObjectToken m_token;
};

}  // namespace com
