#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

#include "ConnectedDatabase.h"

namespace {

using ado::Variant;
using test_support::ConnectedDatabase;
using test_support::failureOf;
using test_support::SiteDatabaseFile;

class DemoSite : public ConnectedDatabase {
 protected:
  DemoSite() : ConnectedDatabase(SiteDatabaseFile::Content::WithDemo) {}

  // Joins the first field of every row with commas, as in "Y,N,N". No rows and a single empty
  // value both give "", so tests that must tell those apart open the recordset themselves.
  std::string column(const std::string& query, const host::Values& values = {}) {
    std::string joined;
    for (auto rs = db->OpenRecordset(query, values); !rs->Eof(); rs->MoveNext())
      joined += (joined.empty() ? "" : ",") + rs->Field(0).toTextOrEmpty();
    return joined;
  }
};

// One expected row of the view. In the optional fields std::nullopt stands for SQL NULL, which is
// a different result from empty text.
struct BrowserRow {
  const char* lot;
  const char* status;
  std::optional<const char*> lotScrap;
  std::optional<const char*> shipFlag;
  std::optional<const char*> stepName;
};

// Builds the value to compare with, so that a missing expectation matches only a real NULL field.
Variant orNull(const std::optional<const char*>& v) {
  return v ? Variant(*v) : Variant::null();
}

TEST_F(DemoSite, LotBrowserShowsScrapShipFlagAndTheCurrentStep) {
  const BrowserRow rows[] = {
      {"LOT-A001", "Active", "Y", std::nullopt, "PHOTO-010"},  // STEP_SELECTOR 0: first step
      {"LOT-A002", "Active", "Y", std::nullopt, "ETCH-020"},
      {"LOT-A003", "Active", "Y", std::nullopt, "PHOTO-010"},
      {"LOT-A004", "Active", "Y", std::nullopt, "INSP-030"},
      {"LOT-B001", "Active", "N", std::nullopt, "PHOTO-010"},
      {"LOT-B002", "Hold", "Y", std::nullopt, "ETCH-020"},
      {"LOT-B003", "active", "Y", std::nullopt, "PHOTO-010"},
      {"LOT-C001", "Finished", "N", std::nullopt, "INSP-030"},
      {"LOT-C002", "Terminated", "Y", std::nullopt, "PHOTO-010"},
      {"LOT-C003", "Shipped", "N", "Y", "INSP-030"},
      {"LOT-D001", "Active", std::nullopt, std::nullopt, "PHOTO-010"},
  };
  // The loop below looks up only the lots it knows; the count catches a row in the view that the
  // table does not list.
  EXPECT_EQ(db->OpenRecordset("SELECT count(*) FROM LOTBROWSER")->Field(0).toInteger(), std::size(rows));
  for (const auto& row : rows) {
    SCOPED_TRACE(row.lot);
    auto rs = db->OpenRecordset(
        "SELECT LOT_SCRAP, ShipFlag, STEPNAME, STATUS, PRODUCT, QUANTITY FROM LOTBROWSER "
        "WHERE LOTID = ?",
        {row.lot});
    ASSERT_EQ(rs->RecordCount(), 1);
    EXPECT_EQ(rs->Field("LOT_SCRAP"), orNull(row.lotScrap));
    // The column is selected as ShipFlag and asked for in lower case, so this also relies on field
    // names matching without regard to case.
    EXPECT_EQ(rs->Field("shipflag"), orNull(row.shipFlag));
    EXPECT_EQ(rs->Field("STEPNAME"), orNull(row.stepName));
    EXPECT_EQ(rs->Field("STATUS"), Variant(row.status));
    EXPECT_FALSE(rs->Field("PRODUCT").isNull());
    // The kind is checked because a quantity that came back as text or as a double could still
    // look right when printed.
    EXPECT_EQ(rs->Field("QUANTITY").kind(), Variant::Kind::Integer);
  }
}

TEST_F(DemoSite, StepNameFollowsTheStepSelector) {
  struct Case {
    int selector;
    std::optional<const char*> step;
  };
  // Selectors 0 and 1 both name the first step and 2 the second. 3 lies beyond the steps of
  // LOT-A002, so the lot must stay in the view with a NULL step name instead of dropping out.
  const Case cases[] = {{0, "PHOTO-010"}, {1, "PHOTO-010"}, {2, "ETCH-020"}, {3, std::nullopt}};
  for (const auto& c : cases) {
    // The same lot is changed again on each turn, so a case does not depend on the selector the
    // demo data gave it.
    db->UpdateRecords("FW_LOT", {{"STEP_SELECTOR", c.selector}}, "LOTID = ?", {"LOT-A002"}, 1);
    EXPECT_EQ(db->OpenRecordset("SELECT STEPNAME FROM LOTBROWSER WHERE LOTID = 'LOT-A002'")->Field(0),
              orNull(c.step))
        << c.selector;
  }
}

TEST_F(DemoSite, CurrentRulesEndInMoveInMoveOutOrNeither) {
  // The rule at which each lot stands: the current rule of the step its selector names.
  const std::string standing =
      "SELECT l.LOTID AS LOTID, r.NAME AS NAME FROM FW_LOT l "
      "JOIN FW_LOT_STEP s ON s.LOTID = l.LOTID "
      " AND s.POSITION = CASE WHEN l.STEP_SELECTOR = 0 THEN 1 ELSE l.STEP_SELECTOR END "
      "JOIN FW_STEP_RULE r ON r.LOTID = s.LOTID AND r.STEP_POSITION = s.POSITION AND r.POSITION = "
      "s.RULE_INDEX + 1";
  // RULE_INDEX counts from 0 and rule positions from 1: a lot with selector 0 and RULE_INDEX 0
  // stands at step 1, rule 1. The derived table is given an alias, which not every engine lets a
  // query leave out.
  const std::string currentRule = "SELECT NAME FROM (" + standing + ") standing WHERE LOTID = ?";
  EXPECT_EQ(column(currentRule, {"LOT-A001"}), "OV_SingleMoveIn");
  EXPECT_EQ(column(currentRule, {"LOT-A002"}), "OV_SingleMoveOut");
  EXPECT_EQ(column(currentRule, {"LOT-A003"}), "OV_EDC");
  EXPECT_EQ(column(currentRule, {"LOT-A004"}), "OV_CancelMoveIn");
  EXPECT_EQ(column(currentRule, {"LOT-C001"}), "OV_OutStepCheck");
  // Every lot stands on a step that has a current rule.
  EXPECT_EQ(column("SELECT count(*) FROM (" + standing + ") standing"),
            column("SELECT count(*) FROM FW_LOT"));
}

TEST_F(DemoSite, ScrapRowsReasonCodesAndEmployees) {
  // The ORDER BY fixes the order of the flags, since a result without one may come in any order.
  EXPECT_EQ(column("SELECT DELETEFLAG FROM MES_SCRAP WHERE SCRAPLOTID = ? ORDER BY SCRAP_ID", {"LOT-A002"}),
            "Y,N,N");
  EXPECT_EQ(column("SELECT count(*) FROM MES_SCRAP WHERE SCRAPLOTID = ?", {"LOT-A001"}), "1");
  EXPECT_EQ(column("SELECT count(*) FROM MES_SCRAP WHERE SCRAPLOTID = ?", {"LOT-A003"}), "0");
  // Zero means that each lot in FW_LOT has its row in MES_LOT_INFO.
  EXPECT_EQ(column("SELECT count(*) FROM FW_LOT WHERE LOTID NOT IN (SELECT LotId FROM MES_LOT_INFO)"), "0");

  // The category holds five codes, flagged N, N, N, Y and NULL. Comparing NULL with 'N' is not
  // true in SQL, so the unflagged code is left out along with the deleted one and three remain.
  auto codes =
      db->SelectRecords("MES_Reason_Code", "ReasonCode,Description_Chi,Description_Eng,CustomerFlag",
                        "ReasonCategory = ? And DeleteFlag = 'N'", {"OV_CancelScrap"}, "Order By ReasonCode");
  std::string listed;
  for (; !codes->Eof(); codes->MoveNext()) {
    listed += (listed.empty() ? "" : ",") + codes->Field("ReasonCode").toText();
    EXPECT_FALSE(codes->Field("Description_Chi").toText().empty());
    EXPECT_FALSE(codes->Field("Description_Eng").toText().empty());
  }
  EXPECT_EQ(listed, "CS01,CS02,CS03");
  // COALESCE writes the NULL flag out as a word, so that the joined text shows it apart from an
  // empty one.
  EXPECT_EQ(
      column(
          "SELECT COALESCE(DeleteFlag, 'NULL') FROM MES_Reason_Code WHERE ReasonCategory = 'OV_CancelScrap' "
          "ORDER BY ReasonCode"),
      "N,N,N,Y,NULL");
  EXPECT_NE(column("SELECT count(*) FROM MES_Reason_Code WHERE ReasonCategory <> 'OV_CancelScrap'"), "0");

  EXPECT_EQ(column("SELECT NAME_IN_CHINESE FROM V_ERP_HR WHERE NO = ?", {"op01"}), "王小明");
  // Three cases a caller has to tell apart: op01 has a name, op03 has a row whose name is NULL,
  // and guest has no row at all.
  EXPECT_TRUE(
      db->OpenRecordset("SELECT NAME_IN_CHINESE FROM V_ERP_HR WHERE NO = ?", {"op03"})->Field(0).isNull());
  EXPECT_TRUE(db->OpenRecordset("SELECT NAME_IN_CHINESE FROM V_ERP_HR WHERE NO = ?", {"guest"})->Eof());
  EXPECT_EQ(column("SELECT count(*) FROM FW_ITEM"), "3");
  // The demo data leaves this sequence advanced, so the first draw here is 121, not 1.
  EXPECT_EQ(db->OpenRecordset("Select MesGroupHisKey.NextVal from dual")->Field(0).toInteger(), 121);
}

TEST_F(DemoSite, ALotCanBeDeletedWhileItsSiteRowsRemain) {
  // This single DELETE has to take the lot's attributes and step rules with it, while its three
  // scrap rows, its info row and its history row stay. A foreign key from one of those remaining
  // tables to FW_LOT would make the delete fail or remove them.
  db->ExecuteSql("DELETE FROM FW_LOT WHERE LOTID = ?", {"LOT-A002"}, 0);
  EXPECT_TRUE(db->OpenRecordset("SELECT 1 FROM LOTBROWSER WHERE LOTID = 'LOT-A002'")->Eof());
  EXPECT_EQ(column("SELECT count(*) FROM FW_LOT_ATTRIBUTE WHERE LOTID = 'LOT-A002'"), "0");
  EXPECT_EQ(column("SELECT count(*) FROM FW_STEP_RULE WHERE LOTID = 'LOT-A002'"), "0");
  EXPECT_EQ(column("SELECT count(*) FROM MES_SCRAP WHERE SCRAPLOTID = 'LOT-A002'"), "3");
  EXPECT_EQ(column("SELECT count(*) FROM MES_LOT_INFO WHERE LotId = 'LOT-A002'"), "1");
  EXPECT_EQ(column("SELECT count(*) FROM FW_WIP_HISTORY WHERE LOTID = 'LOT-A002'"), "1");
}

TEST_F(DemoSite, DualHoldsExactlyOneRow) {
  EXPECT_EQ(column("SELECT count(*) FROM dual"), "1");
  // Both changes must raise, not just do nothing. A SELECT from dual returns one row for each row
  // in it, so a second or a missing row would change the result of such statements.
  EXPECT_TRUE(failureOf([&] { db->ExecuteSql("INSERT INTO dual (DUMMY) VALUES ('Y')", {}, 0); }));
  EXPECT_TRUE(failureOf([&] { db->ExecuteSql("DELETE FROM dual", {}, 0); }));
  EXPECT_EQ(column("SELECT count(*) FROM dual"), "1");
}

// The statements are only explained, never run, so the UPDATEs among them change no data. A new
// lookup added to the list is checked on both engines.
TEST_F(DemoSite, EveryLookupOfTheRuleAndTheHostUsesAnIndex) {
  const char* lookups[] = {
      "SELECT ReasonCode FROM MES_Reason_Code WHERE ReasonCategory = ? AND DeleteFlag = 'N' ORDER BY "
      "ReasonCode",
      "SELECT ReasonCode FROM MES_Reason_Code WHERE ReasonCategory = ? ORDER BY ReasonCode",
      "UPDATE MES_SCRAP SET DELETEFLAG = 'Y' WHERE SCRAPLOTID = ?",
      "UPDATE MES_LOT_INFO SET OVLotStatus = ? WHERE LotId = ?",
      "SELECT NAME_IN_CHINESE FROM V_ERP_HR WHERE NO = ?",
      "SELECT LOT_SCRAP, ShipFlag, STEPNAME FROM LOTBROWSER WHERE LOTID = ?",
      "UPDATE MES_SEQUENCE SET LAST_VALUE = LAST_VALUE + INCREMENT WHERE NAME = ?",
      "SELECT * FROM MES_TXN_REASON WHERE GROUPHISTKEY = ?",
      "SELECT NAME, VALUE FROM FW_LOT_ATTRIBUTE WHERE LOTID = ?",
      "SELECT * FROM FW_STEP_RULE WHERE LOTID = ? AND STEP_POSITION = ? ORDER BY POSITION",
      "SELECT * FROM FW_WIP_HISTORY WHERE LOTID = ?",
      "SELECT * FROM FW_ITEM WHERE NAME = ?",
  };
  if (SiteDatabaseFile::onPostgresql()) {
    // With sequential scans priced out, the server's plan reads a table whole only where no index
    // serves the lookup. The test's own values are written into the text: EXPLAIN is not prepared.
    db->ExecuteSql("SET enable_seqscan = off", {}, 0);
    for (const std::string lookup : lookups) {
      std::string text;
      // A quoted literal has no fixed type in PostgreSQL and takes that of the column it is
      // compared with, so '1' serves for text columns and for the numeric STEP_POSITION alike.
      for (const char c : lookup) text += c == '?' ? std::string("'1'") : std::string(1, c);
      std::string plan;
      for (auto rs = db->OpenRecordset("EXPLAIN " + text); !rs->Eof(); rs->MoveNext())
        plan += rs->Field(0).toText() + "\n";
      EXPECT_EQ(plan.find("Seq Scan"), std::string::npos) << lookup << "\n" << plan;
    }
    return;
  }
  for (const char* lookup : lookups) {
    // One value is bound for each question mark, so the FW_STEP_RULE lookup gets two. Their
    // content does not matter, as the plan is read and the lookup itself is not carried out.
    const host::Values values(std::count(lookup, lookup + std::strlen(lookup), '?'), Variant("x"));
    std::string plan;
    for (auto rs = db->OpenRecordset(std::string("EXPLAIN QUERY PLAN ") + lookup, values); !rs->Eof();
         rs->MoveNext())
      plan += rs->Field("detail").toText() + "\n";
    // A full scan shows as "SCAN <table>"; the one-row dual is the only table allowed one.
    EXPECT_EQ(plan.find("SCAN "), std::string::npos) << lookup << "\n" << plan;
  }
}

}  // namespace
