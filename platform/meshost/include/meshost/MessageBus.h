// MessageBus: the host's message bus, offered to rules as host::FwMessageBus.
//
// A ZeroMQ XPUB socket bound to one endpoint (tcp://127.0.0.1:7500, say). SendNoReply sends two
// frames, the subject then the message, and never blocks: what cannot be queued at once is
// dropped (and counted). The XPUB side sees every subscription, which lets a caller wait for its
// subscribers before anything is sent (waitForSubscribers), instead of guessing with a delay.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "com/ComObject.h"
#include "host/FwMessageBus.h"

namespace meshost {

class MessageBus final : public com::ComObject<host::FwMessageBus> {
 public:
  // Binds to endpoint; a bind that fails raises a Failure naming the endpoint and the cause.
  explicit MessageBus(const std::string& endpoint);
  ~MessageBus() override;

  // The endpoint actually bound (a "tcp://127.0.0.1:*" endpoint gets its port filled in).
  const std::string& endpoint() const noexcept { return m_endpoint; }

  void SendNoReply(const std::string& subject, const std::string& message) override;

  // Waits until at least count subscriptions have arrived in total, or timeout has passed.
  // True when they have.
  bool waitForSubscribers(int count, std::chrono::milliseconds timeout);
  int subscriptions() const noexcept { return m_subscriptions; }
  std::uint64_t dropped() const noexcept { return m_dropped; }

 private:
  void drainSubscriptions(std::chrono::milliseconds wait);

  struct Sockets;
  std::unique_ptr<Sockets> m_sockets;
  std::string m_endpoint;
  int m_subscriptions = 0;
  std::uint64_t m_dropped = 0;
};

}  // namespace meshost
