#include "meshost/MessageBus.h"

#include <zmq.hpp>

#include "com/Failure.h"

namespace meshost {

namespace {
// How long closing the bus may wait to hand over messages already queued for a subscriber.
constexpr int LingerMs = 1000;
}  // namespace

struct MessageBus::Sockets {
  zmq::context_t context{1};
  zmq::socket_t socket{context, zmq::socket_type::xpub};
};

MessageBus::MessageBus(const std::string& endpoint) : m_sockets(std::make_unique<Sockets>()) {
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

MessageBus::~MessageBus() = default;

void MessageBus::SendNoReply(const std::string& subject, const std::string& message) {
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

bool MessageBus::waitForSubscribers(int count, std::chrono::milliseconds timeout) {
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
void MessageBus::drainSubscriptions(std::chrono::milliseconds wait) {
  zmq::pollitem_t item{m_sockets->socket.handle(), 0, ZMQ_POLLIN, 0};
  if (zmq::poll(&item, 1, wait) <= 0) return;
  zmq::message_t frame;
  while (m_sockets->socket.recv(frame, zmq::recv_flags::dontwait)) {
    if (frame.size() > 0 && frame.data<unsigned char>()[0] == 1) ++m_subscriptions;
  }
}

}  // namespace meshost
