#include "AlarmConsole.h"

#include <QCoreApplication>
#include <QDateTime>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <iostream>
#include <memory>
#include <zmq.hpp>

#include "alarms/AlarmMessage.h"
#include "alarms/AlarmStore.h"
#include "com/Failure.h"
#include "com/Ref.h"
#include "host/MesDatabase.h"
#include "sitestore/SiteConnection.h"

namespace meshost::app {

namespace {

// SIGINT and SIGTERM write one byte here; the receive loop polls the other end with the buses.
int g_signalPipe[2] = {-1, -1};

extern "C" void onStopSignal(int) {
  const char byte = 's';
  [[maybe_unused]] const auto written = ::write(g_signalPipe[1], &byte, 1);
}

bool installStopSignals() {
  if (::pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  struct sigaction action {};
  action.sa_handler = onStopSignal;
  sigemptyset(&action.sa_mask);
  return ::sigaction(SIGINT, &action, nullptr) == 0 && ::sigaction(SIGTERM, &action, nullptr) == 0;
}

bool passes(const AlarmFilter& filter, const AlarmMessage& alarm) {
  if (filter.clients.empty() && filter.rules.empty()) return true;
  if (!alarm.isAlarm) return false;
  auto among = [](const std::vector<std::string>& list, const std::string& s) {
    return list.empty() || std::find(list.begin(), list.end(), s) != list.end();
  };
  return among(filter.clients, alarm.clientId) && among(filter.rules, alarm.rule);
}

std::string printable(std::string text) {
  for (char& c : text)
    if (c == '\r' || c == '\n') c = ' ';
  return text;
}

void show(const AlarmMessage& alarm, AlarmOutput output) {
  switch (output) {
    case AlarmOutput::Text:
      std::cout << alarmText(alarm);
      break;
    case AlarmOutput::Json:
      std::cout << alarmJson(alarm) << '\n';
      break;
    case AlarmOutput::Raw:
      std::cout << printable(alarm.subject) << '\t' << printable(alarm.message) << '\n';
      break;
  }
  std::cout << std::flush;
}

std::string now() {
  return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toStdString();
}

// The site database named by MES_DATABASE, or nothing after a message on stderr.
com::Ref<host::MesDatabase> connectSite() {
  std::string message;
  com::Ref<host::MesDatabase> database = connectSiteDatabase(message);
  if (!database) std::cerr << "mes-alarms: " << message << std::endl;
  return database;
}

// One workstation's bus: a subscriber, and a pair socket on which the subscriber's connection
// events arrive.
struct Bus {
  std::string endpoint;
  zmq::socket_t socket;
  zmq::socket_t monitor;
  bool connected = false;
};

// A message's frames after the subject, joined with blanks when a sender adds more than one.
std::string body(zmq::socket_t& socket, bool more) {
  std::string message;
  bool first = true;
  while (more) {
    zmq::message_t frame;
    if (!socket.recv(frame)) break;
    if (!first) message += ' ';
    message += frame.to_string();
    first = false;
    more = frame.more();
  }
  return message;
}

}  // namespace

int runConsole(const ConsoleOptions& options, int& argc, char** argv) {
  QCoreApplication app(argc, argv);
  std::unique_ptr<AlarmStore> store;
  if (options.store) {
    com::Ref<host::MesDatabase> database = connectSite();
    if (!database) return ExitUsage;
    try {
      store = std::make_unique<AlarmStore>(database);
    } catch (const com::Failure& failure) {
      std::cerr << "mes-alarms: " << failure.description() << std::endl;
      return ExitUsage;
    }
  }
  if (!installStopSignals()) {
    std::cerr << "mes-alarms: cannot watch for SIGINT and SIGTERM: " << std::strerror(errno) << std::endl;
    return ExitUsage;
  }

  zmq::context_t context{1};
  std::vector<std::unique_ptr<Bus>> buses;
  for (std::size_t i = 0; i < options.endpoints.size(); ++i) {
    const std::string& endpoint = options.endpoints[i];
    auto bus = std::make_unique<Bus>(Bus{endpoint, zmq::socket_t{context, zmq::socket_type::sub},
                                         zmq::socket_t{context, zmq::socket_type::pair}});
    try {
      bus->socket.set(zmq::sockopt::linger, 0);
      bus->monitor.set(zmq::sockopt::linger, 0);
      const std::string monitorAddress = "inproc://mes-alarms-monitor-" + std::to_string(i);
      if (zmq_socket_monitor(bus->socket.handle(), monitorAddress.c_str(), ZMQ_EVENT_CONNECTED) != 0)
        throw zmq::error_t();
      bus->monitor.connect(monitorAddress);
      bus->socket.set(zmq::sockopt::subscribe, options.subject.value_or(""));
      bus->socket.connect(endpoint);
    } catch (const zmq::error_t& e) {
      std::cerr << "mes-alarms: " << endpoint << ": " << e.what() << std::endl;
      return ExitUsage;
    }
    buses.push_back(std::move(bus));
  }

  using Clock = std::chrono::steady_clock;
  const std::optional<Clock::time_point> deadline =
      options.timeoutMs ? std::optional(Clock::now() + std::chrono::milliseconds(*options.timeoutMs))
                        : std::nullopt;
  long shown = 0;
  // Messages shown but not yet in the table, oldest first: a failed write is tried again with the
  // next message and once more at the end, so a table locked for a while loses nothing.
  std::deque<AlarmMessage> unstored;
  auto storeUnstored = [&] {
    while (!unstored.empty()) {
      try {
        store->store(unstored.front());
      } catch (const com::Failure& failure) {
        std::cerr << "mes-alarms: the message received at " << unstored.front().receivedAt << " from "
                  << unstored.front().endpoint << " is not stored yet: " << failure.number() << " "
                  << failure.description() << std::endl;
        return;
      }
      unstored.pop_front();
    }
  };
  int status = ExitOk;
  try {
    std::vector<zmq::pollitem_t> items;
    items.push_back({nullptr, g_signalPipe[0], ZMQ_POLLIN, 0});
    for (const auto& bus : buses) {
      items.push_back({bus->socket.handle(), 0, ZMQ_POLLIN, 0});
      items.push_back({bus->monitor.handle(), 0, ZMQ_POLLIN, 0});
    }
    while (!options.count || shown < *options.count) {
      long wait = -1;
      if (deadline) {
        wait = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - Clock::now()).count();
        if (wait <= 0) {
          std::cerr << "mes-alarms: timed out after " << *options.timeoutMs << " ms with " << shown
                    << " message(s)" << std::endl;
          status = ExitFailed;
          break;
        }
      }
      try {
        if (zmq::poll(items.data(), items.size(), std::chrono::milliseconds(wait)) <= 0) continue;
      } catch (const zmq::error_t& e) {
        // A signal interrupts the wait; its byte in the pipe is seen by the next poll.
        if (e.num() == EINTR) continue;
        throw;
      }
      if (items[0].revents & ZMQ_POLLIN) {
        std::cerr << "mes-alarms: stopped by a signal after " << shown << " message(s)" << std::endl;
        break;
      }
      for (std::size_t b = 0; b < buses.size() && (!options.count || shown < *options.count); ++b) {
        Bus& bus = *buses[b];
        if (items[2 + 2 * b].revents & ZMQ_POLLIN) {
          zmq::message_t event, address;
          if (bus.monitor.recv(event, zmq::recv_flags::dontwait) && event.more())
            (void)bus.monitor.recv(address);
          if (!bus.connected) std::cerr << "subscribed " << bus.endpoint << std::endl;
          bus.connected = true;
        }
        if (!(items[1 + 2 * b].revents & ZMQ_POLLIN)) continue;
        zmq::message_t head;
        if (!bus.socket.recv(head, zmq::recv_flags::dontwait)) continue;
        const std::string subject = head.to_string();
        const std::string message = body(bus.socket, head.more());
        // The socket filters by prefix; a subject is matched whole.
        if (options.subject && subject != *options.subject) continue;
        const AlarmMessage alarm = parseAlarm(now(), bus.endpoint, subject, message);
        if (!passes(options.filter, alarm)) continue;
        show(alarm, options.output);
        ++shown;
        if (!store) continue;
        unstored.push_back(alarm);
        storeUnstored();
      }
    }
  } catch (const zmq::error_t& e) {
    std::cerr << "mes-alarms: " << e.what() << std::endl;
    status = ExitUsage;
  }
  if (store) storeUnstored();
  // Still not stored: each one on stderr whole, as its JSON line, so that nothing is lost.
  for (const AlarmMessage& alarm : unstored)
    std::cerr << "mes-alarms: not stored: " << alarmJson(alarm) << std::endl;
  return unstored.empty() ? status : ExitFailed;
}

int listAlarms(const ListOptions& options, int& argc, char** argv) {
  QCoreApplication app(argc, argv);
  com::Ref<host::MesDatabase> database = connectSite();
  if (!database) return ExitUsage;
  std::unique_ptr<AlarmStore> store;
  try {
    store = std::make_unique<AlarmStore>(database);
  } catch (const com::Failure& failure) {
    std::cerr << "mes-alarms: " << failure.description() << std::endl;
    return ExitUsage;
  }
  try {
    std::size_t listed = 0;
    for (const AlarmMessage& alarm : store->list(options.from)) {
      if (!passes(options.filter, alarm)) continue;
      show(alarm, options.output);
      ++listed;
    }
    // Said on stderr, so that stdout stays the list (empty JSON lines, say).
    if (listed == 0) std::cerr << "mes-alarms: no stored messages to list" << std::endl;
  } catch (const com::Failure& failure) {
    std::cerr << "mes-alarms: the stored messages cannot be read: " << failure.number() << " "
              << failure.description() << std::endl;
    return ExitFailed;
  }
  return ExitOk;
}

}  // namespace meshost::app
