// CancellationReport: every cancel-scrap transaction of the site, one row each, with the records
// it left in the host (WIP history, Lot_Scrap change) and in the site (MES_TXN_REASON row, the
// MES_SCRAP rows it cancelled), joined by the group history key. What `mes-host report` prints.
//
// A cancellation is a WIP history record of the rule OV_CancelScrap; a group history key found on
// cancelled MES_SCRAP rows without such a record is reported as well, as a cancellation whose host
// record is missing. A reason row alone is not taken for one: MES_TXN_REASON holds the reasons of
// every rule. Site records are joined only by a non-empty key, so a record without a key joins
// nothing; the Lot_Scrap change is the one the host tied to the WIP history record (HISTORY_ID).
//
// The reads are indexed: the WIP history by rule and time (or by lot), the other tables by key or
// by history record; each lot's checks are read once, whatever the number of its presses.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "host/MesDatabase.h"
#include "sitestore/LotStore.h"

namespace meshost {

// What a report is limited to; every limit that is set must hold.
struct ReportFilter {
  std::optional<std::string> from{};   // earliest time, "YYYY-MM-DD HH:MM:SS", inclusive
  std::optional<std::string> until{};  // latest time, "YYYY-MM-DD HH:MM:SS", exclusive
  std::optional<std::string> user{};
  std::optional<std::string> reasonCode{};
  std::optional<std::string> lotId{};
};

// The bound of a --from or --to DATE: "YYYY-MM-DD", "YYYY-MM-DD HH:MM" or "YYYY-MM-DD HH:MM:SS"
// (a "T" may stand for the blank). A lower bound is the first second it names, an upper bound
// the second after the last one it names (the next day for a date), so that --to includes it.
// Nothing for a text that is not such a date.
std::optional<std::string> lowerTimeBound(const std::string& date);
std::optional<std::string> upperTimeBound(const std::string& date);

struct CancelledScrap {
  std::int64_t scrapId = 0;
  std::string scrapDate;
  std::string scrapUser;
  std::optional<std::int64_t> quantity;
  std::string reasonCode;  // the scrap's own reason
};

// The four records a complete cancellation leaves.
enum class CancellationRecord { WipHistory, ReasonRow, LotScrapChange, ScrapRows };
const char* recordName(CancellationRecord record);  // "WIP history", "MES_TXN_REASON", ...

struct Cancellation {
  std::int64_t historyId = 0;  // the WIP history record; 0 when the host has none
  std::string time;            // of the WIP history record (of the scrap cancellation without one)
  std::string lotId;
  std::string userName;
  std::string reasonCode;
  std::string descriptionEng;  // of the reason code in the catalogue, category OV_CancelScrap
  std::string descriptionChi;
  std::string comment;
  std::string groupHisKey;
  std::string workstation;  // the key's client field
  std::vector<CancelledScrap> scraps;

  // Which records were found.
  bool hasWipHistory = false;
  bool hasReasonRow = false;
  bool hasLotScrapChange = false;  // a change of Lot_Scrap to "N" made in the WIP history transaction
  // What is missing; empty when all four records are there.
  std::vector<CancellationRecord> missing;
  bool complete() const noexcept { return missing.empty(); }

  // The verdict of the site's cancellation checks on this press (CancellationCompleteness.h): a
  // failed press that left the lot scrapped is consistent although records are missing, a half-done
  // cancellation is not. state says which, in a few words ("cancelled", "failed press",
  // "half-done: 2 scrap rows still active", ...).
  bool consistent = false;
  std::string state;
};

// The ClientId in a group history key's client field ("++++WS01.1234+" gives "WS01.1234"); ""
// for a text that is not a key.
std::string workstationOfKey(const std::string& key);

// Takes one cancellation of a report, valid during the call only.
using CancellationReader = std::function<void(const Cancellation&)>;

// The site's cancellations that the filter lets through, oldest first, read through the store's
// connection in one statement and handed to onRow one at a time as their rows are read: none is
// kept, so a report of any size takes the memory of one cancellation. onRow must not use the
// store's connection. Database failures pass on, also after some cancellations were handed over.
void readCancellations(const LotStore& store, const ReportFilter& filter, const CancellationReader& onRow);

// The same, all of them at once.
std::vector<Cancellation> cancellationReport(const LotStore& store, const ReportFilter& filter);

}  // namespace meshost
