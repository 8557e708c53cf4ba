// Two connections that deadlock on the server. The server ends one of the two statements (the one
// that checks for the deadlock first: the one that has waited the longest, given the deadlock
// timeouts below). Outside a transaction that statement is all there is to repeat, so it is run
// again and succeeds; inside one, the transaction's earlier work is gone with it, so the failure
// goes to the caller with the server's number.
#include <gtest/gtest.h>

#include <signal.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <future>
#include <optional>
#include <string>
#include <thread>

#include "ConnectedDatabase.h"
#include "meslib/MesLibrary.h"

namespace {

using test_support::failureOf;
using test_support::SiteDatabaseFile;

constexpr std::int32_t kDeadlockDetected = 6750865;  // SQLSTATE 40P01 in base 36

com::Ref<host::MesDatabase> connectWith(const std::string& setting, const std::string& log) {
  ::setenv("MES_DATABASE", setting.c_str(), 1);
  auto db = meslib::createMesDatabase();
  db->SetLogFileName(log);
  std::string message;
  if (!db->Connect(message, false)) throw std::runtime_error(message);
  return db;
}

struct Outcome {
  std::optional<com::Failure> failure;  // of the statement under test
  std::string other;                    // what went wrong on the other connection, if anything
};

std::int64_t backendOf(host::MesDatabase& db) {
  return db.OpenRecordset("SELECT pg_backend_pid()")->Field(0).toInteger();
}

// A survivor that is slow to run once the server has ended the statement under test: it is woken
// with the rows it waited for, but the statement under test, run again at once, takes them back
// first and the same deadlock forms again. A loaded machine does this now and then; a test has it
// every time by stopping the survivor's server process (a fault that cannot be had on demand
// otherwise). Each time both statements wait, the survivor is stopped; it goes on 10 ms after the
// server has ended the statement under test (or the statement has been run again): that delay is
// the fault, not a wait for anything.
class SlowSurvivor {
  static constexpr std::chrono::milliseconds kSurvivorDelay{10};

 public:
  SlowSurvivor(com::Ref<host::MesDatabase> watcher, std::int64_t survivor, std::int64_t victim)
      : m_watcher(std::move(watcher)), m_survivor(static_cast<pid_t>(survivor)), m_victim(victim) {
    m_thread = std::thread([this] { run(); });
  }
  ~SlowSurvivor() { finish(); }
  // Ends the watch and lets the survivor go on, if it is held.
  void finish() {
    if (!m_thread.joinable()) return;
    m_done = true;
    m_thread.join();
    ::kill(m_survivor, SIGCONT);
  }
  // Both are read after finish().
  int stops() const { return m_stops; }
  const std::string& failure() const { return m_failure; }

 private:
  void run() {
    try {
      while (!m_done) {
        if (waitingForLocks() < 2) continue;
        const std::string stoppedAt = victimState();
        if (::kill(m_survivor, SIGSTOP) != 0) throw std::runtime_error("the survivor cannot be stopped");
        ++m_stops;
        while (!m_done && victimState() == stoppedAt) {
        }
        std::this_thread::sleep_for(kSurvivorDelay);
        ::kill(m_survivor, SIGCONT);
      }
    } catch (const std::exception& e) {
      m_failure = e.what();
    }
  }
  std::int64_t waitingForLocks() {
    return m_watcher
        ->OpenRecordset(
            "SELECT count(*) FROM pg_stat_activity WHERE pid IN (?, ?) AND wait_event_type = 'Lock'",
            {ado::Variant(static_cast<std::int64_t>(m_survivor)), ado::Variant(m_victim)})
        ->Field(0)
        .toInteger();
  }
  // What the victim waits for and since when its statement runs: either changes when the server
  // ends the statement or the statement is run again.
  std::string victimState() {
    return m_watcher
        ->OpenRecordset(
            "SELECT coalesce(wait_event_type, '') || ' ' || query_start::text FROM pg_stat_activity "
            "WHERE pid = ?",
            {ado::Variant(m_victim)})
        ->Field(0)
        .toTextOrEmpty();
  }

  com::Ref<host::MesDatabase> m_watcher;
  pid_t m_survivor;
  std::int64_t m_victim;
  std::atomic<bool> m_done{false};
  std::atomic<int> m_stops{0};
  std::string m_failure;
  std::thread m_thread;
};

// The other connection locks row 2, waits until the statement under test waits for it (holding
// row 1), then asks for row 1 and commits. Its deadlock timeout is the longer one, so the server
// ends the statement under test.
Outcome deadlock(SiteDatabaseFile& file, bool inTransaction, bool slowSurvivor = false) {
  const std::string options = "&options=-c%20deadlock_timeout%3D";
  file.use();
  Outcome outcome;
  std::promise<std::int64_t> holdsRow2;
  // Connections are made by one thread at a time: MES_DATABASE is set for each.
  auto stopper = slowSurvivor ? connectWith(file.setting(), file.logPath()) : com::Ref<host::MesDatabase>();
  std::thread other([&] {
    try {
      auto db = connectWith(file.setting() + options + "30s", file.logPath());
      auto watcher = connectWith(file.setting(), file.logPath());
      db->BeginTrans();
      db->ExecuteSql("UPDATE PAIR SET V = V + 10 WHERE ID = 2", {}, 0);
      holdsRow2.set_value(backendOf(*db));
      // Waits on the server's own view of who waits for a lock in this database (other tests of the
      // run wait for locks in theirs), read outside the transaction: a transaction sees one picture
      // of the server's activity all along.
      for (int polls = 0;; ++polls) {
        if (polls == 100000) throw std::runtime_error("the statement under test never waited for row 2");
        if (watcher
                ->OpenRecordset(
                    "SELECT count(*) FROM pg_stat_activity WHERE datname = current_database() AND "
                    "wait_event_type = 'Lock'")
                ->Field(0)
                .toInteger() > 0)
          break;
        std::this_thread::yield();
      }
      db->ExecuteSql("UPDATE PAIR SET V = V + 10 WHERE ID = 1", {}, 0);
      db->CommitTrans();
    } catch (const std::exception& e) {
      outcome.other = e.what();
    }
  });
  const std::int64_t survivor = holdsRow2.get_future().get();
  auto db = connectWith(file.setting() + options + "2s", file.logPath());
  {
    std::optional<SlowSurvivor> slow;
    if (slowSurvivor) slow.emplace(stopper, survivor, backendOf(*db));
    if (inTransaction) db->BeginTrans();
    outcome.failure =
        failureOf([&] { db->ExecuteSql("UPDATE PAIR SET V = V + 1 WHERE ID IN (1, 2)", {}, 0); });
    if (inTransaction) db->RollbackTrans();
    if (slow) {
      slow->finish();
      EXPECT_EQ(slow->failure(), "");
      EXPECT_GE(slow->stops(), 1);  // the survivor was held up at least once
    }
  }
  other.join();
  return outcome;
}

class MesDatabaseConflict : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!SiteDatabaseFile::onPostgresql()) GTEST_SKIP() << "the embedded engine has one writer at a time";
    file.runScript(
        "CREATE TABLE PAIR (ID INTEGER PRIMARY KEY, V INTEGER NOT NULL);"
        "INSERT INTO PAIR VALUES (1, 0), (2, 0);");
  }
  std::string values() {
    auto db = connectWith(file.setting(), file.logPath());
    auto rs = db->OpenRecordset("SELECT V FROM PAIR ORDER BY ID");
    std::string text = std::to_string(rs->Field(0).toInteger());
    rs->MoveNext();
    return text + "," + std::to_string(rs->Field(0).toInteger());
  }
  SiteDatabaseFile file;
};

TEST_F(MesDatabaseConflict, AStatementOutsideATransactionIsRunAgainAfterADeadlock) {
  const Outcome outcome = deadlock(file, false);
  EXPECT_EQ(outcome.other, "");
  EXPECT_FALSE(outcome.failure) << outcome.failure->description();
  EXPECT_EQ(values(), "11,11");  // both connections' changes, each once
  const std::string log = test_support::logOf(file);
  EXPECT_NE(log.find("ExecuteSql: run again after a conflict with another connection"), std::string::npos)
      << log;
  EXPECT_NE(log.find("(SQLSTATE 40P01)"), std::string::npos) << log;
}

// Run again at once, the statement would take back the rows of a survivor that has not run yet, and
// lose to it again on each run.
TEST_F(MesDatabaseConflict, AStatementRunAgainLeavesTheSurvivorTimeToGoOnFirst) {
  const Outcome outcome = deadlock(file, false, true);
  EXPECT_EQ(outcome.other, "");
  EXPECT_FALSE(outcome.failure) << outcome.failure->description();
  EXPECT_EQ(values(), "11,11");
}

TEST_F(MesDatabaseConflict, InsideATransactionTheDeadlockIsTheCallersFailure) {
  const Outcome outcome = deadlock(file, true);
  EXPECT_EQ(outcome.other, "");
  ASSERT_TRUE(outcome.failure);
  EXPECT_EQ(outcome.failure->number(), kDeadlockDetected);
  EXPECT_NE(outcome.failure->description().find("deadlock detected"), std::string::npos);
  EXPECT_EQ(values(), "10,10");  // the other connection's change only
  EXPECT_EQ(test_support::logOf(file).find("run again"), std::string::npos);
}

}  // namespace
