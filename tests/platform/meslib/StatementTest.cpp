#include <gtest/gtest.h>

#include <QDateTime>
#include <QString>

#include <regex>
#include <string>
#include <vector>

#include "ConnectedDatabase.h"
#include "com/Strings.h"

namespace {

using ado::Variant;
using test_support::ConnectedDatabase;
using test_support::failureOf;
using test_support::logOf;

class MesDatabaseStatements : public ConnectedDatabase {
 protected:
  std::int32_t scrapTables() {
    const char* query = test_support::SiteDatabaseFile::onPostgresql()
                            ? "SELECT count(*) FROM information_schema.tables WHERE table_name = 'mes_scrap'"
                            : "SELECT count(*) FROM sqlite_master WHERE name = 'MES_SCRAP'";
    return static_cast<std::int32_t>(db->OpenRecordset(query)->Field(0).toInteger());
  }
};

TEST_F(MesDatabaseStatements, BoundTextIsStoredAndReadBackUnchanged) {
  std::string chinese255;
  for (int i = 0; i < 255; ++i) chinese255 += "废";
  // Each text would come back changed, or break the statement, if it were written into the SQL or
  // trimmed on the way. The second one closes a literal and drops a table, and the empty one must
  // not turn into NULL.
  const std::string texts[] = {
      "it's the operator's note", "'); DROP TABLE MES_SCRAP; --", "\" OR 1=1 --", "误判报废，复判合格", "",
      "trailing blanks   ",       "line one\r\nline two",         chinese255,
  };
  int n = 0;
  for (const std::string& text : texts) {
    // Every text gets a row of its own, KEY-1 to KEY-8, so the read below cannot pick up the text
    // of an earlier round.
    const std::string key = "KEY-" + std::to_string(++n);
    db->ExecuteSql("INSERT INTO MES_TXN_REASON (GROUPHISTKEY, REASONCODE, COMMENTS) VALUES (?, ?, ?)",
                   {key, "CS01", text}, 0);
    auto rs = db->SelectRecords("MES_TXN_REASON", "COMMENTS", "GROUPHISTKEY = ?", {key}, "");
    ASSERT_FALSE(rs->Eof()) << text;
    // The column was selected as COMMENTS and is read as comments: field names are looked up
    // without regard to case.
    EXPECT_EQ(rs->Field("comments"), Variant(text));
    EXPECT_EQ(com::text::length(rs->Field(0).toText()), com::text::length(text));
  }
  // Still one table, so the DROP TABLE text was stored as a value and never ran.
  EXPECT_EQ(scrapTables(), 1);

  // The same through an update: every assigned value and the condition value are bound.
  db->ExecuteSql("INSERT INTO MES_SCRAP (SCRAPLOTID) VALUES ('LOT-A001')", {}, 0);
  // UpdateRecords takes 1 as its last argument where ExecuteSql takes 0; other options are
  // refused, as the refusal test below shows.
  db->UpdateRecords("MES_SCRAP", {{"CANCELUSER", "o'brien"}, {"GROUPHISTKEY_CANCEL", texts[1]}},
                    "SCRAPLOTID = ?", {"LOT-A001"}, 1);
  auto rs =
      db->SelectRecords("MES_SCRAP", "CANCELUSER, GROUPHISTKEY_CANCEL", "SCRAPLOTID = ?", {"LOT-A001"}, "");
  EXPECT_EQ(rs->Field("CancelUser").toText(), "o'brien");
  EXPECT_EQ(rs->Field("GroupHistKey_Cancel").toText(), texts[1]);
  EXPECT_EQ(scrapTables(), 1);
}

TEST_F(MesDatabaseStatements, NullAndEmptyBindAsSqlNullAndEmptyTextStaysText) {
  // An explicit null and a default-constructed Variant must both arrive as SQL NULL.
  db->ExecuteSql("INSERT INTO MES_TXN_REASON (GROUPHISTKEY, REASONCODE, COMMENTS) VALUES (?, ?, ?)",
                 {"K", Variant::null(), Variant()}, 0);
  // The counterpart row holds empty text in the same two columns, so a driver layer that merged
  // empty text and NULL would fail on one row or the other.
  db->ExecuteSql("INSERT INTO MES_TXN_REASON (GROUPHISTKEY, REASONCODE, COMMENTS) VALUES (?, ?, ?)",
                 {"E", "", ""}, 0);
  // The CASE columns let the engine itself say what it stored, independent of how Variant presents
  // a null.
  auto nulls = db->OpenRecordset(
      "SELECT GROUPHISTKEY, CASE WHEN REASONCODE IS NULL THEN 1 ELSE 0 END AS CODE_NULL, "
      "CASE WHEN COMMENTS IS NULL THEN 1 ELSE 0 END AS COMMENTS_NULL, COMMENTS "
      "FROM MES_TXN_REASON ORDER BY GROUPHISTKEY");
  ASSERT_EQ(nulls->RecordCount(), 2);
  // Sorted by key, so row E with the empty texts comes before row K with the nulls.
  EXPECT_EQ(nulls->Field("GROUPHISTKEY").toText(), "E");
  EXPECT_EQ(nulls->Field("CODE_NULL").toInteger(), 0);
  EXPECT_EQ(nulls->Field("COMMENTS"), Variant(""));
  nulls->MoveNext();
  EXPECT_EQ(nulls->Field("CODE_NULL").toInteger(), 1);
  EXPECT_EQ(nulls->Field("COMMENTS_NULL").toInteger(), 1);
  EXPECT_TRUE(nulls->Field("COMMENTS").isNull());
  // Reading a null as text raises failure 94 instead of quietly giving empty text, so callers have
  // to test isNull() first.
  const auto failure = failureOf([&] { (void)nulls->Field("COMMENTS").toText(); });
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->number(), 94);
}

TEST_F(MesDatabaseStatements, NumbersKeepTheirKind) {
  if (test_support::SiteDatabaseFile::onPostgresql()) {
    // The server keeps a column's type: each kind goes through a value of its own type.
    db->ExecuteSql("INSERT INTO MES_SCRAP (SCRAPLOTID, SCRAPQTY) VALUES (?, ?)", {"LOT-1", std::int64_t{25}},
                   0);
    EXPECT_EQ(db->SelectRecords("MES_SCRAP", "SCRAPQTY", "", {}, "")->Field(0), Variant(std::int64_t{25}));
    auto rs = db->OpenRecordset("SELECT CAST(? AS BIGINT), CAST(? AS DOUBLE PRECISION), CAST(? AS BOOLEAN)",
                                {std::int64_t{1} << 40, 2.5, true});
    EXPECT_EQ(rs->Field(0), Variant(std::int64_t{1} << 40));
    EXPECT_EQ(rs->Field(1), Variant(2.5));
    EXPECT_EQ(rs->Field(2), Variant(true));
    return;
  }
  db->ExecuteSql("INSERT INTO MES_SCRAP (SCRAPLOTID, SCRAPQTY) VALUES (?, ?)", {"LOT-1", std::int64_t{25}},
                 0);
  db->ExecuteSql("INSERT INTO MES_SCRAP (SCRAPLOTID, SCRAPQTY) VALUES (?, ?)", {"LOT-2", 2.5}, 0);
  db->ExecuteSql("INSERT INTO MES_SCRAP (SCRAPLOTID, SCRAPQTY) VALUES (?, ?)", {"LOT-3", true}, 0);
  auto rs = db->SelectRecords("MES_SCRAP", "SCRAPQTY", "", {}, "Order By SCRAPLOTID");
  EXPECT_EQ(rs->Field(0), Variant(std::int64_t{25}));
  rs->MoveNext();
  EXPECT_EQ(rs->Field(0), Variant(2.5));
  rs->MoveNext();
  EXPECT_EQ(rs->Field(0).toInteger(), 1);
}

TEST_F(MesDatabaseStatements, SelectRecordsBuildsConditionAndOrder) {
  // Inserted in an order that is neither ascending nor descending, so a lost Order By cannot pass
  // by chance.
  const char* codes[] = {"CS03", "CS01", "CS02"};
  for (const char* code : codes)
    db->ExecuteSql("INSERT INTO MES_Reason_Code (ReasonCategory, DeleteFlag, ReasonCode) VALUES (?, 'N', ?)",
                   {"OV_CancelScrap", code}, 0);
  // A row of another category: it must stay out of the filtered reads and is counted only by the
  // read without a condition.
  db->ExecuteSql(
      "INSERT INTO MES_Reason_Code (ReasonCategory, DeleteFlag, ReasonCode) VALUES ('Other', 'N', 'X1')", {},
      0);
  struct Case {
    std::string condition;
    std::string order;
    std::string expected;
  };
  // The condition may come with or without its own WHERE, in any case and with leading blanks; the
  // statement must end up with exactly one. The order text always brings its Order By, with free
  // spacing and case.
  const Case cases[] = {
      {"ReasonCategory = ? And DeleteFlag = 'N'", "Order By ReasonCode", "CS01,CS02,CS03"},
      {"  where ReasonCategory = ?", "order  by ReasonCode DESC", "CS03,CS02,CS01"},
      {"ReasonCategory = ? And ReasonCode <> 'CS02'", "Order By ReasonCode Asc", "CS01,CS03"},
  };
  for (const auto& c : cases) {
    auto rs = db->SelectRecords("MES_Reason_Code", "ReasonCode,Description_Chi", c.condition,
                                {"OV_CancelScrap"}, c.order);
    std::string got;
    // Joins the codes in the order read, for example CS01,CS02,CS03, so a single comparison covers
    // both the filter and the order.
    for (; !rs->Eof(); rs->MoveNext()) got += (got.empty() ? "" : ",") + rs->Field("reasoncode").toText();
    EXPECT_EQ(got, c.expected) << c.condition << " / " << c.order;
  }
  // An empty condition and an empty order leave both clauses out: the three codes plus the row of
  // the other category make 4.
  EXPECT_EQ(db->SelectRecords("MES_Reason_Code", "*", "", {}, "")->RecordCount(), 4);
  // No row is an empty recordset, not nothing.
  auto none = db->SelectRecords("MES_Reason_Code", "ReasonCode", "ReasonCategory = ?", {"nothing"}, "");
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->Eof());
}

// Table, column and order texts cannot be bound as values, so they are checked before they go into
// a statement. Every case has to fail with number 5, name the offending part and leave a line in
// the log.
TEST_F(MesDatabaseStatements, RefusesStatementPartsThatAreNotPlainIdentifiers) {
  struct Case {
    const char* name;
    std::function<void()> call;
    // A piece of text the failure's description must contain, so that the message points to the
    // part that was wrong.
    std::string refused;
  };
  const std::string injected = "MES_SCRAP; DROP TABLE MES_SCRAP";
  const Case cases[] = {
      {"table", [&] { db->SelectRecords(injected, "SCRAP_ID", "", {}, ""); }, injected},
      {"table with a blank", [&] { db->SelectRecords("MES SCRAP", "SCRAP_ID", "", {}, ""); }, "MES SCRAP"},
      {"empty table", [&] { db->SelectRecords("", "SCRAP_ID", "", {}, ""); }, "''"},
      {"field expression", [&] { db->SelectRecords("MES_SCRAP", "SCRAP_ID, (SELECT 1)", "", {}, ""); },
       "(SELECT 1)"},
      {"empty field", [&] { db->SelectRecords("MES_SCRAP", "SCRAP_ID,,DELETEFLAG", "", {}, ""); },
       "SCRAP_ID,,"},
      {"order injection",
       [&] { db->SelectRecords("MES_SCRAP", "SCRAP_ID", "", {}, "Order By SCRAP_ID; DROP TABLE MES_SCRAP"); },
       "DROP TABLE"},
      {"order without Order By", [&] { db->SelectRecords("MES_SCRAP", "SCRAP_ID", "", {}, "SCRAP_ID"); },
       "SCRAP_ID"},
      {"order by position", [&] { db->SelectRecords("MES_SCRAP", "SCRAP_ID", "", {}, "Order By 1"); },
       "Order By 1"},
      {"update table",
       [&] {
         db->UpdateRecords(injected, {{"DELETEFLAG", "Y"}}, "", {}, 1);
       },
       injected},
      {"update column",
       [&] {
         // The column name carries an assignment of its own: written as it stands, the SET clause
         // would read DELETEFLAG = 'Y', MODIFYUSER = ? and change two columns.
         db->UpdateRecords("MES_SCRAP", {{"DELETEFLAG = 'Y', MODIFYUSER", "x"}}, "", {}, 1);
       },
       "DELETEFLAG = 'Y'"},
      {"update without assignments", [&] { db->UpdateRecords("MES_SCRAP", {}, "", {}, 1); },
       "no assignments"},
      {"update option",
       [&] {
         // Table and assignment are sound here, so only the option 2 can be the reason for the
         // refusal.
         db->UpdateRecords("MES_SCRAP", {{"DELETEFLAG", "Y"}}, "", {}, 2);
       },
       "option"},
      {"execute option", [&] { db->ExecuteSql("DELETE FROM MES_SCRAP", {}, 1); }, "option"},
  };
  // One row to lose: an update or delete that slipped past the checks would change it or remove
  // it, which the last check of the test would notice.
  db->ExecuteSql("INSERT INTO MES_SCRAP (SCRAPLOTID) VALUES ('LOT-A001')", {}, 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The log grows across the cases, so only the text added after this point counts for the
    // current one.
    const std::string logBefore = logOf(file);
    const auto failure = failureOf(c.call);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->number(), 5);
    EXPECT_NE(failure->description().find("refused"), std::string::npos) << failure->description();
    EXPECT_NE(failure->description().find(c.refused), std::string::npos) << failure->description();
    EXPECT_NE(logOf(file).substr(logBefore.size()).find("refused"), std::string::npos);
  }
  EXPECT_EQ(scrapTables(), 1);
  // The row was inserted without a DELETEFLAG and still reads N, so none of the refused updates
  // and deletes touched it.
  EXPECT_EQ(db->OpenRecordset("SELECT DELETEFLAG FROM MES_SCRAP")->Field(0).toText(), "N");
}

// Fixes the small grammar of the two free texts. A field list is either a lone star or names
// separated by commas; an order clause is empty or Order By with names, each followed by at most
// one asc or desc.
TEST_F(MesDatabaseStatements, FieldListsAndOrderClausesAreReadAsWritten) {
  struct Case {
    std::string fields;
    std::string order;
    bool accepted;
  };
  // Blanks, tabs and line breaks may stand between the parts. Some refused texts would be valid
  // SQL: SCRAP_ID DELETEFLAG would read the second name as an alias, and a star may stand beside a
  // column. They are refused all the same, since the checks allow only plain lists.
  const Case cases[] = {
      {" * ", "", true},
      {"SCRAP_ID ,\tDELETEFLAG", "  ", true},
      {"SCRAP_ID", "order  by\nSCRAP_ID  ,  DELETEFLAG desc", true},
      {"SCRAP_ID", "ORDER BY SCRAP_ID Asc, DELETEFLAG", true},
      {"*, SCRAP_ID", "", false},
      {"SCRAP_ID DELETEFLAG", "", false},
      {"SCRAP_ID,", "", false},
      {"1SCRAP_ID", "", false},
      {"SCRAP_ID", "Order By", false},
      {"SCRAP_ID", "OrderBy SCRAP_ID", false},
      {"SCRAP_ID", "Order By SCRAP_ID ascending", false},
      {"SCRAP_ID", "Order By SCRAP_ID asc desc", false},
      {"SCRAP_ID", "Order By SCRAP_ID,", false},
      {"SCRAP_ID", "Order By SCRAP_ID DESC1", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fields + " / " + c.order);
    const auto failure = failureOf([&] { db->SelectRecords("MES_SCRAP", c.fields, "", {}, c.order); });
    // An accepted case also ran on the engine, so its text has to be valid SQL there as well. The
    // description is streamed only when the expectation fails, which is when a failure exists to
    // be read.
    if (c.accepted)
      EXPECT_FALSE(failure) << failure->description();
    else
      EXPECT_TRUE(failure && failure->number() == 5);
  }
}

TEST_F(MesDatabaseStatements, LongStatementTextsAreCheckedInOnePass) {
  // Texts of 30 to 200 KB: a check that backtracks or recurses over them runs out of stack.
  std::string fields = "SCRAP_ID";
  std::string order = "Order By SCRAP_ID";
  while (fields.size() < 200000) fields += " ,  SCRAP_ID";
  while (order.size() < 100000) order += ", SCRAP_ID desc";
  const std::string blanks(100000, ' ');
  struct Case {
    const char* name;
    std::function<void()> call;
    int failure;  // 0: none, kEngine: the engine's own verdict, else the failure's number
  };
  // SQLite refuses these with its generic error; the server's limits differ from case to case
  // (too many columns, names cut to 63 characters), so there anything but a refusal by the checks.
  constexpr int kAnyButRefused = -2;
  const int kEngine = test_support::SiteDatabaseFile::onPostgresql() ? kAnyButRefused : 1;
  const Case cases[] = {
      // Accepted by the checks; the engine has limits of its own on result columns and order terms.
      {"long field list", [&] { db->SelectRecords("MES_SCRAP", fields, "", {}, ""); }, kEngine},
      {"long field list refused at its end",
       [&] { db->SelectRecords("MES_SCRAP", fields + ",", "", {}, ""); }, 5},
      {"long order clause", [&] { db->SelectRecords("MES_SCRAP", "SCRAP_ID", "", {}, order); }, kEngine},
      {"long order clause refused at its end",
       [&] { db->SelectRecords("MES_SCRAP", "SCRAP_ID", "", {}, order + " x"); }, 5},
      {"blanks around a condition",
       [&] {
         db->SelectRecords("MES_SCRAP", "SCRAP_ID", blanks + "Where" + blanks + "1 = 1" + blanks, {}, "");
       },
       0},
      {"sequence with long blanks",
       [&] {
         db->OpenRecordset("Select" + blanks + "MesGroupHisKey" + blanks + ".NextVal from dual" + blanks);
       },
       0},
      {"long identifier as a table", [&] { db->SelectRecords(std::string(100000, 'T'), "*", "", {}, ""); },
       kEngine},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto failure = failureOf(c.call);
    if (c.failure == kAnyButRefused)
      EXPECT_NE(failure ? failure->number() : 0, 5) << (failure ? failure->description() : "");
    else
      EXPECT_EQ(failure ? failure->number() : 0, c.failure) << (failure ? failure->description() : "");
  }
}

TEST_F(MesDatabaseStatements, DatabaseErrorsRaiseWithTheDriverNumberAndLogTheStatementNotTheValues) {
  // The engine's own numbers: SQLite's result codes, or the server's SQLSTATE read in base 36 with
  // the SQLSTATE in the text.
  const bool server = test_support::SiteDatabaseFile::onPostgresql();
  const std::int32_t unknownColumn = server ? 6820851 : 1;  // 42703 undefined_column, or the generic error
  const std::int32_t notNull = server ? 3505682 : 19;       // 23502 not_null_violation, or SQLITE_CONSTRAINT
  const std::string logBefore = logOf(file);
  auto failure = failureOf([&] {
    db->SelectRecords("MES_SCRAP", "SCRAP_ID", "NO_SUCH_COLUMN = ?", {"VALUE-ONLY-BOUND-4711"}, "");
  });
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->number(), unknownColumn);
  EXPECT_NE(failure->description().find(server ? "no_such_column" : "NO_SUCH_COLUMN"), std::string::npos)
      << failure->description();
  if (server) {
    EXPECT_NE(failure->description().find("(SQLSTATE 42703)"), std::string::npos);
  }
  const std::string added = logOf(file).substr(logBefore.size());
  EXPECT_TRUE(
      std::regex_search(added, std::regex(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} \[3\] MesDatabase: )"
                                          R"(SelectRecords failed \()" +
                                          std::to_string(unknownColumn) + R"(\))")))
      << added;
  EXPECT_NE(added.find("SELECT SCRAP_ID FROM MES_SCRAP WHERE NO_SUCH_COLUMN = ?"), std::string::npos)
      << added;
  EXPECT_EQ(added.find("VALUE-ONLY-BOUND-4711"), std::string::npos) << added;

  // A constraint violation reports the engine's constraint number, and never the row's values.
  failure = failureOf([&] {
    db->ExecuteSql("INSERT INTO MES_SCRAP (SCRAPLOTID, SCRAPUSER) VALUES (?, ?)",
                   {Variant::null(), "VALUE-ONLY-BOUND-4712"}, 0);
  });
  ASSERT_TRUE(failure);
  EXPECT_EQ(server ? failure->number() : failure->number() & 0xFF, notNull);
  EXPECT_NE(failure->description().find(server ? "not-null" : "NOT NULL"), std::string::npos)
      << failure->description();
  EXPECT_EQ(failure->description().find("VALUE-ONLY-BOUND-4712"), std::string::npos)
      << failure->description();

  // Too few values for the placeholders is an error, never a silent NULL.
  failure = failureOf([&] {
    db->ExecuteSql("INSERT INTO MES_TXN_REASON (GROUPHISTKEY, REASONCODE) VALUES (?, ?)", {"K"}, 0);
  });
  ASSERT_TRUE(failure);
  EXPECT_TRUE(db->OpenRecordset("SELECT * FROM MES_TXN_REASON")->Eof());
}

// A statement runs many times on one connection: each run binds its own values, a run after a
// failed one goes through, and each read sees what another connection committed in between.
TEST_F(MesDatabaseStatements, AStatementRunAgainBindsAfreshRecoversAndReadsFreshRows) {
  auto other = test_support::connectTo(file);
  const std::string insert = "INSERT INTO MES_SCRAP (SCRAPLOTID, SCRAPUSER) VALUES (?, ?)";
  auto usersOf = [&](const std::string& lot) {
    std::vector<std::string> users;
    auto rs = db->SelectRecords("MES_SCRAP", "SCRAPUSER", "SCRAPLOTID = ?", {lot}, "Order By SCRAPUSER");
    for (; !rs->Eof(); rs->MoveNext()) users.push_back(rs->Field(0).toText());
    return users;
  };
  db->ExecuteSql(insert, {"LOT-1", "op01"}, 0);
  db->ExecuteSql(insert, {"LOT-2", "op02"}, 0);
  EXPECT_TRUE(failureOf([&] { db->ExecuteSql(insert, {Variant::null(), "op03"}, 0); }));
  db->ExecuteSql(insert, {"LOT-1", "op04"}, 0);
  EXPECT_EQ(usersOf("LOT-1"), (std::vector<std::string>{"op01", "op04"}));
  EXPECT_EQ(usersOf("LOT-2"), (std::vector<std::string>{"op02"}));

  // The other connection changes the rows between two runs of the same read, in a transaction
  // that needs every reader to have let go of the table.
  other->BeginTrans();
  other->UpdateRecords("MES_SCRAP", {{"SCRAPUSER", "op09"}}, "SCRAPLOTID = ?", {"LOT-2"}, 1);
  other->CommitTrans();
  EXPECT_EQ(usersOf("LOT-2"), (std::vector<std::string>{"op09"}));
  EXPECT_EQ(usersOf("LOT-1"), (std::vector<std::string>{"op01", "op04"}));

  // After a new Connect the statements are prepared on the new connection.
  std::string message;
  ASSERT_TRUE(db->Connect(message, true)) << message;
  EXPECT_EQ(usersOf("LOT-2"), (std::vector<std::string>{"op09"}));
}

TEST_F(MesDatabaseStatements, OneStatementPerCall) {
  db->ExecuteSql("INSERT INTO MES_SCRAP (SCRAPLOTID) VALUES ('LOT-A001')", {}, 0);
  EXPECT_TRUE(failureOf(
      [&] { db->ExecuteSql("UPDATE MES_SCRAP SET DELETEFLAG = 'Y'; DELETE FROM MES_SCRAP", {}, 0); }));
  // The row is still there, so the DELETE behind the semicolon did not run.
  EXPECT_EQ(db->OpenRecordset("SELECT count(*) FROM MES_SCRAP")->Field(0).toInteger(), 1);
}

TEST_F(MesDatabaseStatements, TransactionsCommitRollBackAndToleratePlainRollback) {
  auto other = test_support::connectTo(file);
  auto count = [&](com::Ref<host::MesDatabase>& on) {
    return on->OpenRecordset("SELECT count(*) FROM MES_TXN_REASON")->Field(0).toInteger();
  };

  EXPECT_NO_THROW(db->RollbackTrans());  // none open: nothing happens

  db->BeginTrans();
  db->ExecuteSql("INSERT INTO MES_TXN_REASON (GROUPHISTKEY) VALUES ('kept')", {}, 0);
  EXPECT_EQ(count(other), 0);
  db->CommitTrans();
  EXPECT_EQ(count(other), 1);
  EXPECT_NO_THROW(db->RollbackTrans());  // after a commit: nothing to undo
  EXPECT_EQ(count(db), 1);

  db->BeginTrans();
  db->ExecuteSql("INSERT INTO MES_TXN_REASON (GROUPHISTKEY) VALUES ('undone')", {}, 0);
  db->UpdateRecords("MES_TXN_REASON", {{"COMMENTS", "changed"}}, "GROUPHISTKEY = ?", {"kept"}, 1);
  db->RollbackTrans();
  EXPECT_EQ(count(db), 1);
  EXPECT_TRUE(db->SelectRecords("MES_TXN_REASON", "COMMENTS", "", {}, "")->Field(0).isNull());

  // A failed statement inside the transaction leaves it open for the rollback.
  db->BeginTrans();
  db->ExecuteSql("INSERT INTO MES_TXN_REASON (GROUPHISTKEY) VALUES ('before failure')", {}, 0);
  EXPECT_TRUE(failureOf([&] { db->ExecuteSql("INSERT INTO NO_SUCH_TABLE VALUES (1)", {}, 0); }));
  db->RollbackTrans();
  EXPECT_EQ(count(other), 1);

  // On either engine the failed statement fails alone: what the transaction did before it stays,
  // the server time can be read, later statements run, and the commit keeps all of it.
  db->BeginTrans();
  db->ExecuteSql("INSERT INTO MES_TXN_REASON (GROUPHISTKEY) VALUES ('before')", {}, 0);
  EXPECT_TRUE(failureOf([&] {
    db->ExecuteSql(
        "INSERT INTO MES_TXN_REASON (GROUPHISTKEY, REASONCODE, CREATE_TIME) VALUES ('x', 'refused', NULL)",
        {}, 0);
  }));
  EXPECT_TRUE(failureOf([&] { db->OpenRecordset("SELECT NO_SUCH_COLUMN FROM MES_TXN_REASON"); }));
  std::string time;
  EXPECT_FALSE(db->GetServerTime(time).empty());
  db->ExecuteSql("INSERT INTO MES_TXN_REASON (GROUPHISTKEY) VALUES ('after')", {}, 0);
  EXPECT_EQ(count(db), 3);
  db->CommitTrans();
  EXPECT_EQ(count(other), 3);
  EXPECT_TRUE(db->SelectRecords("MES_TXN_REASON", "*", "REASONCODE = ?", {"refused"}, "")->Eof());

  EXPECT_TRUE(failureOf([&] { db->CommitTrans(); }));  // nothing open to commit
}

// Wherever in a transaction a statement fails, it fails alone: the first statement, one after
// clock readings that followed a write, one after more writes than the server engine keeps
// savepoints for. What went before stays, the transaction goes on and commits all of it.
TEST_F(MesDatabaseStatements, AFailedStatementFailsAloneWhereverItStandsInTheTransaction) {
  struct Case {
    const char* name;
    int writesBefore;
    int clockReadingsBefore;
  };
  for (const Case& c : {Case{"first statement", 0, 0}, Case{"after clock readings only", 0, 2},
                        Case{"after a write and clock readings", 1, 2}, Case{"after one write", 1, 0},
                        Case{"after 40 writes", 40, 0}}) {
    SCOPED_TRACE(c.name);
    db->ExecuteSql("DELETE FROM MES_TXN_REASON", {}, 0);
    std::string time;
    db->BeginTrans();
    for (int n = 0; n < c.writesBefore; ++n)
      db->ExecuteSql("INSERT INTO MES_TXN_REASON (GROUPHISTKEY) VALUES (?)", {Variant("before")}, 0);
    for (int n = 0; n < c.clockReadingsBefore; ++n) EXPECT_FALSE(db->GetServerTime(time).empty());
    EXPECT_TRUE(failureOf([&] { db->ExecuteSql("INSERT INTO NO_SUCH_TABLE VALUES (1)", {}, 0); }));
    EXPECT_TRUE(failureOf([&] { db->OpenRecordset("SELECT NO_SUCH_COLUMN FROM MES_TXN_REASON"); }));
    EXPECT_FALSE(db->GetServerTime(time).empty());
    if (test_support::SiteDatabaseFile::onPostgresql()) {
      // A transaction begun again keeps the bounded waits.
      EXPECT_EQ(db->OpenRecordset("SHOW lock_timeout")->Field(0).toText(), "10s");
    }
    db->ExecuteSql("INSERT INTO MES_TXN_REASON (GROUPHISTKEY) VALUES ('after')", {}, 0);
    db->CommitTrans();
    EXPECT_EQ(db->OpenRecordset("SELECT count(*) FROM MES_TXN_REASON WHERE GROUPHISTKEY = 'before'")
                  ->Field(0)
                  .toInteger(),
              c.writesBefore);
    EXPECT_EQ(db->OpenRecordset("SELECT count(*) FROM MES_TXN_REASON WHERE GROUPHISTKEY = 'after'")
                  ->Field(0)
                  .toInteger(),
              1);
  }
  EXPECT_EQ(logOf(file).find("had already been ended"), std::string::npos) << logOf(file);
}

TEST_F(MesDatabaseStatements, ServerTimeIsTheDatabasesLocalTime) {
  // Filled beforehand to show that GetServerTime overwrites its argument; the time comes back both
  // there and as the result.
  std::string left = "not empty";
  const std::string time = db->GetServerTime(left);
  EXPECT_EQ(time, left);
  ASSERT_TRUE(std::regex_match(time, std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)"))) << time;
  // Parsed as local time and compared with the local clock. A server answering in UTC would be off
  // by the zone's offset, far beyond the 5 seconds allowed in either direction, unless the machine
  // itself runs on UTC.
  const QDateTime server = QDateTime::fromString(QString::fromStdString(time), "yyyy-MM-dd HH:mm:ss");
  EXPECT_LE(std::abs(server.secsTo(QDateTime::currentDateTime())), 5);
}

}  // namespace
