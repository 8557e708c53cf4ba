// The cancellation checks of many lots at once over a real site database: each lot keeps the
// verdict it gets when checked alone, whichever batch it is read in and whatever its neighbours hold.
#include <gtest/gtest.h>

#include "ConnectedDatabase.h"
#include "cancellations/CancellationCheck.h"
#include "sitestore/LotStore.h"

namespace {

using meshost::CancellationState;

// One press of OK on a lot, and which of its records it left.
struct Press {
  std::string key, time;
  bool reasonRow = true, lotScrapChange = true, rowsCancelled = true;
};

struct Case {
  const char* name;
  std::optional<std::string> lotScrap;  // nullopt: the lot is not in the host
  bool activeRow;                       // a scrap row of the lot left active
  std::optional<std::string> statusTime;
  std::vector<Press> presses;
  CancellationState state;
  std::optional<std::size_t> cancellation;
};

class CancellationChecks : public test_support::ConnectedDatabase {
 protected:
  void make(const std::string& lot, const Case& c) {
    meshost::LotStore store(db);
    if (c.lotScrap) {
      store.addLot(lot, "Active");
      store.setAttribute(lot, "Lot_Scrap", *c.lotScrap);
    }
    if (c.activeRow)
      db->ExecuteSql(
          "INSERT INTO MES_SCRAP (SCRAPLOTID, SCRAPDATE, SCRAPUSER, SCRAPQTY) VALUES (?, ?, 'op9', 1)",
          {lot, "2026-12-01 08:00:00"}, 0);
    if (c.statusTime)
      db->ExecuteSql(
          "INSERT INTO MES_LOT_INFO (LotId, OVLotStatus, ModifyDate, ModifyUser) VALUES (?, 'W', ?, 'op01')",
          {lot, *c.statusTime}, 0);
    for (const Press& p : c.presses) {
      const std::string key = lot + "." + p.key;
      db->ExecuteSql(
          "INSERT INTO FW_WIP_HISTORY (LOTID, RULE_NAME, USER_NAME, GROUPHISTKEY, REASON_CODE, DESCRIPTION, "
          "COMMENTS, TXN_TIME) VALUES (?, 'OV_CancelScrap', 'op01', ?, 'CS01', 'd', 'c', ?)",
          {lot, key, p.time}, 0);
      if (p.reasonRow)
        db->ExecuteSql(
            "INSERT INTO MES_TXN_REASON (GROUPHISTKEY, REASONCODE, COMMENTS) VALUES (?, 'CS01', 'c')", {key},
            0);
      if (p.lotScrapChange)
        db->ExecuteSql(
            "INSERT INTO FW_ATTRIBUTE_HISTORY (LOTID, NAME, OLD_VALUE, NEW_VALUE, USER_NAME, HISTORY_ID, "
            "TXN_TIME) "
            "SELECT LOTID, 'Lot_Scrap', 'Y', 'N', 'op01', HISTORY_ID, TXN_TIME FROM FW_WIP_HISTORY "
            "WHERE GROUPHISTKEY = ?",
            {key}, 0);
      if (p.rowsCancelled)
        db->ExecuteSql(
            "INSERT INTO MES_SCRAP (SCRAPLOTID, SCRAPDATE, SCRAPUSER, SCRAPQTY, DELETEFLAG, "
            "GROUPHISTKEY_CANCEL, "
            "CANCELDATE, CANCELUSER) VALUES (?, '2026-12-01 08:00:00', 'op9', 1, 'Y', ?, ?, 'op01')",
            {lot, key, p.time}, 0);
    }
  }
};

TEST_F(CancellationChecks, EachLotOfABatchGetsItsOwnVerdict) {
  const std::string t1 = "2026-12-20 10:00:00", t2 = "2026-12-21 10:00:00", late = "2026-12-22 00:00:00";
  const Press failed{"1", t1, true, false, false};
  // clang-format off
  const std::vector<Case> cases = {
      {"never pressed",                  "Y",          true,  late,         {},                       CancellationState::NoCancellation,    {}},
      {"not in the host, no records",    std::nullopt, false, std::nullopt, {},                       CancellationState::NoCancellation,    {}},
      {"a failed press",                 "Y",          true,  late,         {failed},                 CancellationState::StillScrapped,     {}},
      {"went through",                   "N",          false, late,         {{"1", t1}},              CancellationState::Cancelled,         0},
      {"failed, then went through",      "N",          false, late,         {failed, {"2", t2}},      CancellationState::Cancelled,         1},
      {"stopped inside the scrap update", "N",         true,  late,         {{"1", t1, true, true, false}}, CancellationState::ScrapRowsActive, 0},
      {"stopped before the status",      "N",          false, "2026-12-01 00:00:00", {{"1", t1}},     CancellationState::StatusNotWritten,  0},
      {"no press to complete under",     "N",          true,  late,         {},                       CancellationState::NoPressToComplete, {}},
  };
  // clang-format on

  // Neighbours that sort between the cases, so that the cases fall into the first and the last of
  // the batches: lots not in the host with a press each and a scrap row it cancelled.
  db->ExecuteSql(
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300) "
      "INSERT INTO FW_WIP_HISTORY (LOTID, RULE_NAME, USER_NAME, GROUPHISTKEY, TXN_TIME) "
      "SELECT 'LOT-M' || i, 'OV_CancelScrap', 'op02', 'M.' || i, '2026-12-19 10:00:00' FROM n",
      {}, 0);
  db->ExecuteSql(
      "INSERT INTO MES_SCRAP (SCRAPLOTID, SCRAPDATE, SCRAPUSER, DELETEFLAG, GROUPHISTKEY_CANCEL) "
      "SELECT LOTID, TXN_TIME, 'op9', 'Y', GROUPHISTKEY FROM FW_WIP_HISTORY WHERE USER_NAME = 'op02'",
      {}, 0);
  std::vector<std::string> lotIds;
  for (int i = 1; i <= 300; ++i) lotIds.push_back("LOT-M" + std::to_string(i));
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const std::string lot = (i % 2 ? "LOT-Z" : "LOT-A") + std::to_string(i);
    make(lot, cases[i]);
    lotIds.push_back(lot);
    lotIds.push_back(lot);  // given twice, checked once
  }

  const meshost::LotStore store(db);
  const auto lots = meshost::checkLotCancellations(store, lotIds);
  EXPECT_EQ(lots.size(), 300 + cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    const std::string lot = (i % 2 ? "LOT-Z" : "LOT-A") + std::to_string(i);
    const auto found = lots.find(lot);
    ASSERT_NE(found, lots.end());
    const meshost::LotCancellation& batch = found->second;
    EXPECT_EQ(batch.lotId, lot);
    EXPECT_EQ(batch.state, c.state);
    EXPECT_EQ(batch.cancellation, c.cancellation);
    EXPECT_EQ(batch.presses.size(), c.presses.size());
    EXPECT_EQ(batch.activeScrapRows, c.activeRow ? 1 : 0);
    EXPECT_EQ(batch.lotScrap, c.lotScrap);
    EXPECT_EQ(batch.statusTime, c.statusTime);
    // Checked alone, the lot gets the same.
    const meshost::LotCancellation alone = meshost::checkLotCancellation(store, lot);
    EXPECT_EQ(alone.state, batch.state);
    EXPECT_EQ(alone.describe(), batch.describe());
    // The run's own reconcile skips a lot without a press: such a lot is never half done.
    EXPECT_EQ(meshost::hasCancelPress(store, lot), !c.presses.empty());
    if (batch.halfDone()) {
      EXPECT_TRUE(meshost::hasCancelPress(store, lot));
    }
  }
  for (int i = 1; i <= 300; ++i) {
    const meshost::LotCancellation& lot = lots.at("LOT-M" + std::to_string(i));
    ASSERT_EQ(lot.presses.size(), 1u) << lot.lotId;
    EXPECT_EQ(lot.presses[0].history.groupHisKey, "M." + std::to_string(i));
    EXPECT_EQ(lot.presses[0].scrapRowsCancelled, 1) << lot.lotId;
    EXPECT_EQ(lot.state, CancellationState::StillScrapped) << lot.lotId;
  }
}

}  // namespace
