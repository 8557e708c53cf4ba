#include <gtest/gtest.h>

#include <QFileInfo>
#include <QString>

#include <sqlite3.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <string>

#include "ConnectedDatabase.h"
#include "ThrowawayPooler.h"
#include "ThrowawayServer.h"

namespace {

using test_support::SiteDatabaseFile;

struct RefusedCase {
  const char* name;
  std::string setting;   // MES_DATABASE; "" leaves it unset
  const char* expected;  // part of the message
};

std::string countLines(const std::string& text, const std::string& marker) {
  std::size_t n = 0;
  for (std::size_t at = text.find(marker); at != std::string::npos; at = text.find(marker, at + 1)) ++n;
  return std::to_string(n);
}

TEST(MesDatabaseConnect, RefusesWithAnOperatorMessageAndALogLine) {
  SiteDatabaseFile file;
  file.use();
  const std::string dir = file.folder();
  std::ofstream(dir + "/notes.txt") << "Shift handover: etcher ETCH-01 back in production at 06:00.\n";
  std::ofstream(dir + "/empty.db");

  const RefusedCase cases[] = {
      {"unset", "", "MES_DATABASE is not set"},
      {"unknown engine with credentials", "oracle:mesuser/Tiger2026@mesprd:1521", "does not support"},
      {"no colon", "mesuser/Tiger2026@mesprd", "does not support"},
      {"password with an unencoded slash", "postgresql://mesuser:Tiger/2026@mesprd:1521/db",
       "must be percent-encoded"},
      {"password with an unencoded question mark", "postgres://mesuser:Tiger2026?@mesprd/db",
       "must be percent-encoded"},
      {"no file after the prefix", "sqlite:", "names no database file"},
      {"missing file", "sqlite:" + dir + "/missing.db", "missing.db does not exist"},
      {"a folder", "sqlite:" + dir, "is not a file"},
      {"not a database", "sqlite:" + dir + "/notes.txt", "notes.txt is not a site database"},
      {"an empty file", "sqlite:" + dir + "/empty.db", "empty.db is not a site database"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.setting.empty())
      ::unsetenv("MES_DATABASE");
    else
      ::setenv("MES_DATABASE", c.setting.c_str(), 1);
    const std::string logBefore = test_support::logOf(file);

    auto db = meslib::createMesDatabase();
    db->SetLogFileName(file.logPath());
    std::string message = "left over";
    EXPECT_FALSE(db->Connect(message, true));
    EXPECT_NE(message.find(c.expected), std::string::npos) << message;
    EXPECT_EQ(message.find('\n'), std::string::npos) << message;
    for (const char* secret : {"mesuser", "Tiger", "2026", "mesprd", "1521"}) {
      EXPECT_EQ(message.find(secret), std::string::npos) << message;
    }

    const std::string added = test_support::logOf(file).substr(logBefore.size());
    EXPECT_EQ(countLines(added, "\n"), "1") << added;
    EXPECT_TRUE(std::regex_search(
        added, std::regex(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} \[3\] MesDatabase: Connect failed: )")))
        << added;
    for (const char* secret : {"mesuser", "Tiger", "2026", "mesprd"}) {
      EXPECT_EQ(added.substr(24).find(secret), std::string::npos) << added;
    }
    // A refused object stays unusable, with a failure rather than a crash.
    const auto failure = test_support::failureOf([&] { db->ExecuteSql("DELETE FROM dual", {}, 0); });
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->number(), 3704);
  }
  EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(dir + "/missing.db")))
      << "a missing file was created";
}

TEST(MesDatabaseConnect, OpensWithWalJournalBusyTimeoutAndForeignKeys) {
  SiteDatabaseFile file;
  auto db = test_support::connectTo(file);
  if (SiteDatabaseFile::onPostgresql()) {
    // The server's counterparts: a bounded wait for another connection's locks, READ COMMITTED.
    EXPECT_EQ(db->OpenRecordset("SHOW lock_timeout")->Field(0).toText(), "10s");
    EXPECT_EQ(db->OpenRecordset("SHOW statement_timeout")->Field(0).toText(), "30s");
    EXPECT_EQ(db->OpenRecordset("SHOW default_transaction_isolation")->Field(0).toText(), "read committed");
    EXPECT_EQ(test_support::logOf(file), "");
    return;
  }
  EXPECT_EQ(db->OpenRecordset("PRAGMA journal_mode")->Field(0).toText(), "wal");
  EXPECT_EQ(db->OpenRecordset("PRAGMA busy_timeout")->Field(0).toInteger(), 5000);
  EXPECT_EQ(db->OpenRecordset("PRAGMA foreign_keys")->Field(0).toInteger(), 1);
  EXPECT_EQ(test_support::logOf(file), "");
}

TEST(MesDatabaseConnect, CallsBeforeConnectRaiseAndAreLogged) {
  SiteDatabaseFile file;
  auto db = meslib::createMesDatabase();
  db->SetLogFileName(file.logPath());
  std::string time;
  for (const auto& call : std::initializer_list<std::function<void()>>{
           [&] { db->OpenRecordset("SELECT 1 FROM dual"); },
           [&] { db->SelectRecords("dual", "DUMMY", "", {}, ""); },
           [&] {
             db->UpdateRecords("dual", {{"DUMMY", "Y"}}, "", {}, 1);
           },
           [&] { db->BeginTrans(); },
           [&] { db->GetServerTime(time); },
       }) {
    const auto failure = test_support::failureOf(call);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->number(), 3704);
  }
  // GetServerTime, which the exception alarm calls, raises without a line.
  EXPECT_EQ(countLines(test_support::logOf(file), "not connected"), "4");
  EXPECT_NO_THROW(db->RollbackTrans());
}

// On a server, objects with one setting share the connections that are idle; a transaction keeps
// its own.
TEST(MesDatabaseConnect, EachObjectsTransactionIsItsOwn) {
  SiteDatabaseFile file;
  auto first = test_support::connectTo(file);
  {
    auto second = test_support::connectTo(file);
    second->BeginTrans();
    second->ExecuteSql("INSERT INTO MES_TXN_REASON (GROUPHISTKEY) VALUES (?)", {"K-2"}, 0);
    // Not committed: the first connection does not see it.
    EXPECT_TRUE(first->OpenRecordset("SELECT 1 FROM MES_TXN_REASON WHERE GROUPHISTKEY = 'K-2'")->Eof());
  }  // destroyed with its transaction open: rolled back, its connection removed
  EXPECT_TRUE(first->OpenRecordset("SELECT 1 FROM MES_TXN_REASON WHERE GROUPHISTKEY = 'K-2'")->Eof());
  first->ExecuteSql("INSERT INTO MES_TXN_REASON (GROUPHISTKEY) VALUES (?)", {"K-1"}, 0);
  EXPECT_FALSE(first->OpenRecordset("SELECT 1 FROM MES_TXN_REASON WHERE GROUPHISTKEY = 'K-1'")->Eof());
}

// On the embedded engine too, objects on one thread with one file take turns on one connection
// (what a connection holds of its own, a temporary table, is seen by both), and one whose statement
// or transaction overlaps the other's gets a connection of its own.
TEST(MesDatabaseConnect, ObjectsOnOneFileShareAConnectionUnlessTheyOverlap) {
  if (SiteDatabaseFile::onPostgresql()) GTEST_SKIP() << "the embedded engine's connections";
  SiteDatabaseFile file;
  auto first = test_support::connectTo(file);
  auto second = test_support::connectTo(file);
  first->ExecuteSql("CREATE TEMP TABLE SHARED_PROBE (X INTEGER)", {}, 0);
  EXPECT_TRUE(second->OpenRecordset("SELECT X FROM SHARED_PROBE")->Eof());

  // A read hands its rows over while the other object writes and reads on a connection of its own.
  first->ExecuteSql("INSERT INTO MES_TXN_REASON (GROUPHISTKEY) VALUES ('R-1'), ('R-2')", {}, 0);
  int rows = 0;
  first->ReadRows("SELECT GROUPHISTKEY FROM MES_TXN_REASON ORDER BY GROUPHISTKEY", {},
                  [&](const ado::Recordset::Row&) {
                    ++rows;
                    second->ExecuteSql("INSERT INTO MES_TXN_REASON (GROUPHISTKEY) VALUES (?)",
                                       {"during-" + std::to_string(rows)}, 0);
                    EXPECT_FALSE(second
                                     ->OpenRecordset("SELECT 1 FROM MES_TXN_REASON WHERE GROUPHISTKEY = ?",
                                                     {"during-" + std::to_string(rows)})
                                     ->Eof());
                  });
  EXPECT_EQ(rows, 2);

  // A transaction begun by a statement of the object's own stays with it: the other object neither
  // runs inside it nor sees what it has not committed.
  first->ExecuteSql("BEGIN", {}, 0);
  first->ExecuteSql("INSERT INTO MES_TXN_REASON (GROUPHISTKEY) VALUES ('uncommitted')", {}, 0);
  EXPECT_TRUE(
      second->OpenRecordset("SELECT 1 FROM MES_TXN_REASON WHERE GROUPHISTKEY = 'uncommitted'")->Eof());
  first->ExecuteSql("ROLLBACK", {}, 0);
  EXPECT_TRUE(first->OpenRecordset("SELECT 1 FROM MES_TXN_REASON WHERE GROUPHISTKEY = 'uncommitted'")->Eof());
  EXPECT_EQ(first->OpenRecordset("SELECT count(*) FROM MES_TXN_REASON")->Field(0).toInteger(), 4);
  EXPECT_EQ(test_support::logOf(file), "");
}

TEST(MesDatabaseConnect, ConnectingAgainReplacesTheConnection) {
  SiteDatabaseFile one;
  SiteDatabaseFile other;
  auto db = test_support::connectTo(one);
  db->ExecuteSql("INSERT INTO MES_TXN_REASON (GROUPHISTKEY) VALUES ('in-one')", {}, 0);
  other.use();
  std::string message;
  ASSERT_TRUE(db->Connect(message, true)) << message;
  EXPECT_TRUE(db->OpenRecordset("SELECT 1 FROM MES_TXN_REASON WHERE GROUPHISTKEY = 'in-one'")->Eof());
}

}  // namespace

namespace {

std::int64_t backendOf(host::MesDatabase& db) {
  return db.OpenRecordset("SELECT pg_backend_pid()")->Field(0).toInteger();
}

// The server ends a connection (an administrator, a restart): outside a transaction the next
// statement runs on a new connection, saying so in the log; inside one the transaction's
// statements fail until its rollback, and only the server time is read meanwhile, for the alarm.
TEST(MesDatabaseServerConnection, ALostConnectionIsOpenedAgainOutsideATransactionOnly) {
  if (!SiteDatabaseFile::onPostgresql()) GTEST_SKIP() << "a server's connection";
  SiteDatabaseFile file;
  auto db = test_support::connectTo(file);
  // Another setting: the administrator's connections are never the object's.
  ::setenv("MES_DATABASE", (file.setting() + "&application_name=admin").c_str(), 1);
  auto admin = meslib::createMesDatabase();
  std::string message;
  ASSERT_TRUE(admin->Connect(message, false)) << message;
  auto terminate = [&](std::int64_t backend) {
    admin->OpenRecordset("SELECT pg_terminate_backend(?)", {ado::Variant(backend)});
    // The backend is gone once the server no longer lists it.
    for (int polls = 0; polls < 100000; ++polls)
      if (admin->OpenRecordset("SELECT count(*) FROM pg_stat_activity WHERE pid = ?", {ado::Variant(backend)})
              ->Field(0)
              .toInteger() == 0)
        return;
  };

  const std::int64_t first = backendOf(*db);
  terminate(first);
  EXPECT_NE(backendOf(*db), first);
  std::string log = test_support::logOf(file);
  EXPECT_NE(log.find("was lost"), std::string::npos) << log;
  EXPECT_NE(log.find("connected again"), std::string::npos) << log;

  db->BeginTrans();
  db->ExecuteSql("INSERT INTO MES_TXN_REASON (GROUPHISTKEY) VALUES ('lost with its transaction')", {}, 0);
  terminate(backendOf(*db));
  auto failure = test_support::failureOf(
      [&] { db->ExecuteSql("INSERT INTO MES_TXN_REASON (GROUPHISTKEY) VALUES ('never written')", {}, 0); });
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->number(), 373254);  // 08006 in base 36
  EXPECT_NE(
      failure->description().find("the connection to the site database " + file.setting() + " was lost"),
      std::string::npos)
      << failure->description();
  std::string time;
  EXPECT_FALSE(db->GetServerTime(time).empty());
  EXPECT_TRUE(test_support::failureOf([&] { db->CommitTrans(); }));
  db->RollbackTrans();
  EXPECT_EQ(db->OpenRecordset("SELECT count(*) FROM MES_TXN_REASON")->Field(0).toInteger(), 0);
}

// What the server says beside a statement's result goes to the log, as the library's own lines.
TEST(MesDatabaseServerConnection, ServerNoticesGoToTheLog) {
  if (!SiteDatabaseFile::onPostgresql()) GTEST_SKIP() << "a server's notices";
  SiteDatabaseFile file;
  auto db = test_support::connectTo(file);
  db->ExecuteSql("DO $$ BEGIN RAISE NOTICE 'lot LOT-A001 looked at'; END $$", {}, 0);
  const std::string log = test_support::logOf(file);
  EXPECT_NE(log.find("[3] MesDatabase: server notice: NOTICE: lot LOT-A001 looked at"), std::string::npos)
      << log;
}

// The bounded waits hold for every statement: on a connection of the server's own (where they come
// with the session's start, the URI's options kept), after a setting of the caller's own changed
// them for the session, and inside transactions.
TEST(MesDatabaseServerConnection, EveryStatementWaitsBoundedAlsoAfterASessionSettingOfTheCallers) {
  if (!SiteDatabaseFile::onPostgresql()) GTEST_SKIP() << "a server's settings";
  SiteDatabaseFile file;
  auto timeouts = [](host::MesDatabase& db) {
    return db
        .OpenRecordset(
            "SELECT current_setting('lock_timeout') || ' ' || current_setting('statement_timeout')")
        ->Field(0)
        .toText();
  };
  auto db = test_support::connectTo(file);
  EXPECT_EQ(timeouts(*db), "10s 30s");
  for (const char* change : {"SET lock_timeout = 0", "SET statement_timeout = 0", "RESET ALL"}) {
    SCOPED_TRACE(change);
    db->ExecuteSql(change, {}, 0);
    EXPECT_EQ(timeouts(*db), "10s 30s");
    EXPECT_EQ(timeouts(*db), "10s 30s");
    db->BeginTrans();
    EXPECT_EQ(timeouts(*db), "10s 30s");
    db->CommitTrans();
  }

  ::setenv("MES_DATABASE", (file.setting() + "&options=-c%20lock_timeout%3D1s").c_str(), 1);
  auto given = meslib::createMesDatabase();
  given->SetLogFileName(file.logPath());
  std::string message;
  ASSERT_TRUE(given->Connect(message, false)) << message;
  EXPECT_EQ(timeouts(*given), "1s 30s");
  given->BeginTrans();
  EXPECT_EQ(timeouts(*given), "1s 30s");
  given->RollbackTrans();
  EXPECT_EQ(test_support::logOf(file), "");
}

// Through a pooler, which takes no startup options, the bounded waits go with each transaction.
TEST(MesDatabaseServerConnection, ThroughAPoolerEveryStatementWaitsBounded) {
  if (!SiteDatabaseFile::onPostgresql()) GTEST_SKIP() << "a server's pooler";
  test_support::ThrowawayServer server;
  server.runScript("postgres", "CREATE DATABASE site;\n");
  test_support::ThrowawayPooler pooler(server, 2);
  ::setenv("MES_DATABASE", pooler.uri("site").c_str(), 1);
  auto db = meslib::createMesDatabase();
  std::string message;
  ASSERT_TRUE(db->Connect(message, false)) << message;
  const char* query = "SELECT current_setting('lock_timeout') || ' ' || current_setting('statement_timeout')";
  EXPECT_EQ(db->OpenRecordset(query)->Field(0).toText(), "10s 30s");
  db->BeginTrans();
  EXPECT_EQ(db->OpenRecordset(query)->Field(0).toText(), "10s 30s");
  db->CommitTrans();
  EXPECT_EQ(db->OpenRecordset(query)->Field(0).toText(), "10s 30s");
}

// A pooler that gives up on a statement says why, and that reason is the failure's.
TEST(MesDatabaseServerConnection, APoolersReasonIsTheFailuresReason) {
  if (!SiteDatabaseFile::onPostgresql()) GTEST_SKIP() << "a server's pooler";
  test_support::ThrowawayServer server;
  server.runScript("postgres", "CREATE DATABASE site;\n");
  test_support::ThrowawayPooler pooler(server, 1, 1);
  ::setenv("MES_DATABASE", pooler.uri("site").c_str(), 1);
  auto holder = meslib::createMesDatabase();
  auto waiting = meslib::createMesDatabase();
  std::string message;
  ASSERT_TRUE(holder->Connect(message, false)) << message;
  ASSERT_TRUE(waiting->Connect(message, false)) << message;
  holder->BeginTrans();  // holds the pool's one server connection
  const auto failure = test_support::failureOf([&] { waiting->OpenRecordset("SELECT 1"); });
  holder->RollbackTrans();
  ASSERT_TRUE(failure);
  EXPECT_NE(failure->description().find("query_wait_timeout"), std::string::npos) << failure->description();
}

}  // namespace

namespace {

// Another process holds the file's lock and does not let go: the message names the engine's
// reason, after the busy timeout.
TEST(MesDatabaseConnect, AFileLockedByAnotherProcessSaysSo) {
  if (SiteDatabaseFile::onPostgresql()) GTEST_SKIP() << "the embedded engine's file lock";
  SiteDatabaseFile file;
  sqlite3* holder = nullptr;
  ASSERT_EQ(sqlite3_open(file.path().c_str(), &holder), SQLITE_OK);
  ASSERT_EQ(
      sqlite3_exec(holder, "PRAGMA locking_mode = EXCLUSIVE; BEGIN EXCLUSIVE;", nullptr, nullptr, nullptr),
      SQLITE_OK);
  file.use();
  auto db = meslib::createMesDatabase();
  db->SetLogFileName(file.logPath());
  std::string message;
  EXPECT_FALSE(db->Connect(message, true));
  sqlite3_close(holder);
  EXPECT_NE(message.find("cannot be read: database is locked"), std::string::npos) << message;
}

}  // namespace
