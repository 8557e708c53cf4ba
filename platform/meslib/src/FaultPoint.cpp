#include "FaultPoint.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <set>

namespace meslib::faults {

namespace {

enum class Mode { None, Before, Uncommitted, After };

// One fault: where it lands, and what it does there.
struct Point {
  Mode mode = Mode::None;
  std::string prefix;
  void (*land)() = nullptr;
  bool once = false;                     // lands only the first time
  std::set<std::string> awaitingCommit;  // connections whose transaction ran the statement (After)
  bool landed = false;

  bool matches(const std::string& statement) const { return statement.rfind(prefix, 0) == 0; }
  void reach() {
    if (once && landed) return;
    landed = true;
    land();
  }
};

Point parse(const char* variable, void (*land)(), bool once) {
  Point p;
  p.land = land;
  p.once = once;
  const char* value = std::getenv(variable);
  if (!value) return p;
  const std::string text(value);
  const auto colon = text.find(':');
  if (colon == std::string::npos || colon + 1 == text.size()) return p;
  const std::string mode = text.substr(0, colon);
  p.prefix = text.substr(colon + 1);
  if (mode == "before") p.mode = Mode::Before;
  if (mode == "uncommitted") p.mode = Mode::Uncommitted;
  if (mode == "after") p.mode = Mode::After;
  return p;
}

[[noreturn]] void killHere() {
  ::kill(::getpid(), SIGKILL);
  std::_Exit(137);  // not reached
}

void holdHere() {
  const char* dir = std::getenv("MES_FAULT_HOLD_DIR");
  if (!dir) return;
  const std::string folder(dir);
  const int arrived = ::open((folder + "/arrived").c_str(), O_WRONLY | O_CLOEXEC);
  if (arrived < 0) return;
  const char byte = 1;
  const bool told = ::write(arrived, &byte, 1) == 1;
  ::close(arrived);
  if (!told) return;
  const int release = ::open((folder + "/release").c_str(), O_RDONLY | O_CLOEXEC);
  if (release >= 0) ::close(release);
}

std::mutex lock;
std::set<Point*>& points() {
  static Point kill = parse(
      "MES_FAULT_KILL", [] { killHere(); }, false);
  static Point hold = parse("MES_FAULT_HOLD", holdHere, true);
  static std::set<Point*> set = [] {
    std::set<Point*> s;
    if (kill.mode != Mode::None) s.insert(&kill);
    if (hold.mode != Mode::None) s.insert(&hold);
    return s;
  }();
  return set;
}

}  // namespace

void beforeStatement(const std::string& statement) {
  if (points().empty()) return;
  const std::lock_guard guard(lock);
  for (Point* p : points())
    if (p->mode == Mode::Before && p->matches(statement)) p->reach();
}

void afterStatement(const std::string& connection, const std::string& statement, bool inTransaction) {
  if (points().empty()) return;
  const std::lock_guard guard(lock);
  for (Point* p : points()) {
    if (statement == "COMMIT" && p->awaitingCommit.erase(connection)) {
      p->reach();
      continue;
    }
    if (!p->matches(statement)) continue;
    if (p->mode == Mode::Uncommitted || (p->mode == Mode::After && !inTransaction)) p->reach();
    if (p->mode == Mode::After && inTransaction) p->awaitingCommit.insert(connection);
  }
}

void transactionRolledBack(const std::string& connection) {
  if (points().empty()) return;
  const std::lock_guard guard(lock);
  for (Point* p : points()) p->awaitingCommit.erase(connection);
}

}  // namespace meslib::faults
