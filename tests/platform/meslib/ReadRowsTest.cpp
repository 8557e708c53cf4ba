// Rows read forward only (MesDatabase::ReadRows) on the test run's engine: the rows OpenRecordset
// would hold, handed over one at a time in the engine's order; a reader's failure ends the query
// and leaves the connection as usable as before; an engine failure part way raises after the
// rows read before it.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "ConnectedDatabase.h"

namespace {

using test_support::ConnectedDatabase;
using test_support::failureOf;

class ReadRows : public ConnectedDatabase {
 protected:
  void SetUp() override {
    ConnectedDatabase::SetUp();
    for (int i = 1; i <= 500; ++i)
      db->ExecuteSql(
          "INSERT INTO MES_TXN_REASON (GROUPHISTKEY, REASONCODE, COMMENTS) VALUES (?, ?, ?)",
          {"K" + std::to_string(i), i % 3 ? ado::Variant("R" + std::to_string(i)) : ado::Variant::null(),
           std::string(i % 50, 'x') + "原因"},
          0);
  }

  std::vector<ado::Recordset::Row> readRows(const std::string& statement, const host::Values& values) {
    std::vector<ado::Recordset::Row> rows;
    db->ReadRows(statement, values, [&](const ado::Recordset::Row& row) { rows.push_back(row); });
    return rows;
  }

  static std::vector<ado::Recordset::Row> rowsOf(ado::Recordset& rs) {
    std::vector<ado::Recordset::Row> rows;
    for (; !rs.Eof(); rs.MoveNext()) {
      ado::Recordset::Row row;
      for (int i = 0; i < rs.FieldCount(); ++i) row.push_back(rs.Field(i));
      rows.push_back(std::move(row));
    }
    return rows;
  }

  static constexpr const char* Statement =
      "SELECT TXN_REASON_ID, GROUPHISTKEY, REASONCODE, COMMENTS, TXN_REASON_ID * 1.5 AS HALF FROM "
      "MES_TXN_REASON "
      "WHERE TXN_REASON_ID > ? ORDER BY TXN_REASON_ID DESC";
};

TEST_F(ReadRows, HandsOverTheRowsOpenRecordsetHolds) {
  const auto expected = rowsOf(*db->OpenRecordset(Statement, {ado::Variant(10)}));
  ASSERT_EQ(expected.size(), 490u);
  EXPECT_EQ(readRows(Statement, {ado::Variant(10)}), expected);
  EXPECT_TRUE(readRows(Statement, {ado::Variant(1000)}).empty());
  // Not a query: nothing is handed over, the statement runs.
  EXPECT_TRUE(readRows("DELETE FROM MES_TXN_REASON WHERE TXN_REASON_ID > ?", {ado::Variant(250)}).empty());
  EXPECT_EQ(db->OpenRecordset("SELECT COUNT(*) FROM MES_TXN_REASON")->Field(0).toInteger(), 250);
}

TEST_F(ReadRows, AReadersFailureEndsTheQueryAndTheConnectionGoesOn) {
  int handed = 0;
  const auto failure = failureOf([&] {
    db->ReadRows(Statement, {ado::Variant(0)}, [&](const ado::Recordset::Row&) {
      if (++handed == 3) com::raise(5, "enough");
    });
  });
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->description(), "enough");
  EXPECT_EQ(handed, 3);
  // The same statement reads whole again, other statements run, and the connection can write.
  EXPECT_EQ(readRows(Statement, {ado::Variant(0)}).size(), 500u);
  db->BeginTrans();
  db->ExecuteSql("DELETE FROM MES_TXN_REASON WHERE TXN_REASON_ID <= 100", {}, 0);
  db->CommitTrans();
  EXPECT_EQ(db->OpenRecordset("SELECT COUNT(*) FROM MES_TXN_REASON")->Field(0).toInteger(), 400);
}

// The engine evaluates each row as it gets to it: the fourth row fails. The embedded engine has
// handed over the three before it; the server may send its error before the rows it buffered.
TEST_F(ReadRows, AnEngineFailurePartWayRaisesAfterTheRowsBeforeIt) {
  const std::string statement =
      file.onPostgresql()
          ? "SELECT i, 1 / (4 - i) AS A FROM generate_series(1, 6) AS i"
          : "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 6) "
            "SELECT i, abs(CASE WHEN i < 4 THEN i ELSE -9223372036854775807 - 1 END) AS A FROM n";
  std::vector<std::int64_t> handed;
  const auto failure = failureOf([&] {
    db->ReadRows(statement, {},
                 [&](const ado::Recordset::Row& row) { handed.push_back(row.at(0).toInteger()); });
  });
  ASSERT_TRUE(failure);
  const std::vector<std::int64_t> good = {1, 2, 3};
  ASSERT_LE(handed.size(), good.size());
  EXPECT_EQ(handed, (std::vector<std::int64_t>(good.begin(),
                                               good.begin() + static_cast<std::ptrdiff_t>(
                                                                  file.onPostgresql() ? handed.size() : 3))));
  EXPECT_EQ(readRows(Statement, {ado::Variant(490)}).size(), 10u);
}

// A read of many rows may take longer than the statement timeout (a report of a site after years,
// which the server may sort whole before its first row): the timeout does not cut it short, before
// the first row or between rows. Each row is large enough for the server to send it at once.
TEST_F(ReadRows, AServersLongReadIsNotCutShortByTheStatementTimeout) {
  if (!file.onPostgresql()) GTEST_SKIP() << "the embedded engine has no statement timeout";
  meslib::setStatementTimeout(std::chrono::milliseconds(600));
  const auto restore = [] { meslib::setStatementTimeout(meslib::kDefaultStatementTimeout); };
  auto slow = connectTo(file);
  std::vector<std::int64_t> handed;
  const auto failure = failureOf([&] {
    slow->ReadRows(
        "SELECT i, repeat('x', 20000) AS PAD, pg_sleep(CASE WHEN i = 1 THEN 1.5 ELSE 0.25 END) "
        "FROM generate_series(1, 5) AS i",
        {}, [&](const ado::Recordset::Row& row) { handed.push_back(row.at(0).toInteger()); });
  });
  // A statement of its own still has the timeout.
  const auto timedOut = failureOf([&] { slow->OpenRecordset("SELECT pg_sleep(1)"); });
  restore();
  EXPECT_FALSE(failure) << failure->description();
  EXPECT_EQ(handed, (std::vector<std::int64_t>{1, 2, 3, 4, 5}));
  ASSERT_TRUE(timedOut);
  EXPECT_NE(timedOut->description().find("57014"), std::string::npos) << timedOut->description();
}

}  // namespace
