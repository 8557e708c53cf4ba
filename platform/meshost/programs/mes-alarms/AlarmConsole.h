// AlarmConsole: what mes-alarms does. It subscribes to the message bus of one or more workstations,
// prints every message as it arrives (with its receive time and endpoint) and, when asked, keeps it
// in the site table MES_ALARM; or it lists what that table holds.
//
// The console ends on SIGINT or SIGTERM between two messages: a message is printed and stored whole
// before the signal is looked at, so nothing is left half-written. The sockets are read out before
// each write to the table, so that a console waiting for its database falls behind in a queue of
// its own (at most MaxUnstoredMessages) rather than in the sockets. A message whose row cannot be
// written for a while (a lock, a lost connection) is tried again with the next one and at the end;
// one the database refuses for its content (a NUL character, say), one past that queue, and one
// still not stored at the end is printed on stderr as its JSON line, and the others go on. A
// message of more than MaxMessageBytes (its frames together) is dropped with a line on stderr.
// Exit statuses (ExitStatus.h):
//   0  done: --count messages shown, or stopped by a signal
//   1  --timeout-ms passed first, a message could not be stored (each such one is on stderr),
//      or the stored messages could not be read
//   2  bad usage, a bus that cannot be reached, or a site database that cannot be used
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "ExitStatus.h"

namespace meshost::app {

// The largest message the console takes, its subject and text together; an exception alarm is a
// few hundred bytes. A larger one is read whole by the socket, then dropped.
inline constexpr std::size_t MaxMessageBytes = 64 * 1024;
// The messages each workstation's socket takes in for the console while it is busy (printing, or a
// write waiting for the database); the workstation's bus holds 1,000 more (ZeroMQ's default). A
// flood beyond both while the console cannot read is dropped by the workstation's bus, unseen by
// either side.
inline constexpr int ReceiveHighWaterMark = 100000;
// The messages shown but not yet written to MES_ALARM that the console keeps; one more is printed
// on stderr as its JSON line instead.
inline constexpr std::size_t MaxUnstoredMessages = 100000;

enum class AlarmOutput {
  Text,  // a block of labelled lines per message
  Json,  // one JSON object a line
  Raw,   // SUBJECT<TAB>MESSAGE, line breaks as blanks
};

// Which alarms are shown (and stored, and listed): with clients, only those of one of these
// ClientIds; with rules, only those of one of these component titles. A message that is not an
// exception alarm passes only when neither is set.
struct AlarmFilter {
  std::vector<std::string> clients;
  std::vector<std::string> rules;
};

struct ConsoleOptions {
  std::vector<std::string> endpoints;
  std::optional<std::string> subject;  // only messages of exactly this subject; all when nothing
  AlarmFilter filter;
  AlarmOutput output = AlarmOutput::Text;
  bool store = false;  // keep every message shown in MES_ALARM of $MES_DATABASE
  std::optional<long> count;
  std::optional<long> timeoutMs;
};

struct ListOptions {
  std::optional<std::string> from;  // "YYYY-MM-DD HH:MM:SS", inclusive
  AlarmFilter filter;
  AlarmOutput output = AlarmOutput::Text;
};

// argc and argv are the program's own; Qt keeps referring to them.
int runConsole(const ConsoleOptions& options, int& argc, char** argv);
int listAlarms(const ListOptions& options, int& argc, char** argv);

}  // namespace meshost::app
