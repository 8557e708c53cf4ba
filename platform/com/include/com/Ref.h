// Ref<T>: one counted reference to a COM object, or nothing.
//
// Copying adds a reference, moving steals it, assigning nothing (nullptr) releases it. Using an
// empty Ref (-> or *) raises failure 91, "Object variable or With block variable not set", as the
// host runtime does. query<T>() asks an object for another interface and yields nothing when it
// lacks it; cast<T>() is the typed assignment, which raises 13 "Type mismatch" instead.
#pragma once

#include <cstddef>
#include <type_traits>
#include <utility>

#include "com/Failure.h"
#include "com/IUnknown.h"

namespace com {

template <class T>
class Ref {
 public:
  Ref() noexcept = default;
  Ref(std::nullptr_t) noexcept {}
  // Takes a new reference to p (adds one).
  explicit Ref(T* p) noexcept : m_ptr(p) { retain(); }
  Ref(const Ref& other) noexcept : m_ptr(other.m_ptr) { retain(); }
  Ref(Ref&& other) noexcept : m_ptr(std::exchange(other.m_ptr, nullptr)) {}
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Ref(const Ref<U>& other) noexcept : m_ptr(other.get()) {
    retain();
  }
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Ref(Ref<U>&& other) noexcept : m_ptr(other.detach()) {}
  ~Ref() { release(); }

  Ref& operator=(Ref other) noexcept {
    swap(other);
    return *this;
  }
  Ref& operator=(std::nullptr_t) noexcept {
    reset();
    return *this;
  }

  // Wraps a pointer that already carries a reference (an out-parameter of QueryInterface).
  static Ref adopt(T* p) noexcept {
    Ref r;
    r.m_ptr = p;
    return r;
  }

  T* operator->() const { return &checked(); }
  T& operator*() const { return checked(); }

  T* get() const noexcept { return m_ptr; }
  explicit operator bool() const noexcept { return m_ptr != nullptr; }
  bool isNothing() const noexcept { return m_ptr == nullptr; }

  void reset() noexcept {
    T* old = std::exchange(m_ptr, nullptr);
    if (old) old->Release();
  }
  T* detach() noexcept { return std::exchange(m_ptr, nullptr); }
  void swap(Ref& other) noexcept { std::swap(m_ptr, other.m_ptr); }

  friend bool operator==(const Ref& a, const Ref& b) noexcept { return a.m_ptr == b.m_ptr; }
  friend bool operator==(const Ref& a, std::nullptr_t) noexcept { return a.m_ptr == nullptr; }

 private:
  T& checked() const {
    if (!m_ptr) raise(failures::ObjectNotSet);
    return *m_ptr;
  }
  void retain() noexcept {
    if (m_ptr) m_ptr->AddRef();
  }
  void release() noexcept {
    if (m_ptr) m_ptr->Release();
  }

  T* m_ptr = nullptr;
};

// Makes a new object; the Ref holds its first reference.
template <class T, class... Args>
Ref<T> make(Args&&... args) {
  return Ref<T>(new T(std::forward<Args>(args)...));
}

// Asks p for interface T: nothing when p is nothing or lacks it.
template <class T, class U>
Ref<T> query(U* p) noexcept {
  if (!p) return {};
  void* out = nullptr;
  if (failed(p->QueryInterface(T::iid, &out)) || !out) return {};
  return Ref<T>::adopt(static_cast<T*>(out));
}
template <class T, class U>
Ref<T> query(const Ref<U>& p) noexcept {
  return query<T>(p.get());
}

// Typed assignment: nothing stays nothing; an object lacking T raises 13 "Type mismatch".
template <class T, class U>
Ref<T> cast(U* p) {
  if (!p) return {};
  Ref<T> r = query<T>(p);
  if (!r) raise(failures::TypeMismatch);
  return r;
}
template <class T, class U>
Ref<T> cast(const Ref<U>& p) {
  return cast<T>(p.get());
}

}  // namespace com
