// The cancellation report over a real site database: the records of each cancellation written
// as the transaction writes them (or some left out), then the report read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <iomanip>
#include <set>
#include <sstream>

#include "ConnectedDatabase.h"
#include "cancellations/CancellationCheck.h"
#include "cancellations/CancellationCompleteness.h"
#include "cancellations/CancellationReport.h"
#include "sitestore/LotStore.h"

namespace {

using meshost::Cancellation;
using meshost::CancellationRecord;
using meshost::ReportFilter;

// Builds a key of five dot-separated parts. keyOf(121, 1, f) gives "051.", 25 zeros and "121",
// then ".021.0001." and f. The widths are minimums, so a counter of 10000 takes five digits and
// moves the client field one character to the right.
std::string keyOf(int sequence, int counter, const std::string& clientField) {
  std::ostringstream key;
  // setfill stays in force for the rest of the stream, while setw applies to the next value only,
  // so each number needs its own width.
  key << "051." << std::setw(28) << std::setfill('0') << sequence << ".021." << std::setw(4) << counter << "."
      << clientField;
  return key.str();
}

// Which of the four records a cancellation leaves behind.
struct Writes {
  // In braces the flags are read in this order, and {} leaves all four set, which is how the tests
  // write a complete cancellation.
  bool wip = true, reason = true, lotScrap = true, scrap = true;
};

// Filled by position, and the first five members are all strings, so two swapped values still
// compile. The default comment has Chinese text, a comma and quotes, so that the read-back covers
// more than plain ASCII.
struct Press {
  std::string lot, user, reason, time, key;
  Writes writes;
  std::string comment = "复判合格, \"ok\"";
};

class CancellationReport : public test_support::ConnectedDatabase {
 protected:
  void SetUp() override {
    // The base goes first because the inserts below need its open database.
    ConnectedDatabase::SetUp();
    // The same code in another category must not lend its descriptions.
    for (const auto& [category, code, chinese, english] :
         std::vector<std::tuple<std::string, std::string, std::string, std::string>>{
             {"OV_Scrap", "CS01", "刻蚀不良", "Etch defect"},
             {"OV_CancelScrap", "CS01", "误判报废，复判合格", "Scrapped by misjudgement"},
             {"OV_CancelScrap", "CS02", "复检合格", "Passed re-inspection"}})
      db->ExecuteSql(
          "INSERT INTO MES_Reason_Code (ReasonCategory, ReasonCode, Description_Chi, Description_Eng) "
          "VALUES (?, ?, ?, ?)",
          {category, code, chinese, english}, 0);
  }

  // Writes up to four records for one press, in a fixed order: the attribute change refers to the
  // history row, so that row has to exist before it. The reason row and the scrap row are tied to
  // the press by its key instead.
  void write(const Press& s) {
    if (s.writes.wip)
      db->ExecuteSql(
          "INSERT INTO FW_WIP_HISTORY (LOTID, RULE_NAME, USER_NAME, GROUPHISTKEY, REASON_CODE, DESCRIPTION, "
          "COMMENTS, TXN_TIME) VALUES (?, 'OV_CancelScrap', ?, ?, ?, 'd', ?, ?)",
          {s.lot, s.user, s.key, s.reason, s.comment, s.time}, 0);
    // Repeats the reason code and comment of the history record, so a press without its history
    // row still has a reason to report.
    if (s.writes.reason)
      db->ExecuteSql("INSERT INTO MES_TXN_REASON (GROUPHISTKEY, REASONCODE, COMMENTS) VALUES (?, ?, ?)",
                     {s.key, s.reason, s.comment}, 0);
    // The host ties the attribute change to the history record of its transaction.
    const ado::Variant historyId =
        s.writes.wip ? db->OpenRecordset("SELECT MAX(HISTORY_ID) FROM FW_WIP_HISTORY")->Field(0)
                     : ado::Variant::null();
    // historyId is the highest id in the history table, which is the row inserted above as long as
    // ids rise and nothing else writes in between. Without a history row it is null, and the
    // change is tied to no transaction.
    if (s.writes.lotScrap)
      db->ExecuteSql(
          "INSERT INTO FW_ATTRIBUTE_HISTORY (LOTID, NAME, OLD_VALUE, NEW_VALUE, USER_NAME, HISTORY_ID, "
          "TXN_TIME) "
          "VALUES (?, 'Lot_Scrap', 'Y', 'N', ?, ?, ?)",
          {s.lot, s.user, historyId, s.time}, 0);
    // The row is inserted already cancelled: DELETEFLAG is 'Y' and GROUPHISTKEY_CANCEL holds the
    // press's key. The scrap's own date, user, quantity and reason are fixed, and differ from
    // those of the press so that a mix-up shows.
    if (s.writes.scrap)
      db->ExecuteSql(
          "INSERT INTO MES_SCRAP (SCRAPLOTID, SCRAPDATE, SCRAPUSER, SCRAPQTY, REASONCODE, DELETEFLAG, "
          "GROUPHISTKEY_CANCEL, CANCELDATE, CANCELUSER) VALUES (?, '2026-12-01 08:00:00', 'op09', 5, 'SC01', "
          "'Y', ?, ?, ?)",
          {s.lot, s.key, s.time, s.user}, 0);
  }

  // A lot in the host with its Lot_Scrap, an active scrap row or none, and the time of its status.
  void addLot(const std::string& lot, const std::string& lotScrap, bool activeRow,
              const std::string& statusTime) {
    meshost::LotStore store(db);
    store.addLot(lot, "Active");
    store.setAttribute(lot, "Lot_Scrap", lotScrap);
    if (activeRow)
      db->ExecuteSql(
          "INSERT INTO MES_SCRAP (SCRAPLOTID, SCRAPDATE, SCRAPUSER, SCRAPQTY) VALUES (?, '2026-12-01', "
          "'op9', 1)",
          {lot}, 0);
    db->ExecuteSql(
        "INSERT INTO MES_LOT_INFO (LotId, OVLotStatus, ModifyDate, ModifyUser) VALUES (?, 'W', ?, 'op01')",
        {lot, statusTime}, 0);
  }

  // Reads through a new LotStore on the fixture's connection. The default filter limits nothing.
  std::vector<Cancellation> report(const ReportFilter& filter = {}) {
    return meshost::cancellationReport(meshost::LotStore(db), filter);
  }
};

// Keeps the order of the rows, so comparing the result checks the sorting as well as the
// selection.
std::vector<std::string> lots(const std::vector<Cancellation>& rows) {
  std::vector<std::string> out;
  for (const Cancellation& c : rows) out.push_back(c.lotId);
  return out;
}

TEST_F(CancellationReport, ACompleteCancellationCarriesEveryField) {
  // The plus signs are padding around the workstation, which is expected back as "WS01.1234", with
  // its inner dot kept.
  const std::string key = keyOf(121, 1, "++++++++++++++++WS01.1234+");
  write({"LOT-1", "op01", "CS01", "2026-12-22 10:00:00", key, {}});
  const auto rows = report();
  ASSERT_EQ(rows.size(), 1u);
  const Cancellation& c = rows[0];
  EXPECT_EQ(c.time, "2026-12-22 10:00:00");
  EXPECT_EQ(c.lotId, "LOT-1");
  EXPECT_EQ(c.userName, "op01");
  EXPECT_EQ(c.reasonCode, "CS01");
  // CS01 is also an OV_Scrap code with the text "Etch defect", so this fails if the description is
  // looked up by code alone.
  EXPECT_EQ(c.descriptionEng, "Scrapped by misjudgement");
  EXPECT_EQ(c.descriptionChi, "误判报废，复判合格");
  EXPECT_EQ(c.comment, "复判合格, \"ok\"");
  EXPECT_EQ(c.groupHisKey, key);
  EXPECT_EQ(c.workstation, "WS01.1234");
  // The scrap part describes the original scrap, not its cancellation: its user is op09 and its
  // reason SC01, against op01 and CS01 of the press.
  ASSERT_EQ(c.scraps.size(), 1u);
  EXPECT_EQ(c.scraps[0].scrapDate, "2026-12-01 08:00:00");
  EXPECT_EQ(c.scraps[0].scrapUser, "op09");
  EXPECT_EQ(c.scraps[0].quantity, 5);
  EXPECT_EQ(c.scraps[0].reasonCode, "SC01");
  EXPECT_TRUE(c.complete());
}

// A cancellation stopped part way (or records lost since) is reported with what it lacks.
TEST_F(CancellationReport, WhatIsMissingIsNamed) {
  struct Case {
    const char* name;
    Writes writes;
    std::vector<CancellationRecord> missing;
  };
  using R = CancellationRecord;
  // The flags stand for history record, reason row, attribute change and scrap row. The missing
  // records are listed in that same order, and the vectors are compared in order, so a report that
  // lists them differently fails.
  const std::vector<Case> cases = {
      {"stopped after the history record",
       {true, false, false, false},
       {R::ReasonRow, R::LotScrapChange, R::ScrapRows}},
      {"stopped before the attribute change", {true, true, false, false}, {R::LotScrapChange, R::ScrapRows}},
      {"scrap update rolled back", {true, true, true, false}, {R::ScrapRows}},
      {"reason row lost", {true, false, true, true}, {R::ReasonRow}},
      {"host record lost", {false, true, false, true}, {R::WipHistory, R::LotScrapChange}},
  };
  int sequence = 200;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The report below is read without a filter, so rows left from the previous case would break
    // the expected count of one.
    db->ExecuteSql("DELETE FROM FW_ATTRIBUTE_HISTORY", {}, 0);
    db->ExecuteSql("DELETE FROM FW_WIP_HISTORY", {}, 0);
    db->ExecuteSql("DELETE FROM MES_TXN_REASON", {}, 0);
    db->ExecuteSql("DELETE FROM MES_SCRAP", {}, 0);
    const std::string key = keyOf(++sequence, 1, "+++++++++++++++++WS02.01+");
    write({"LOT-2", "op02", "CS02", "2026-12-22 11:00:00", key, c.writes});
    const auto rows = report();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].missing, c.missing);
    EXPECT_EQ(rows[0].groupHisKey, key);
    // These hold in every case, whichever record is gone. In "host record lost" there is no
    // history row: the lot can then come only from the scrap row, and the reason code CS02 from
    // the reason row.
    EXPECT_EQ(rows[0].lotId, "LOT-2");
    EXPECT_EQ(rows[0].userName, "op02");
    EXPECT_EQ(rows[0].reasonCode, "CS02");
    EXPECT_EQ(rows[0].descriptionChi, "复检合格");
  }
}

// Two presses on one lot in one second: the first stopped after its history record, the second went
// through. Each press's records stay with its own key, the attribute change with the later press.
TEST_F(CancellationReport, EachPressOfOneLotKeepsItsOwnRecords) {
  const std::string first = keyOf(300, 1, "++++++++++++++++WS01.1234+");
  const std::string second = keyOf(301, 2, "++++++++++++++++WS01.1234+");
  // Lot, user and time are the same in both presses, so only the key and the history id can tell
  // their records apart.
  write({"LOT-3", "op01", "CS01", "2026-12-22 09:00:00", first, {true, false, false, false}});
  write({"LOT-3", "op01", "CS02", "2026-12-22 09:00:00", second, {}});
  const auto rows = report();
  ASSERT_EQ(rows.size(), 2u);
  // With equal times, the press written first is expected first.
  EXPECT_EQ(rows[0].groupHisKey, first);
  EXPECT_EQ(rows[0].missing, (std::vector<CancellationRecord>{CancellationRecord::ReasonRow,
                                                              CancellationRecord::LotScrapChange,
                                                              CancellationRecord::ScrapRows}));
  EXPECT_EQ(rows[1].groupHisKey, second);
  EXPECT_TRUE(rows[1].complete());
  // The lot's one scrap row carries the second key, so it must not show up under the first press
  // as well.
  EXPECT_EQ(rows[1].scraps.size(), 1u);
}

// A press whose key could not be built has none: it joins no reason row or scrap that also lacks one.
TEST_F(CancellationReport, AnEmptyKeyJoinsNothing) {
  // All four records are written, three of them with an empty key.
  write({"LOT-4", "op01", "CS01", "2026-12-22 09:00:00", "", {}});
  const auto rows = report();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].workstation, "");
  // The reason row and the scrap row exist but count as missing, because an empty key matches
  // nothing. The attribute change is still found, since it is tied by history id and not by key.
  EXPECT_EQ(rows[0].missing,
            (std::vector<CancellationRecord>{CancellationRecord::ReasonRow, CancellationRecord::ScrapRows}));
}

TEST_F(CancellationReport, FiltersLimitTheRows) {
  // The times sit on the edges of 2026-12-21: one second before it, its first second, its last
  // second, and the first second after it.
  write({"LOT-A", "op01", "CS01", "2026-12-20 23:59:59", keyOf(1, 1, "++++++++++++++++WS01.1234+"), {}});
  write({"LOT-B", "op02", "CS02", "2026-12-21 00:00:00", keyOf(2, 1, "+++++++++++++++++WS02.01+"), {}});
  write({"LOT-C", "op03", "CS01", "2026-12-21 23:59:59", keyOf(3, 1, "+++++++++++++++++WS02.01+"), {}});
  write({"LOT-D", "op01", "CS02", "2026-12-22 00:00:00", keyOf(4, 2, "++++++++++++++++WS01.1234+"), {}});
  // Only the site holds this one; its time and user are those of the scrap cancellation.
  write({"LOT-E",
         "op02",
         "CS01",
         "2026-12-21 12:00:00",
         keyOf(5, 3, "++++++++++++++++WS01.1234+"),
         {false, true, false, true}});
  struct Case {
    const char* name;
    ReportFilter filter;
    std::vector<std::string> lots;
  };
  // The lower bound is inclusive and the upper one exclusive. For "one day" they are 2026-12-21
  // 00:00:00 and 2026-12-22 00:00:00, so LOT-B is in and LOT-D is out. "to a minute" ends before
  // 00:01:00 and keeps LOT-B. LOT-E is written last but expected between LOT-B and LOT-C, because
  // rows are ordered by time.
  const std::vector<Case> cases = {
      {"none", {}, {"LOT-A", "LOT-B", "LOT-E", "LOT-C", "LOT-D"}},
      {"one day",
       {.from = meshost::lowerTimeBound("2026-12-21"), .until = meshost::upperTimeBound("2026-12-21")},
       {"LOT-B", "LOT-E", "LOT-C"}},
      {"from a second", {.from = meshost::lowerTimeBound("2026-12-21 23:59:59")}, {"LOT-C", "LOT-D"}},
      {"to a minute", {.until = meshost::upperTimeBound("2026-12-21 00:00")}, {"LOT-A", "LOT-B"}},
      {"user", {.user = "op02"}, {"LOT-B", "LOT-E"}},
      {"reason", {.reasonCode = "CS01"}, {"LOT-A", "LOT-E", "LOT-C"}},
      {"lot", {.lotId = "LOT-E"}, {"LOT-E"}},
      {"user and reason", {.user = "op01", .reasonCode = "CS02"}, {"LOT-D"}},
      {"nobody", {.user = "nobody"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(lots(report(c.filter)), c.lots);
  }
}

// The verdict of the site's checks on each press: what the lot holds besides the press's records
// (its Lot_Scrap, an active scrap row, the time of its status) decides it.
TEST_F(CancellationReport, EachPressCarriesTheVerdictOfTheLotsChecks) {
  struct Case {
    const char* name;
    Writes writes;
    std::string lotScrap;    // the lot's attribute afterwards
    bool activeRow;          // a scrap row of the lot left active
    std::string statusTime;  // MES_LOT_INFO.ModifyDate
    bool consistent;
    std::string state;
  };
  // clang-format off
  const std::vector<Case> cases = {
      {"went through",                          {},                         "N", false, "2026-12-22 10:00:05", true,  "cancelled"},
      {"stopped inside the scrap update",       {true, true, true, false},  "N", true,  "2026-12-01 00:00:00", false, "half-done: 1 scrap row still active"},
      {"stopped before the status",             {},                         "N", false, "2026-12-01 00:00:00", false, "half-done: lot status not written"},
      {"stopped before the attribute change",   {true, true, false, false}, "Y", true,  "2026-12-01 00:00:00", true,  "failed press"},
      {"cancelled, the lot scrapped again since", {},                       "Y", true,  "2026-12-22 10:00:05", true,  "earlier cancellation"},
      {"host record lost",                      {false, true, false, true}, "N", false, "2026-12-22 10:00:05", false, "no WIP history record"},
  };
  // clang-format on
  int sequence = 400;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string lot = "LOT-V" + std::to_string(++sequence);
    addLot(lot, c.lotScrap, c.activeRow, c.statusTime);
    write({lot, "op01", "CS01", "2026-12-22 10:00:00", keyOf(sequence, 1, "++++++++++++++++WS01.1234+"),
           c.writes});
    const auto rows = report({{}, {}, {}, {}, lot});
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].consistent, c.consistent);
    EXPECT_EQ(rows[0].state, c.state);
  }
}

// The report reads each lot's checks beside its presses and narrows the lot's presses to those its
// verdict turns on: the state of every press must still be the verdict of the lot's own checks,
// with several presses per lot, lots interleaved in time, and filters that leave some of a lot's
// presses out of the report (the verdict still counts them).
TEST_F(CancellationReport, TheStateOfEveryPressIsTheVerdictOfItsLotsOwnChecks) {
  const Writes full{}, failed{true, true, false, false}, changedOnly{true, true, true, false},
      historyOnly{true, false, false, false}, rowsOnly{true, true, false, true};
  struct Lot {
    const char* name;
    std::vector<Writes> presses;  // oldest first
    std::string lotScrap;
    bool activeRow;
    bool statusWritten;
  };
  // clang-format off
  const std::vector<Lot> lots = {
      {"cancelled twice",                        {full, full},                  "N", false, true},
      {"failed, then cancelled",                 {failed, full},                "N", false, true},
      {"cancelled, then a failed press",         {full, failed},                "N", false, true},
      {"cancelled, scrapped again since",        {full, failed},                "Y", true,  true},
      {"half-done under the latest change",      {full, changedOnly},           "N", true,  false},
      {"rows of one press, change of a later",   {full, changedOnly, failed},   "N", false, true},
      {"rows cancelled again by a later press",  {full, rowsOnly},              "N", false, true},
      {"status not written",                     {failed, full},                "N", false, false},
      {"no press to complete under",             {historyOnly, historyOnly},    "N", true,  true},
      {"rows active, no change on record",       {failed, failed},              "N", true,  true},
      {"only failed presses",                    {failed, failed, failed},      "Y", true,  true},
  };
  // clang-format on
  meshost::LotStore store(db);
  int sequence = 600;
  for (std::size_t i = 0; i < lots.size(); ++i) {
    const Lot& lot = lots[i];
    addLot("LOT-I" + std::to_string(i), lot.lotScrap, lot.activeRow,
           lot.statusWritten ? "2026-12-23 00:00:00" : "2026-12-01 00:00:00");
  }
  // Press p of every lot, then press p + 1 of every lot: the lots' rows interleave in time.
  for (std::size_t p = 0; p < 3; ++p)
    for (std::size_t i = 0; i < lots.size(); ++i) {
      if (p >= lots[i].presses.size()) continue;
      std::ostringstream time;
      time << "2026-12-22 1" << p << ":00:" << std::setw(2) << std::setfill('0') << i;
      write({"LOT-I" + std::to_string(i), p % 2 ? "op02" : "op01", "CS01", time.str(),
             keyOf(++sequence, 1, "++++++++++++++++WS01.1234+"), lots[i].presses[p]});
    }

  const std::vector<std::pair<const char*, ReportFilter>> filters = {
      {"none", {}},
      {"from the second presses on", {.from = meshost::lowerTimeBound("2026-12-22 11:00")}},
      {"the first presses only", {.until = meshost::upperTimeBound("2026-12-22 10:59")}},
      {"one user", {.user = "op02"}},
      {"one lot", {.lotId = "LOT-I5"}},
  };
  std::set<std::string> states;
  for (const auto& [name, filter] : filters) {
    SCOPED_TRACE(name);
    const auto rows = report(filter);
    ASSERT_FALSE(rows.empty());
    for (const Cancellation& row : rows) {
      SCOPED_TRACE(row.lotId + " " + row.time);
      const meshost::PressVerdict verdict =
          meshost::verdictOf(meshost::checkLotCancellation(store, row.lotId), row);
      EXPECT_EQ(row.state, verdict.state);
      EXPECT_EQ(row.consistent, verdict.consistent);
      states.insert(row.state);
    }
  }
  // Every verdict a press can get is among them.
  EXPECT_EQ(states,
            (std::set<std::string>{"cancelled", "earlier cancellation", "failed press",
                                   "half-done: 1 scrap row still active", "half-done: lot status not written",
                                   "inconsistent: Lot_Scrap N with 1 scrap row active"}));
}

TEST(CancellationReportParts, WorkstationIsTheKeysClientField) {
  // The name may itself hold dots and hyphens, so neither ends it; only the padding is stripped.
  // The five-digit counter puts the client field one character further on, which a fixed offset
  // would miss. A key with too few parts gives an empty name.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {keyOf(121, 1, "++++++++++++++++WS01.1234+"), "WS01.1234"},
      {keyOf(121, 10000, "++++++++++WS-ETCH-01.A++++"), "WS-ETCH-01.A"},
      {keyOf(121, 1, "+++++++++++++++++++++WS9++"), "WS9"},
      {"", ""},
      {"051.000.021", ""},
  };
  for (const auto& [key, workstation] : cases) EXPECT_EQ(meshost::workstationOfKey(key), workstation) << key;
}

TEST(CancellationReportParts, DatesBecomeTimeBounds) {
  struct Case {
    const char* date;
    std::optional<std::string> lower, upper;
  };
  // The upper bound is the start of the next unit at the precision given: the next day for a date,
  // the next minute for hh:mm, the next second for hh:mm:ss. Carries run through, so 2026-12-31
  // ends at 2027-01-01 00:00:00. A 'T' separator and a trailing space are accepted, but a day that
  // does not exist is refused, not rolled over into March.
  const std::vector<Case> cases = {
      {"2026-12-31", "2026-12-31 00:00:00", "2027-01-01 00:00:00"},
      {"2026-02-28 23:59", "2026-02-28 23:59:00", "2026-03-01 00:00:00"},
      {"2026-12-22T10:11:12", "2026-12-22 10:11:12", "2026-12-22 10:11:13"},
      {"2026-02-30", std::nullopt, std::nullopt},
      {"22.12.2026", std::nullopt, std::nullopt},
      {"2026-12-22 25:00", std::nullopt, std::nullopt},
      // A local time that daylight-saving time skips in some zones is still a time of the site's texts.
      {"2026-03-29 02:30", "2026-03-29 02:30:00", "2026-03-29 02:31:00"},
      {"2026-12-22 10:11:12 ", "2026-12-22 10:11:12", "2026-12-22 10:11:13"},
      {"2026-12-22 10:1", std::nullopt, std::nullopt},
      {"", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(meshost::lowerTimeBound(c.date), c.lower) << c.date;
    EXPECT_EQ(meshost::upperTimeBound(c.date), c.upper) << c.date;
  }
}

}  // namespace
