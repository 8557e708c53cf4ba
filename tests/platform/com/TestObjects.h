// Small COM classes shared by the runtime's tests.
#pragma once

#include <string>

#include "com/ComObject.h"
#include "com/Events.h"

namespace comtest {

// Supplies the interfaces and objects that the tests count, query and connect to. Each interface
// carries its own iid, by which QueryInterface and the com::query and com::cast helpers find it,
// and the classes get their counting from com::ComObject. Ticker adds events: Advise returns a
// cookie, Fire calls Tick on the subscribers, and Unadvise takes the cookie back.
struct IAlpha : com::IUnknown {
  static constexpr com::Guid iid = com::Guid::of("{6B1F3C2A-0001-4A5B-8C9D-112233445566}");
  virtual int Alpha() = 0;
};

struct IBeta : com::IUnknown {
  static constexpr com::Guid iid = com::Guid::of("{6B1F3C2A-0002-4A5B-8C9D-112233445566}");
  virtual int Beta() = 0;
};

struct IGamma : com::IUnknown {
  static constexpr com::Guid iid = com::Guid::of("{6B1F3C2A-0003-4A5B-8C9D-112233445566}");
  virtual int Gamma() = 0;
};

// Offers IAlpha and IBeta, not IGamma.
class AlphaBeta final : public com::ComObject<IAlpha, IBeta> {
 public:
  int Alpha() override { return 1; }
  int Beta() override { return 2; }
};

class OnlyAlpha final : public com::ComObject<IAlpha> {
 public:
  // Differs from AlphaBeta's 1, so a test can tell which object a Ref<IAlpha> holds.
  int Alpha() override { return 10; }
};

// An event source: a ticker that raises Tick(n) to its subscribers.
struct TickerEvents {
  virtual void Tick(int n) = 0;

 protected:
  // Protected and not virtual: a subscriber cannot be deleted through this interface, so its
  // lifetime stays with its owner.
  ~TickerEvents() = default;
};

struct ITicker : com::IUnknown, com::Connectable<TickerEvents> {
  static constexpr com::Guid iid = com::Guid::of("{6B1F3C2A-0004-4A5B-8C9D-112233445566}");
  virtual void Fire(int n) = 0;
  virtual std::size_t Subscribers() const = 0;
};

class Ticker final : public com::ComObject<ITicker> {
 public:
  std::uint32_t Advise(TickerEvents* sink) override { return m_sinks.add(sink); }
  void Unadvise(std::uint32_t cookie) override { m_sinks.remove(cookie); }
  void Fire(int n) override {
    m_sinks.raise([n](TickerEvents& s) { s.Tick(n); });
  }
  std::size_t Subscribers() const override { return m_sinks.size(); }

 private:
  com::EventSinks<TickerEvents> m_sinks;
};

}  // namespace comtest
