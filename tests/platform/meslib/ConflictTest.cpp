// Two connections that deadlock on the server. The server ends one of the two statements (the one
// that checks for the deadlock first: the one that has waited the longest, given the deadlock
// timeouts below). Outside a transaction that statement is all there is to repeat, so it is run
// again and succeeds; inside one, the transaction's earlier work is gone with it, so the failure
// goes to the caller with the server's number.
#include <gtest/gtest.h>

#include <cstdlib>
#include <future>
#include <string>
#include <thread>

#include "ConnectedDatabase.h"
#include "meslib/MesLibrary.h"

namespace {

using testing_support::failureOf;
using testing_support::SiteDatabaseFile;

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

// The other connection locks row 2, waits until the statement under test waits for it (holding
// row 1), then asks for row 1 and commits. Its deadlock timeout is the longer one, so the server
// ends the statement under test.
Outcome deadlock(SiteDatabaseFile& file, bool inTransaction) {
  const std::string options = "&options=-c%20deadlock_timeout%3D";
  file.use();
  Outcome outcome;
  std::promise<void> holdsRow2;
  std::thread other([&] {
    try {
      // Both connections are made before the statement under test connects: MES_DATABASE is set
      // by one thread at a time.
      auto db = connectWith(file.setting() + options + "30s", file.logPath());
      auto watcher = connectWith(file.setting(), file.logPath());
      db->BeginTrans();
      db->ExecuteSql("UPDATE PAIR SET V = V + 10 WHERE ID = 2", {}, 0);
      holdsRow2.set_value();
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
  holdsRow2.get_future().wait();
  auto db = connectWith(file.setting() + options + "2s", file.logPath());
  if (inTransaction) db->BeginTrans();
  outcome.failure = failureOf([&] { db->ExecuteSql("UPDATE PAIR SET V = V + 1 WHERE ID IN (1, 2)", {}, 0); });
  if (inTransaction) db->RollbackTrans();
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
  const std::string log = testing_support::logOf(file);
  EXPECT_NE(log.find("ExecuteSql: run again after a conflict with another connection"), std::string::npos)
      << log;
  EXPECT_NE(log.find("(SQLSTATE 40P01)"), std::string::npos) << log;
}

TEST_F(MesDatabaseConflict, InsideATransactionTheDeadlockIsTheCallersFailure) {
  const Outcome outcome = deadlock(file, true);
  EXPECT_EQ(outcome.other, "");
  ASSERT_TRUE(outcome.failure);
  EXPECT_EQ(outcome.failure->number(), kDeadlockDetected);
  EXPECT_NE(outcome.failure->description().find("deadlock detected"), std::string::npos);
  EXPECT_EQ(values(), "10,10");  // the other connection's change only
  EXPECT_EQ(testing_support::logOf(file).find("run again"), std::string::npos);
}

}  // namespace
