// CancellationCheck: tells, from what the host store and the site tables hold about a lot, a
// consistent cancel-scrap from one that a host killed in the middle of OK left half-done. It only
// reads. Reconcile (meshost/Reconcile.h) completes what it finds half-done; a cancellation report
// can show the same verdict per lot and per press.
//
// What one press of OK writes, and which states that leaves, is cancelscrap/PressState.h. A
// press that stopped before its Lot_Scrap change leaves the lot scrapped: that is what a failed
// press leaves, consistent, and the lot can be cancelled by a new press. A press that lost a race
// to another workstation's (its update of the scrap rows found them cancelled under the other key)
// is consistent as well.
//
// Which press a half-done cancellation belongs to: the lot's latest press whose Lot_Scrap change to
// "N" is tied to its WIP history record (FW_ATTRIBUTE_HISTORY.HISTORY_ID), else (Lot_Scrap changed
// without such a tie) the latest press with its reason row, since a press reaches its Lot_Scrap
// change only after its reason row. The cancellation of a lot whose rows are all cancelled (or
// that has none): the latest press that changed Lot_Scrap to "N", unless the rows carry the key
// of a later press; else the latest press whose key the rows carry; else the latest press with its
// reason row. Since the host changes Lot_Scrap only from the value the press read, of presses on
// one scrap only one changes it from "Y", and only the same dialog's further presses change it
// again. The status counts as written since the press when MES_LOT_INFO.ModifyDate is not
// earlier than the press's WIP history time (both "YYYY-MM-DD HH:MM:SS" server times).
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "ado/Recordset.h"
#include "cancelscrap/PressState.h"
#include "sitestore/LotStore.h"

namespace meshost {

using cancelscrap::CancellationState;

// The records of one press of OK, tied by its group history key.
struct CancelPress {
  WipHistoryRecord history;      // key, user and time of the press
  bool reasonRow = false;        // a MES_TXN_REASON row carries the key
  bool lotScrapChanged = false;  // the press changed Lot_Scrap to "N" (a change tied to its record)
  int scrapRowsCancelled = 0;    // MES_SCRAP rows of the lot cancelled under the key
};

struct LotCancellation {
  std::string lotId;
  std::optional<std::string> lotScrap;      // the host attribute; nullopt: the lot has none
  std::vector<CancelPress> presses;         // the lot's OV_CancelScrap presses, oldest first
  std::size_t pressCount = 0;               // the lot's presses on record (presses may hold fewer)
  int scrapRows = 0;                        // MES_SCRAP rows of the lot
  int activeScrapRows = 0;                  // of them not cancelled (DELETEFLAG other than 'Y')
  std::optional<std::string> statusTime;    // MES_LOT_INFO.ModifyDate; nullopt: the lot has no row
  std::optional<std::size_t> cancellation;  // index in presses of the lot's (half-done) cancellation
  CancellationState state = CancellationState::NoCancellation;

  // NoCancellation, StillScrapped and Cancelled; every other press on the lot is a failed one.
  bool consistent() const noexcept;
  // Reconcile can complete it: ScrapRowsActive and StatusNotWritten.
  bool halfDone() const noexcept;
  const CancelPress* cancellationPress() const noexcept;
  // What was found, in a few words: "still scrapped (...), 2 other presses on record", "half-done
  // cancellation under KEY: Lot_Scrap N while 1 scrap row is active", ...
  std::string describe() const;
};

// Reads the lot's records through the store's connection and gives the verdict. The lot need not
// be in the host any more. Database errors raise the database's failure.
LotCancellation checkLotCancellation(const LotStore& store, const std::string& lotId);

// The same for several lots at once, by lot id (each id once, however often it is given): the
// records are read with four statements per batch of up to 256 lots, whatever the lots hold.
std::map<std::string, LotCancellation> checkLotCancellations(const LotStore& store,
                                                             const std::vector<std::string>& lotIds);

// The checks of the lots of many presses inside one statement that reads the presses (the
// report's): the lots' records are read once per lot whatever the number of its presses, and the
// statement's rows need not come lot by lot.
//   lotChecksTable(lotIds): a derived table (parenthesised, to be given an alias) of one row per lot
//     with OV_CancelScrap presses among the lot ids that the SELECT lotIds yields; its placeholders
//     are the rule name, then those of lotIds. Its LotChecksColumns columns start with the lot id.
//   lotChecksOf(row, at, press): the checks of the lot of press from such a row's columns (from
//     position at), with the verdict. The lot's presses are press and, of the others, the latest
//     of each kind decide() looks at (with a Lot_Scrap change, with scrap rows cancelled under its
//     key, with a reason row), each marked as such: decide() only ever picks the latest press of a
//     kind, so its verdict is the one the lot gets with all of them. pressCount counts them all.
inline constexpr std::size_t LotChecksColumns = 18;
std::string lotChecksTable(const std::string& lotIds);
LotCancellation lotChecksOf(const ado::Recordset::Row& row, std::size_t at, CancelPress press);

// The lots with at least one OV_CancelScrap press, by lot id.
std::vector<std::string> lotsWithCancelPresses(const LotStore& store);

// Whether the lot has at least one OV_CancelScrap press: one statement. A lot without one is never
// half done, so there is nothing to complete and its records need not be read.
bool hasCancelPress(const LotStore& store, const std::string& lotId);

}  // namespace meshost
