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
#include "com/Strings.h"
#include "host/MesDatabase.h"
#include "sitestore/SiteConnection.h"

namespace meshost::app {

namespace {

using com::text::terminalSafe;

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

// A field of a --raw line: line breaks as blanks, every other character that could drive the
// terminal escaped.
std::string printable(std::string text) {
  for (char& c : text)
    if (c == '\r' || c == '\n') c = ' ';
  return terminalSafe(text);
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
  if (!database) std::cerr << "mes-alarms: " << terminalSafe(message) << std::endl;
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

// A message's frames after the subject, joined with blanks when a sender adds more than one. All of
// them are read; bytes counts them all, and once it passes MaxMessageBytes the text is no longer
// kept (the message is dropped).
std::string body(zmq::socket_t& socket, bool more, std::size_t& bytes) {
  std::string message;
  bool first = true;
  while (more) {
    zmq::message_t frame;
    if (!socket.recv(frame)) break;
    bytes += frame.size();
    if (bytes <= MaxMessageBytes) {
      if (!first) message += ' ';
      message += frame.to_string();
    }
    first = false;
    more = frame.more();
  }
  return bytes <= MaxMessageBytes ? message : std::string();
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
      std::cerr << "mes-alarms: " << terminalSafe(failure.description()) << std::endl;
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
      bus->socket.set(zmq::sockopt::rcvhwm, ReceiveHighWaterMark);
      bus->monitor.set(zmq::sockopt::linger, 0);
      const std::string monitorAddress = "inproc://mes-alarms-monitor-" + std::to_string(i);
      if (zmq_socket_monitor(bus->socket.handle(), monitorAddress.c_str(), ZMQ_EVENT_CONNECTED) != 0)
        throw zmq::error_t();
      bus->monitor.connect(monitorAddress);
      bus->socket.set(zmq::sockopt::subscribe, options.subject.value_or(""));
      bus->socket.connect(endpoint);
    } catch (const zmq::error_t& e) {
      std::cerr << "mes-alarms: " << terminalSafe(endpoint) << ": " << e.what() << std::endl;
      return ExitUsage;
    }
    buses.push_back(std::move(bus));
  }

  using Clock = std::chrono::steady_clock;
  const std::optional<Clock::time_point> deadline =
      options.timeoutMs ? std::optional(Clock::now() + std::chrono::milliseconds(*options.timeoutMs))
                        : std::nullopt;
  long shown = 0;
  // Messages shown but not yet in the table, oldest first. The sockets are read out before each
  // write, so that a console waiting for the database falls behind in this queue, not in the
  // sockets, which drop what they cannot hold. A write the database refuses for a while (a lock, a
  // lost connection) is tried again when the next message comes and once more at the end, so a
  // table locked for a while loses nothing; one it refuses for the message's content is given up.
  std::deque<AlarmMessage> unstored;
  bool writeDue = false;
  bool refusedAny = false;
  const auto notStored = [&](const AlarmMessage& alarm, const std::string& why) {
    refusedAny = true;
    std::cerr << "mes-alarms: not stored (" << terminalSafe(why) << "): " << alarmJson(alarm) << std::endl;
  };
  const auto storeOne = [&] {
    if (unstored.empty() || !writeDue) return;
    try {
      store->store(unstored.front());
    } catch (const com::Failure& failure) {
      const std::string why = std::to_string(failure.number()) + " " + failure.description();
      if (AlarmStore::refusedForContent(failure)) {
        notStored(unstored.front(), "the site database refuses it: " + why);
        unstored.pop_front();
        return;
      }
      std::cerr << "mes-alarms: the message received at " << unstored.front().receivedAt << " from "
                << terminalSafe(unstored.front().endpoint) << " is not stored yet: " << terminalSafe(why)
                << std::endl;
      writeDue = false;
      return;
    }
    unstored.pop_front();
  };
  const auto receive = [&](Bus& bus) {
    zmq::message_t head;
    if (!bus.socket.recv(head, zmq::recv_flags::dontwait)) return false;
    const std::string subject = head.to_string();
    std::size_t bytes = head.size();
    const std::string message = body(bus.socket, head.more(), bytes);
    if (bytes > MaxMessageBytes) {
      std::cerr << "mes-alarms: dropped a message of " << bytes << " bytes from "
                << terminalSafe(bus.endpoint) << ": more than the " << MaxMessageBytes
                << " bytes a message may have" << std::endl;
      return true;
    }
    // The socket filters by prefix; a subject is matched whole.
    if (options.subject && subject != *options.subject) return true;
    const AlarmMessage alarm = parseAlarm(now(), bus.endpoint, subject, message);
    if (!passes(options.filter, alarm)) return true;
    show(alarm, options.output);
    ++shown;
    if (!store) return true;
    writeDue = true;
    if (unstored.size() >= MaxUnstoredMessages)
      notStored(alarm, std::to_string(MaxUnstoredMessages) + " messages wait for the site database already");
    else
      unstored.push_back(alarm);
    return true;
  };
  int status = ExitOk;
  try {
    std::vector<zmq::pollitem_t> items;
    items.push_back({nullptr, g_signalPipe[0], ZMQ_POLLIN, 0});
    for (const auto& bus : buses) {
      items.push_back({bus->socket.handle(), 0, ZMQ_POLLIN, 0});
      items.push_back({bus->monitor.handle(), 0, ZMQ_POLLIN, 0});
    }
    const auto counted = [&] { return options.count && shown >= *options.count; };
    while (!counted()) {
      long wait = unstored.empty() || !writeDue ? -1 : 0;
      if (deadline) {
        const long left =
            std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - Clock::now()).count();
        if (left <= 0) {
          std::cerr << "mes-alarms: timed out after " << *options.timeoutMs << " ms with " << shown
                    << " message(s)" << std::endl;
          status = ExitFailed;
          break;
        }
        wait = wait < 0 ? left : std::min(wait, left);
      }
      try {
        zmq::poll(items.data(), items.size(), std::chrono::milliseconds(wait));
      } catch (const zmq::error_t& e) {
        // A signal interrupts the wait; its byte in the pipe is seen by the next poll.
        if (e.num() == EINTR) continue;
        throw;
      }
      if (items[0].revents & ZMQ_POLLIN) {
        std::cerr << "mes-alarms: stopped by a signal after " << shown << " message(s)" << std::endl;
        break;
      }
      for (std::size_t b = 0; b < buses.size() && !counted(); ++b) {
        Bus& bus = *buses[b];
        if (items[2 + 2 * b].revents & ZMQ_POLLIN) {
          zmq::message_t event, address;
          if (bus.monitor.recv(event, zmq::recv_flags::dontwait) && event.more())
            (void)bus.monitor.recv(address);
          if (!bus.connected) std::cerr << "subscribed " << terminalSafe(bus.endpoint) << std::endl;
          bus.connected = true;
        }
        // Everything the socket holds now, before the next write waits for the database.
        while (!counted() && receive(bus)) {
        }
      }
      if (store) storeOne();
    }
  } catch (const zmq::error_t& e) {
    std::cerr << "mes-alarms: " << e.what() << std::endl;
    status = ExitUsage;
  }
  if (store) {
    writeDue = true;
    while (!unstored.empty() && writeDue) storeOne();
  }
  // Still not stored: each one on stderr whole, as its JSON line, so that nothing is lost.
  for (const AlarmMessage& alarm : unstored)
    std::cerr << "mes-alarms: not stored: " << alarmJson(alarm) << std::endl;
  return unstored.empty() && !refusedAny ? status : ExitFailed;
}

int listAlarms(const ListOptions& options, int& argc, char** argv) {
  QCoreApplication app(argc, argv);
  com::Ref<host::MesDatabase> database = connectSite();
  if (!database) return ExitUsage;
  std::unique_ptr<AlarmStore> store;
  try {
    store = std::make_unique<AlarmStore>(database);
  } catch (const com::Failure& failure) {
    std::cerr << "mes-alarms: " << terminalSafe(failure.description()) << std::endl;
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
              << terminalSafe(failure.description()) << std::endl;
    return ExitFailed;
  }
  return ExitOk;
}

}  // namespace meshost::app
