// Event connections, in the manner of a subscriber holding a reference "with events".
//
// An object that raises events implements Connectable<Sink> beside its interfaces; Sink is an
// abstract class of event handlers. A subscriber keeps the source in a WithEvents<T> bound to its
// own Sink: while the WithEvents holds an object, the subscriber receives that object's events;
// assigning another object or nothing disconnects it first. Sinks are not reference counted: the
// subscriber owns the WithEvents, so it is always alive while connected.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "com/Ref.h"

namespace com {

template <class Sink>
class Connectable {
 public:
  using Events = Sink;
  // Connects a sink; the cookie disconnects it again.
  virtual std::uint32_t Advise(Sink* sink) = 0;
  virtual void Unadvise(std::uint32_t cookie) = 0;

 protected:
  ~Connectable() = default;
};

// The sinks connected to a source, raised in the order they were connected. A sink that
// disconnects while an event is being raised is not called afterwards.
template <class Sink>
class EventSinks {
 public:
  std::uint32_t add(Sink* sink) {
    m_sinks.push_back({++m_lastCookie, sink});
    return m_lastCookie;
  }
  void remove(std::uint32_t cookie) noexcept {
    for (auto& e : m_sinks)
      if (e.cookie == cookie) e.sink = nullptr;
    compact();
  }
  // Calls call(sink) for every connected sink; sinks connected meanwhile are called as well.
  template <class F>
  void raise(F&& call) {
    struct Depth {
      EventSinks& s;
      explicit Depth(EventSinks& owner) : s(owner) { ++s.m_raising; }
      ~Depth() {
        --s.m_raising;
        s.compact();
      }
    } depth(*this);
    for (std::size_t i = 0; i < m_sinks.size(); ++i)
      if (Sink* sink = m_sinks[i].sink) call(*sink);
  }
  std::size_t size() const noexcept {
    std::size_t n = 0;
    for (const auto& e : m_sinks) n += e.sink != nullptr;
    return n;
  }

 private:
  struct Entry {
    std::uint32_t cookie;
    Sink* sink;
  };
  void compact() noexcept {
    if (m_raising == 0) std::erase_if(m_sinks, [](const Entry& e) { return e.sink == nullptr; });
  }
  std::vector<Entry> m_sinks;
  std::uint32_t m_lastCookie = 0;
  int m_raising = 0;
};

template <class T>
class WithEvents {
 public:
  using Sink = typename T::Events;

  explicit WithEvents(Sink& sink) noexcept : m_sink(&sink) {}
  WithEvents(const WithEvents&) = delete;
  WithEvents& operator=(const WithEvents&) = delete;
  ~WithEvents() { disconnect(); }

  WithEvents& operator=(Ref<T> object) {
    disconnect();
    if (!object) return *this;
    // Hold the object only once it is connected: a source that refuses the sink is not kept.
    m_cookie = object->Advise(m_sink);
    m_object = std::move(object);
    return *this;
  }
  WithEvents& operator=(std::nullptr_t) {
    disconnect();
    return *this;
  }

  T* operator->() const { return m_object.operator->(); }
  const Ref<T>& ref() const noexcept { return m_object; }
  explicit operator bool() const noexcept { return static_cast<bool>(m_object); }
  bool isNothing() const noexcept { return m_object.isNothing(); }

 private:
  void disconnect() noexcept {
    if (m_object && m_cookie) {
      try {
        m_object->Unadvise(m_cookie);
      } catch (...) {
      }
    }
    m_cookie = 0;
    m_object = nullptr;
  }
  Sink* m_sink;
  Ref<T> m_object;
  std::uint32_t m_cookie = 0;
};

}  // namespace com
