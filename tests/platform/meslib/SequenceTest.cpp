#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "ConnectedDatabase.h"

namespace {

using test_support::ConnectedDatabase;
using test_support::failureOf;

class MesDatabaseSequence : public ConnectedDatabase {
 protected:
  // Reads the stored value without advancing it. The sequence must have a row, since the first
  // field is taken without a check for an empty result.
  std::int64_t lastValue(const std::string& name) {
    return db->SelectRecords("MES_SEQUENCE", "LAST_VALUE", "NAME = ?", {name}, "")->Field(0).toInteger();
  }
};

TEST_F(MesDatabaseSequence, NextValFromDualInAnySpellingAdvancesTheSequence) {
  const char* forms[] = {
      "Select MesGroupHisKey.NextVal from dual",
      "SELECT MESGROUPHISKEY.NEXTVAL FROM DUAL",
      "  select mesgrouphiskey . nextval\n\tfrom Dual ; ",
  };
  // The count starts from whatever the table holds, so the test depends on steps of one and not on
  // a fixed first value.
  std::int64_t expected = lastValue("MesGroupHisKey");
  for (const char* form : forms) {
    auto rs = db->OpenRecordset(form);
    ASSERT_EQ(rs->RecordCount(), 1) << form;
    ASSERT_EQ(rs->FieldCount(), 1);
    EXPECT_EQ(rs->FieldName(0), "NEXTVAL");
    EXPECT_EQ(rs->Field("NextVal").toInteger(), ++expected) << form;
    EXPECT_EQ(rs->Field(0).toText(), std::to_string(expected));
  }
  EXPECT_EQ(lastValue("MesGroupHisKey"), expected);
}

TEST_F(MesDatabaseSequence, AnySequenceStepsByItsIncrement) {
  // A row in MES_SEQUENCE is all it takes to define a sequence. From 1000 with a step of 10, the
  // first draw is 1010, so the stored value itself is never handed out.
  db->ExecuteSql("INSERT INTO MES_SEQUENCE (NAME, LAST_VALUE, INCREMENT) VALUES ('ScrapTicket', 1000, 10)",
                 {}, 0);
  EXPECT_EQ(db->OpenRecordset("Select ScrapTicket.NextVal from dual")->Field(0).toInteger(), 1010);
  EXPECT_EQ(db->OpenRecordset("Select ScrapTicket.NextVal from dual")->Field(0).toInteger(), 1020);
  EXPECT_EQ(lastValue("MesGroupHisKey"), 0);
}

TEST_F(MesDatabaseSequence, UnknownSequenceRaisesAFailureNamingIt) {
  const auto failure = failureOf([&] { db->OpenRecordset("Select NoSuchSeq.NextVal from dual"); });
  ASSERT_TRUE(failure);
  EXPECT_NE(failure->description().find("NoSuchSeq"), std::string::npos) << failure->description();
  EXPECT_NE(test_support::logOf(file).find("NoSuchSeq"), std::string::npos);
}

TEST_F(MesDatabaseSequence, TwoConnectionsNeverGetTheSameValue) {
  auto other = test_support::connectTo(file);
  std::set<std::int64_t> seen;
  for (int i = 0; i < 10; ++i) {
    auto& on = (i % 2) ? other : db;
    EXPECT_TRUE(
        seen.insert(on->OpenRecordset("Select MesGroupHisKey.NextVal from dual")->Field(0).toInteger())
            .second);
  }
  EXPECT_EQ(*seen.rbegin(), 10);
}

TEST_F(MesDatabaseSequence, ConcurrentThreadsEachWithItsOwnConnectionGetDistinctValues) {
  constexpr int kThreads = 4;
  constexpr int kEach = 40;
  // Both vectors get their full size before any thread starts, and each thread touches only its
  // own slot, so no lock is needed. They are read only after every join.
  std::vector<std::vector<std::int64_t>> values(kThreads);
  std::vector<std::string> errors(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      // An exception that leaves a thread's function ends the whole process, so it is turned into
      // text here and checked on the main thread.
      try {
        // The connection belongs to the thread that opens it.
        auto own = meslib::createMesDatabase();
        own->SetLogFileName(file.logPath());
        std::string message;
        if (!own->Connect(message, true)) throw std::runtime_error(message);
        for (int i = 0; i < kEach; ++i)
          values[t].push_back(
              own->OpenRecordset("Select MesGroupHisKey.NextVal from dual")->Field(0).toInteger());
      } catch (const std::exception& e) {
        errors[t] = e.what();
      }
    });
  }
  for (auto& thread : threads) thread.join();
  std::set<std::int64_t> all;
  for (int t = 0; t < kThreads; ++t) {
    EXPECT_EQ(errors[t], "") << "thread " << t;
    // Other threads draw in between, so one thread's values may have gaps but must still rise.
    EXPECT_TRUE(std::is_sorted(values[t].begin(), values[t].end()));
    all.insert(values[t].begin(), values[t].end());
  }
  // A repeated value would shrink the set below 4 * 40 = 160, and a stored value above 160 would
  // mean that a number was skipped.
  EXPECT_EQ(all.size(), static_cast<std::size_t>(kThreads * kEach));
  EXPECT_EQ(lastValue("MesGroupHisKey"), kThreads * kEach);
}

}  // namespace
