// Rows read from the embedded engine: every kind of value a column can hold comes back as the
// same ado value on every row of a result, and a step that fails part way raises instead of
// handing back part of the rows.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "ConnectedDatabase.h"

namespace ado {

// A failed comparison shows the value's kind and its text byte by byte.
void PrintTo(const Variant& value, std::ostream* out) {
  static const char* const kinds[] = {"Empty", "Null", "Boolean", "Integer", "Double", "Text"};
  *out << kinds[static_cast<int>(value.kind())];
  if (value.kind() != Variant::Kind::Text) {
    if (!value.isEmpty() && !value.isNull()) *out << " " << value.toText();
    return;
  }
  *out << " \"";
  for (const unsigned char c : value.toText()) {
    if (c >= 0x20 && c < 0x7F)
      *out << c;
    else
      *out << "\\x"
           << "0123456789ABCDEF"[c >> 4] << "0123456789ABCDEF"[c & 15];
  }
  *out << "\"";
}

}  // namespace ado

namespace {

using ado::Variant;
using test_support::ConnectedDatabase;
using test_support::failureOf;
using test_support::logOf;
using namespace std::string_literals;

class EmbeddedRowReading : public ConnectedDatabase {
 protected:
  void SetUp() override {
    if (test_support::SiteDatabaseFile::onPostgresql()) GTEST_SKIP() << "values of the embedded engine";
    ConnectedDatabase::SetUp();
  }
};

struct StoredValue {
  const char* expression;  // an SQL expression of the embedded engine
  Variant read;            // what the recordset holds for it
};

TEST_F(EmbeddedRowReading, EveryKindOfValueReadsTheSameOnEveryRow) {
  const std::vector<StoredValue> values = {
      {"42", Variant(std::int64_t{42})},
      {"-9223372036854775807 - 1", Variant(std::int64_t{INT64_MIN})},
      {"2.5", Variant(2.5)},
      {"-1e308", Variant(-1e308)},
      {"NULL", Variant::null()},
      {"''", Variant("")},
      {"'R000001'", Variant("R000001")},
      {"'原因说明 1 – ü'", Variant("原因说明 1 – ü")},
      {"'😀 beyond the first plane'", Variant("😀 beyond the first plane")},
      {"X'00FF41'", Variant("\0\xFF"
                            "A"s)},
      {"X''", Variant("")},
      // Text whose bytes are not well-formed UTF-8 reads as the engine's UTF-16 form of it gives.
      {"CAST(X'410042' AS TEXT)", Variant("A\0B"s)},
      {"CAST(X'41C3' AS TEXT)", Variant("A\xEF\xBF\xBD")},
      {"CAST(X'41FF42' AS TEXT)", Variant("A\xEF\xBF\xBD"
                                          "B")},
      {"CAST(X'C080' AS TEXT)", Variant("\xEF\xBF\xBD")},
      {"CAST(X'EDA080' AS TEXT)", Variant("\xEF\xBF\xBD")},
      {"CAST(X'F4908080' AS TEXT)", Variant("\xF0\x90\x80\x80")},
      {"CAST(X'80' AS TEXT)", Variant("\xC2\x80")},
  };
  // One row per value, its position beside it, and the value again in a last column.
  std::string statement;
  for (std::size_t i = 0; i < values.size(); ++i) {
    statement += (i ? " UNION ALL SELECT " : "SELECT ") + std::to_string(i) + (i ? ", " : " AS AT, ") +
                 values[i].expression + (i ? ", " : " AS V, ") + values[i].expression +
                 (i ? "" : " AS AGAIN");
  }
  auto rs = db->OpenRecordset(statement);
  for (std::size_t i = 0; i < values.size(); ++i, rs->MoveNext()) {
    ASSERT_FALSE(rs->Eof()) << "row " << i;
    SCOPED_TRACE(values[i].expression);
    EXPECT_EQ(rs->Field("AT"), Variant(static_cast<std::int64_t>(i)));
    EXPECT_EQ(rs->Field("V"), values[i].read);
    EXPECT_EQ(rs->Field("AGAIN"), values[i].read);
  }
  EXPECT_TRUE(rs->Eof());
}

TEST_F(EmbeddedRowReading, ColumnNamesAndEmptyResultsReadAsBefore) {
  auto rs = db->OpenRecordset("SELECT 1 AS \"Quoted\", 2 AS plain, 3 WHERE 0");
  EXPECT_TRUE(rs->Eof());
  ASSERT_EQ(rs->FieldCount(), 3);
  EXPECT_EQ(rs->FieldName(0), "Quoted");
  EXPECT_EQ(rs->FieldName(1), "plain");
  EXPECT_EQ(rs->FieldName(2), "3");
}

// The engine evaluates each row as it steps to it: the fourth row's overflow fails the read after
// three good rows.
TEST_F(EmbeddedRowReading, AStepThatFailsPartWayRaisesAndTheConnectionReadsOn) {
  const std::string statement =
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 6) "
      "SELECT i, abs(CASE WHEN i < 4 THEN i ELSE -9223372036854775807 - 1 END) AS A FROM n";
  const std::string logBefore = logOf(file);
  const auto failure = failureOf([&] { db->OpenRecordset(statement); });
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->number(), 1);
  EXPECT_EQ(failure->description(), "integer overflow");
  const std::string added = logOf(file).substr(logBefore.size());
  EXPECT_NE(added.find("OpenRecordset failed (1): integer overflow; statement: " + statement),
            std::string::npos)
      << added;

  // Run again, the statement fails the same way; the connection reads on.
  const auto again = failureOf([&] { db->OpenRecordset(statement); });
  ASSERT_TRUE(again);
  EXPECT_EQ(again->description(), "integer overflow");
  auto rs = db->OpenRecordset(
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3) SELECT i FROM n");
  std::vector<std::int64_t> read;
  for (; !rs->Eof(); rs->MoveNext()) read.push_back(rs->Field(0).toInteger());
  EXPECT_EQ(read, (std::vector<std::int64_t>{1, 2, 3}));
}

}  // namespace
