/*
 * Ends the process with SIGKILL at a database statement selected through the environment. The
 * setting is parsed once and then steers the hooks that run before and after a statement. In the
 * after mode a match inside a transaction is only remembered by connection name, and the kill
 * waits for that connection's COMMIT; a rollback drops the memory. The remembered names are shared
 * by all threads and guarded by one mutex.
 */
#include "FaultPoint.h"

#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <set>

namespace meslib::faults {

namespace {

enum class Mode { None, Before, Uncommitted, After };

struct Setting {
  Mode mode = Mode::None;
  std::string prefix;
};

// Read once per process, so later changes to the environment have no effect. A missing colon, an
// empty prefix or an unknown mode word leaves the mode at None.
const Setting& setting() {
  static const Setting parsed = [] {
    Setting s;
    const char* value = std::getenv("MES_FAULT_KILL");
    if (!value) return s;
    const std::string text(value);
    const auto colon = text.find(':');
    if (colon == std::string::npos || colon + 1 == text.size()) return s;
    const std::string mode = text.substr(0, colon);
    s.prefix = text.substr(colon + 1);
    if (mode == "before") s.mode = Mode::Before;
    if (mode == "uncommitted") s.mode = Mode::Uncommitted;
    if (mode == "after") s.mode = Mode::After;
    return s;
  }();
  return parsed;
}

bool matches(const std::string& statement) {
  return statement.rfind(setting().prefix, 0) == 0;
}

[[noreturn]] void killHere() {
  ::kill(::getpid(), SIGKILL);
  std::_Exit(137);  // not reached
}

std::mutex lock;
std::set<std::string>& awaitingCommit() {
  static std::set<std::string> connections;
  return connections;
}

}  // namespace

void beforeStatement(const std::string& statement) {
  if (setting().mode == Mode::Before && matches(statement)) killHere();
}

void afterStatement(const std::string& connection, const std::string& statement, bool inTransaction) {
  const Setting& s = setting();
  if (s.mode == Mode::None) return;
  const std::lock_guard guard(lock);
  // Checked before the prefix, since COMMIT itself normally does not match it. The text must be
  // exactly "COMMIT".
  if (statement == "COMMIT" && awaitingCommit().count(connection)) killHere();
  if (!matches(statement)) return;
  if (s.mode == Mode::Uncommitted || (s.mode == Mode::After && !inTransaction)) killHere();
  if (s.mode == Mode::After) awaitingCommit().insert(connection);
}

void transactionRolledBack(const std::string& connection) {
  if (setting().mode == Mode::None) return;
  const std::lock_guard guard(lock);
  awaitingCommit().erase(connection);
}

}  // namespace meslib::faults
