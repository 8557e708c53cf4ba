// The message bus over ZeroMQ: the module libmeshost_bus.so, loaded by MessageBus::open.
#include <zmq.hpp>

#include "com/Failure.h"
#include "hostobjects/MessageBus.h"

namespace meshost {

namespace {

// How long closing the bus may wait to hand over messages already queued for a subscriber.
constexpr int LingerMs = 1000;

class ZmqMessageBus final : public MessageBus {
 public:
  explicit ZmqMessageBus(const std::string& endpoint);

  const std::string& endpoint() const noexcept override { return m_endpoint; }
  void SendNoReply(const std::string& subject, const std::string& message) override;
  bool waitForSubscribers(int count, std::chrono::milliseconds timeout) override;
  int subscriptions() const noexcept override { return m_subscriptions; }
  std::uint64_t dropped() const noexcept override { return m_dropped; }

 private:
  void drainSubscriptions(std::chrono::milliseconds wait);

  struct Sockets {
    zmq::context_t context{1};
    zmq::socket_t socket{context, zmq::socket_type::xpub};
  };
  std::unique_ptr<Sockets> m_sockets;
  std::string m_endpoint;
  int m_subscriptions = 0;
  std::uint64_t m_dropped = 0;
};

ZmqMessageBus::ZmqMessageBus(const std::string& endpoint) : m_sockets(std::make_unique<Sockets>()) {
  try {
    m_sockets->socket.set(zmq::sockopt::linger, LingerMs);
    // Every subscription reaches us, also a second one for the same subject.
    m_sockets->socket.set(zmq::sockopt::xpub_verbose, 1);
    m_sockets->socket.bind(endpoint);
    m_endpoint = m_sockets->socket.get(zmq::sockopt::last_endpoint);
  } catch (const zmq::error_t& e) {
    com::raise(com::failures::AutomationError, "message bus cannot bind " + endpoint + ": " + e.what());
  }
}

void ZmqMessageBus::SendNoReply(const std::string& subject, const std::string& message) {
  drainSubscriptions(std::chrono::milliseconds(0));
  try {
    auto sent =
        m_sockets->socket.send(zmq::buffer(subject), zmq::send_flags::sndmore | zmq::send_flags::dontwait);
    if (!sent) {
      ++m_dropped;
      return;
    }
    // Once the first frame is queued the second one is always accepted.
    m_sockets->socket.send(zmq::buffer(message), zmq::send_flags::dontwait);
  } catch (const zmq::error_t& e) {
    com::raise(com::failures::AutomationError, "message bus " + m_endpoint + ": send failed: " + e.what());
  }
}

bool ZmqMessageBus::waitForSubscribers(int count, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  drainSubscriptions(std::chrono::milliseconds(0));
  while (m_subscriptions < count) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    drainSubscriptions(left);
  }
  return true;
}

// Reads the subscription messages waiting on the socket, waiting up to wait for the first one.
void ZmqMessageBus::drainSubscriptions(std::chrono::milliseconds wait) {
  zmq::pollitem_t item{m_sockets->socket.handle(), 0, ZMQ_POLLIN, 0};
  if (zmq::poll(&item, 1, wait) <= 0) return;
  zmq::message_t frame;
  while (m_sockets->socket.recv(frame, zmq::recv_flags::dontwait)) {
    if (frame.size() > 0 && frame.data<unsigned char>()[0] == 1) ++m_subscriptions;
  }
}

}  // namespace

}  // namespace meshost

extern "C" __attribute__((visibility("default"))) meshost::MessageBus* meshost_open_message_bus(
    const char* endpoint) {
  return new meshost::ZmqMessageBus(endpoint);
}
