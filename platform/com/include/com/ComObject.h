// ComObject<Interfaces...>: implements IUnknown for a class that offers the listed interfaces.
//
// The reference count is atomic and starts at zero; the first Ref adds the first reference and the
// last Release deletes the object. Every live object is counted process-wide (liveObjects()), so a
// test can assert that everything it made is gone again. A class that must answer for an id of its
// own (a concrete window class, say) overrides QueryInterface and defers to ComObject's.
#pragma once

#include <atomic>
#include <cstdint>
#include <tuple>
#include <type_traits>

#include "com/IUnknown.h"
#include "com/Ref.h"

namespace com {

// Number of ComObject instances alive in the process.
std::int64_t liveObjects() noexcept;

namespace detail {
void objectCreated() noexcept;
void objectDestroyed() noexcept;
}  // namespace detail

template <class... Interfaces>
class ComObject : public Interfaces... {
  static_assert(sizeof...(Interfaces) > 0, "a COM object offers at least one interface");

 public:
  ComObject() noexcept { detail::objectCreated(); }
  ComObject(const ComObject&) = delete;
  ComObject& operator=(const ComObject&) = delete;
  virtual ~ComObject() { detail::objectDestroyed(); }

  HResult QueryInterface(const Guid& iid, void** out) noexcept override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (iid == IUnknown::iid) {
      *out = static_cast<IUnknown*>(static_cast<First*>(this));
    } else {
      ((iid == Interfaces::iid && !*out ? (*out = static_cast<Interfaces*>(this), true) : false), ...);
    }
    if (!*out) return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  std::uint32_t AddRef() noexcept override { return m_refs.fetch_add(1, std::memory_order_relaxed) + 1; }
  std::uint32_t Release() noexcept override {
    const std::uint32_t left = m_refs.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0) delete this;
    return left;
  }

  std::uint32_t refCount() const noexcept { return m_refs.load(std::memory_order_relaxed); }

 private:
  using First = std::tuple_element_t<0, std::tuple<Interfaces...>>;
  std::atomic<std::uint32_t> m_refs{0};
};

}  // namespace com
