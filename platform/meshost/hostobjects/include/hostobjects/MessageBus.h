// MessageBus: the host's message bus, offered to rules as host::FwMessageBus.
//
// A ZeroMQ XPUB socket bound to one endpoint (tcp://127.0.0.1:7500, say). SendNoReply sends two
// frames, the subject then the message, and never blocks: what cannot be queued at once is
// dropped (and counted). The XPUB side sees every subscription, which lets a caller wait for its
// subscribers before anything is sent (waitForSubscribers), instead of guessing with a delay.
//
// The ZeroMQ side lives in the module libmeshost_bus.so beside libmesplatform.so, which open() loads the
// first time a bus is asked for: a host that has no bus configured never loads ZeroMQ. The module
// stays loaded for the life of the process.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "com/ComObject.h"
#include "host/FwMessageBus.h"

namespace meshost {

class MessageBus : public com::ComObject<host::FwMessageBus> {
 public:
  // Binds to endpoint; a bind that fails, or a bus module that cannot be loaded, raises a Failure
  // naming the endpoint and the cause.
  static com::Ref<MessageBus> open(const std::string& endpoint);

  // The endpoint actually bound (a "tcp://127.0.0.1:*" endpoint gets its port filled in).
  virtual const std::string& endpoint() const noexcept = 0;

  // Waits until at least count subscriptions have arrived in total, or timeout has passed.
  // True when they have.
  virtual bool waitForSubscribers(int count, std::chrono::milliseconds timeout) = 0;
  virtual int subscriptions() const noexcept = 0;
  virtual std::uint64_t dropped() const noexcept = 0;
};

// The one function the bus module exports: a new bus bound to endpoint (no reference taken yet),
// or a raised Failure.
using OpenMessageBusFunction = MessageBus* (*)(const char* endpoint);
inline constexpr const char* OpenMessageBusSymbol = "meshost_open_message_bus";
inline constexpr const char* MessageBusModuleName = "libmeshost_bus.so";

}  // namespace meshost
