// mes-alarms: listens on the host's message bus and prints what arrives.
//
//   mes-alarms --endpoint E [--subject S] [--count N] [--timeout-ms T]
//
// Connects a subscriber to E and prints each message as SUBJECT<TAB>MESSAGE, one line each,
// flushed at once (a CR or LF inside a frame is printed as a space). With --subject only messages
// whose subject is exactly S are printed. Prints "subscribed" on stderr once the connection to the
// host is up. Exits 0 after N messages, 1 when T milliseconds pass first, 2 on bad usage.
#include <zmq.hpp>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>

namespace {

int usage(const std::string& problem) {
  std::cerr << "mes-alarms: " << problem << "\n"
            << "usage: mes-alarms --endpoint E [--subject S] [--count N] [--timeout-ms T]\n";
  return 2;
}

std::optional<long> number(const std::string& text) {
  if (text.empty()) return std::nullopt;
  char* end = nullptr;
  long value = std::strtol(text.c_str(), &end, 10);
  if (*end != '\0' || value < 0) return std::nullopt;
  return value;
}

// Notes when the subscriber's connection to the host is up.
struct ConnectionMonitor : zmq::monitor_t {
  bool connected = false;
  void on_event_connected(const zmq_event_t&, const char*) override { connected = true; }
};

std::string printable(const zmq::message_t& frame) {
  std::string text = frame.to_string();
  for (char& c : text)
    if (c == '\r' || c == '\n') c = ' ';
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  std::string endpoint;
  std::optional<std::string> subject;
  std::optional<long> count;
  std::optional<long> timeoutMs;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (i + 1 >= argc) return usage("missing value after " + arg);
    const std::string value = argv[++i];
    if (arg == "--endpoint") {
      endpoint = value;
    } else if (arg == "--subject") {
      subject = value;
    } else if (arg == "--count") {
      count = number(value);
      if (!count || *count == 0) return usage("--count needs a positive number");
    } else if (arg == "--timeout-ms") {
      timeoutMs = number(value);
      if (!timeoutMs) return usage("--timeout-ms needs a number of milliseconds");
    } else {
      return usage("unknown option " + arg);
    }
  }
  if (endpoint.empty()) return usage("--endpoint is required");

  try {
    zmq::context_t context{1};
    zmq::socket_t socket{context, zmq::socket_type::sub};
    socket.set(zmq::sockopt::linger, 0);
    ConnectionMonitor monitor;
    monitor.init(socket, "inproc://mes-alarms-monitor", ZMQ_EVENT_CONNECTED);
    socket.set(zmq::sockopt::subscribe, subject.value_or(""));
    socket.connect(endpoint);

    using Clock = std::chrono::steady_clock;
    const std::optional<Clock::time_point> deadline =
        timeoutMs ? std::optional(Clock::now() + std::chrono::milliseconds(*timeoutMs)) : std::nullopt;
    auto remaining = [&]() -> long {
      if (!deadline) return -1;
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - Clock::now()).count();
      return left > 0 ? left : 0;
    };

    // The connection first: the subscription travels to the host once it is up.
    while (!monitor.connected) {
      const long wait = remaining();
      if (wait == 0) return 1;
      monitor.check_event(static_cast<int>(wait));
    }
    std::cerr << "subscribed" << std::endl;

    long received = 0;
    while (!count || received < *count) {
      const long wait = remaining();
      if (wait == 0) return 1;
      zmq::pollitem_t item{socket.handle(), 0, ZMQ_POLLIN, 0};
      if (zmq::poll(&item, 1, std::chrono::milliseconds(wait)) <= 0) continue;
      zmq::message_t head;
      if (!socket.recv(head, zmq::recv_flags::dontwait)) continue;
      // The message is the second frame; further frames, if a sender adds any, are joined to it.
      std::string message;
      bool more = head.more();
      bool first = true;
      while (more) {
        zmq::message_t frame;
        if (!socket.recv(frame)) break;
        if (!first) message += ' ';
        message += printable(frame);
        first = false;
        more = frame.more();
      }
      // The socket filters by prefix; a subject is matched whole.
      if (subject && head.to_string() != *subject) continue;
      std::cout << printable(head) << '\t' << message << std::endl;
      ++received;
    }
    return 0;
  } catch (const zmq::error_t& e) {
    std::cerr << "mes-alarms: " << endpoint << ": " << e.what() << std::endl;
    return 2;
  }
}
