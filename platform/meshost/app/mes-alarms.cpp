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
#include <iostream>
#include <optional>
#include <string>

#include "CommandLine.h"

namespace {

using meshost::app::CommandLine;

constexpr int ExitReceived = 0;
constexpr int ExitTimedOut = 1;
constexpr int ExitUsage = meshost::app::ExitUsageError;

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

struct Options {
  std::string endpoint;
  std::optional<std::string> subject;
  std::optional<long> count;
  std::optional<long> timeoutMs;
};

int listen(const Options& options) {
  const std::string& endpoint = options.endpoint;
  const std::optional<std::string>& subject = options.subject;
  const std::optional<long>& count = options.count;
  const std::optional<long>& timeoutMs = options.timeoutMs;
  try {
    zmq::context_t context{1};
    zmq::socket_t socket{context, zmq::socket_type::sub};
    socket.set(zmq::sockopt::linger, 0);
    ConnectionMonitor monitor;
    monitor.init(socket, "inproc://mes-alarms-monitor", ZMQ_EVENT_CONNECTED);
    socket.set(zmq::sockopt::subscribe, subject.value_or(""));
    socket.connect(endpoint);

    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs.value_or(0));
    auto remaining = [&]() -> long {
      if (!timeoutMs) return -1;
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      return left > 0 ? left : 0;
    };

    // The connection first: the subscription travels to the host once it is up.
    while (!monitor.connected) {
      const long wait = remaining();
      if (wait == 0) return ExitTimedOut;
      monitor.check_event(static_cast<int>(wait));
    }
    std::cerr << "subscribed" << std::endl;

    long received = 0;
    while (!count || received < *count) {
      const long wait = remaining();
      if (wait == 0) return ExitTimedOut;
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
    return ExitReceived;
  } catch (const zmq::error_t& e) {
    std::cerr << "mes-alarms: " << endpoint << ": " << e.what() << std::endl;
    return ExitUsage;
  }
}

}  // namespace

int main(int argc, char** argv) {
  CommandLine commandLine(
      "mes-alarms",
      "Listens on the host's message bus and prints each message as SUBJECT<TAB>MESSAGE, one "
      "line\neach. Prints \"subscribed\" on stderr once connected to the host.",
      MES_VERSION);
  commandLine.setExitStatuses({{ExitReceived, "received COUNT messages"},
                               {ExitTimedOut, "the timeout passed first"},
                               {ExitUsage, "bad usage, or the endpoint cannot be used"}});
  CLI::App& program = commandLine.program();
  Options options;
  program.add_option("--endpoint", options.endpoint, "the host's bus, as in [MessageBus] Endpoint")
      ->required()
      ->type_name("ENDPOINT");
  program.add_option("--subject", options.subject, "print only messages whose subject is exactly SUBJECT")
      ->type_name("SUBJECT");
  program.add_option("--count", options.count, "stop after COUNT messages (default: never)")
      ->check(meshost::app::wholeNumberFrom(1))
      ->type_name("COUNT");
  program.add_option("--timeout-ms", options.timeoutMs, "give up after MS milliseconds (default: never)")
      ->check(meshost::app::wholeNumberFrom(0))
      ->type_name("MS");
  return commandLine.run(argc, argv, [&] { return listen(options); });
}
