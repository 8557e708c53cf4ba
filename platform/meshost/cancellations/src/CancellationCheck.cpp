#include "cancellations/CancellationCheck.h"

#include <algorithm>

#include "ado/Recordset.h"
#include "cancelscrap/Statements.h"

namespace meshost {

namespace {

std::int64_t whole(const ado::Variant& v) {
  return v.isNull() || v.isEmpty() ? 0 : v.toInteger();
}

std::string plural(int n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// The index of the latest press that satisfies keep, or nothing.
template <class Keep>
std::optional<std::size_t> latest(const std::vector<CancelPress>& presses, Keep keep) {
  for (std::size_t i = presses.size(); i-- > 0;)
    if (keep(presses[i])) return i;
  return std::nullopt;
}

}  // namespace

bool LotCancellation::consistent() const noexcept {
  return cancelscrap::isConsistent(state);
}

bool LotCancellation::halfDone() const noexcept {
  return cancelscrap::isHalfDone(state);
}

const CancelPress* LotCancellation::cancellationPress() const noexcept {
  return cancellation ? &presses[*cancellation] : nullptr;
}

std::string LotCancellation::describe() const {
  const int others = static_cast<int>(pressCount) - (cancellation ? 1 : 0);
  const std::string onRecord =
      others > 0 ? ", " + plural(others, "other press", "other presses") + " on record" : "";
  const CancelPress* press = cancellationPress();
  const std::string under = press ? " under " + press->history.groupHisKey : "";
  switch (state) {
    case CancellationState::NoCancellation:
      return "no cancel-scrap recorded" + onRecord;
    case CancellationState::StillScrapped:
      return "still scrapped (Lot_Scrap " + (lotScrap ? *lotScrap : std::string("absent")) + ", " +
             plural(activeScrapRows, "active scrap row", "active scrap rows") + ")" + onRecord;
    case CancellationState::Cancelled:
      return "cancelled" + under +
             (press ? " by " + press->history.userName + " at " + press->history.time : "") + ", consistent" +
             onRecord;
    case CancellationState::ScrapRowsActive:
      return "half-done cancellation" + under + ": Lot_Scrap N while " +
             plural(activeScrapRows, "scrap row is", "scrap rows are") + " still active" + onRecord;
    case CancellationState::StatusNotWritten:
      return "half-done cancellation" + under + ": the site lot status was not written after it" + onRecord;
    case CancellationState::NoPressToComplete:
      return "Lot_Scrap N while " + plural(activeScrapRows, "scrap row is", "scrap rows are") +
             " still active, and no cancel-scrap press to complete them under";
  }
  return {};
}

namespace {

// What the site holds under the key of a press w; a press without a key has none of it.
constexpr const char* ReasonRowOfW =
    "w.GROUPHISTKEY <> '' AND EXISTS (SELECT 1 FROM MES_TXN_REASON r WHERE r.GROUPHISTKEY = w.GROUPHISTKEY)";
constexpr const char* LotScrapChangedOfW =
    "w.GROUPHISTKEY <> '' AND EXISTS (SELECT 1 FROM FW_ATTRIBUTE_HISTORY a WHERE a.HISTORY_ID = w.HISTORY_ID"
    " AND a.NAME = 'Lot_Scrap' AND a.NEW_VALUE = 'N')";
// The count of the lot's scrap rows cancelled under the key (asked only of a press with a key).
constexpr const char* RowsCancelledOfW =
    "(SELECT COUNT(*) FROM MES_SCRAP s WHERE s.SCRAPLOTID = w.LOTID AND s.DELETEFLAG = 'Y'"
    " AND s.GROUPHISTKEY_CANCEL = w.GROUPHISTKEY)";

// Lots are read in batches of at most this many. A batch's list of lot ids is padded to a power of
// two with its last id, so that a few statement texts serve every batch and stay prepared.
constexpr std::size_t LotBatch = 256;

std::string lotList(std::size_t n) {
  std::string list = "(?";
  for (std::size_t i = 1; i < n; ++i) list += ", ?";
  return list + ")";
}

host::Values paddedBatch(std::vector<std::string>::const_iterator first,
                         std::vector<std::string>::const_iterator last) {
  host::Values values(first, last);
  std::size_t size = 1;
  while (size < values.size()) size *= 2;
  while (values.size() < size) values.push_back(values.back());
  return values;
}

// The lot's verdict from what its records hold (see the top of the header).
void decide(LotCancellation& lot) {
  const auto withReason = [](const CancelPress& p) { return p.reasonRow; };
  if (lot.lotScrap != "N") {
    lot.state = lot.pressCount == 0 ? CancellationState::NoCancellation : CancellationState::StillScrapped;
  } else if (lot.activeScrapRows > 0) {
    lot.cancellation = latest(lot.presses, [](const CancelPress& p) { return p.lotScrapChanged; });
    if (!lot.cancellation) lot.cancellation = latest(lot.presses, withReason);
    lot.state = lot.cancellation ? CancellationState::ScrapRowsActive : CancellationState::NoPressToComplete;
  } else {
    // The press that changed Lot_Scrap last, unless the rows carry the key of a later one; a press
    // of the owning dialog that ran again after its rows were completed is the later change.
    const auto changed = latest(lot.presses, [](const CancelPress& p) { return p.lotScrapChanged; });
    const auto rowsUnder = latest(lot.presses, [](const CancelPress& p) { return p.scrapRowsCancelled > 0; });
    lot.cancellation = changed && (!rowsUnder || *changed > *rowsUnder) ? changed : rowsUnder;
    if (!lot.cancellation) lot.cancellation = latest(lot.presses, withReason);
    const CancelPress* press = lot.cancellationPress();
    if (!press) {
      lot.state = CancellationState::NoCancellation;
    } else {
      const bool statusStale = lot.statusTime && *lot.statusTime < press->history.time;
      lot.state = statusStale ? CancellationState::StatusNotWritten : CancellationState::Cancelled;
    }
  }
}

// Reads the records of one batch of lots into lots (which holds an entry for each of them).
void readBatch(host::MesDatabase& db, const host::Values& batch,
               std::map<std::string, LotCancellation>& lots) {
  const std::string in = lotList(batch.size());
  const auto lotOf = [&](const ado::Recordset& rs, const char* field) -> LotCancellation* {
    const auto it = lots.find(rs.Field(field).toTextOrEmpty());
    return it == lots.end() ? nullptr : &it->second;
  };

  auto scrap = db.OpenRecordset(
      "SELECT LOTID, VALUE FROM FW_LOT_ATTRIBUTE WHERE NAME = 'Lot_Scrap' AND LOTID IN " + in, batch);
  for (; !scrap->Eof(); scrap->MoveNext())
    if (LotCancellation* lot = lotOf(*scrap, "LOTID")) lot->lotScrap = scrap->Field("VALUE").toTextOrEmpty();

  // Each press with what the site holds under its key.
  host::Values values{cancelscrap::RuleName};
  values.insert(values.end(), batch.begin(), batch.end());
  auto presses = db.OpenRecordset(
      std::string("SELECT w.HISTORY_ID, w.LOTID, w.RULE_NAME, w.USER_NAME, w.GROUPHISTKEY, w.REASON_CODE,"
                  " w.DESCRIPTION, w.COMMENTS, w.TXN_TIME, CASE WHEN ") +
          ReasonRowOfW + " THEN 1 ELSE 0 END AS REASON_ROW, CASE WHEN " + LotScrapChangedOfW +
          " THEN 1 ELSE 0 END AS LOT_SCRAP_CHANGED, CASE WHEN w.GROUPHISTKEY <> '' THEN " + RowsCancelledOfW +
          " ELSE 0 END AS ROWS_CANCELLED FROM FW_WIP_HISTORY w WHERE w.RULE_NAME = ? AND w.LOTID IN " + in +
          " ORDER BY w.HISTORY_ID",
      values);
  for (; !presses->Eof(); presses->MoveNext()) {
    LotCancellation* lot = lotOf(*presses, "LOTID");
    if (!lot) continue;
    const ado::Recordset& rs = *presses;
    const auto text = [&](const char* field) { return rs.Field(field).toTextOrEmpty(); };
    WipHistoryRecord history{whole(rs.Field("HISTORY_ID")),
                             text("LOTID"),
                             text("RULE_NAME"),
                             text("USER_NAME"),
                             text("GROUPHISTKEY"),
                             text("REASON_CODE"),
                             text("DESCRIPTION"),
                             text("COMMENTS"),
                             text("TXN_TIME")};
    lot->presses.push_back({std::move(history), whole(rs.Field("REASON_ROW")) > 0,
                            whole(rs.Field("LOT_SCRAP_CHANGED")) > 0,
                            static_cast<int>(whole(rs.Field("ROWS_CANCELLED")))});
  }

  auto scraps = db.OpenRecordset(
      "SELECT SCRAPLOTID, COUNT(*) AS ROWS_ALL, COUNT(CASE WHEN DELETEFLAG <> 'Y' THEN 1 END) AS ROWS_ACTIVE"
      " FROM MES_SCRAP WHERE SCRAPLOTID IN " +
          in + " GROUP BY SCRAPLOTID",
      batch);
  for (; !scraps->Eof(); scraps->MoveNext())
    if (LotCancellation* lot = lotOf(*scraps, "SCRAPLOTID")) {
      lot->scrapRows = static_cast<int>(whole(scraps->Field("ROWS_ALL")));
      lot->activeScrapRows = static_cast<int>(whole(scraps->Field("ROWS_ACTIVE")));
    }

  auto info = db.OpenRecordset("SELECT LotId, ModifyDate FROM MES_LOT_INFO WHERE LotId IN " + in, batch);
  for (; !info->Eof(); info->MoveNext())
    if (LotCancellation* lot = lotOf(*info, "LotId"))
      lot->statusTime = info->Field("ModifyDate").toTextOrEmpty();
}

}  // namespace

std::map<std::string, LotCancellation> checkLotCancellations(const LotStore& store,
                                                             const std::vector<std::string>& lotIds) {
  std::map<std::string, LotCancellation> lots;
  for (const std::string& lotId : lotIds) lots[lotId].lotId = lotId;
  std::vector<std::string> ids;
  for (const auto& [lotId, lot] : lots) ids.push_back(lotId);
  for (std::size_t at = 0; at < ids.size(); at += LotBatch) {
    const auto first = ids.cbegin() + static_cast<std::ptrdiff_t>(at);
    const auto last = ids.cbegin() + static_cast<std::ptrdiff_t>(std::min(ids.size(), at + LotBatch));
    readBatch(store.database(), paddedBatch(first, last), lots);
  }
  for (auto& [lotId, lot] : lots) {
    lot.pressCount = lot.presses.size();
    decide(lot);
  }
  return lots;
}

std::string lotChecksTable(const std::string& lotIds) {
  // Per lot: its presses counted, the latest of each kind, the lot's own records; then the time,
  // key and user of each of the latest, in the order of lotChecksOf's columns.
  return std::string(
             "(SELECT k.*, c.TXN_TIME AS LC_CHANGE_TIME, c.GROUPHISTKEY AS LC_CHANGE_KEY,"
             " c.USER_NAME AS LC_CHANGE_USER, o.TXN_TIME AS LC_ROWS_TIME, o.GROUPHISTKEY AS LC_ROWS_KEY,"
             " o.USER_NAME AS LC_ROWS_USER, n.TXN_TIME AS LC_REASON_TIME, n.GROUPHISTKEY AS LC_REASON_KEY,"
             " n.USER_NAME AS LC_REASON_USER FROM (SELECT w.LOTID AS LC_LOT, COUNT(*) AS LC_PRESSES,"
             " MAX(CASE WHEN ") +
         LotScrapChangedOfW +
         " THEN w.HISTORY_ID END) AS LC_CHANGE, MAX(CASE WHEN w.GROUPHISTKEY <> '' AND " + RowsCancelledOfW +
         " > 0 THEN w.HISTORY_ID END) AS LC_ROWS, MAX(CASE WHEN " + ReasonRowOfW +
         " THEN w.HISTORY_ID END) AS LC_REASON,"
         " (SELECT COALESCE(x.VALUE, '') FROM FW_LOT_ATTRIBUTE x WHERE x.LOTID = w.LOTID AND x.NAME = "
         "'Lot_Scrap')"
         " AS LC_LOT_SCRAP, (SELECT COUNT(*) FROM MES_SCRAP x WHERE x.SCRAPLOTID = w.LOTID) AS LC_SCRAP_ROWS,"
         " (SELECT COUNT(*) FROM MES_SCRAP x WHERE x.SCRAPLOTID = w.LOTID AND x.DELETEFLAG <> 'Y')"
         " AS LC_ACTIVE_ROWS,"
         " (SELECT COALESCE(x.ModifyDate, '') FROM MES_LOT_INFO x WHERE x.LotId = w.LOTID) AS LC_STATUS_TIME"
         " FROM FW_WIP_HISTORY w WHERE w.RULE_NAME = ? AND w.LOTID IN (" +
         lotIds +
         ") GROUP BY w.LOTID) k LEFT JOIN FW_WIP_HISTORY c ON c.HISTORY_ID = k.LC_CHANGE"
         " LEFT JOIN FW_WIP_HISTORY o ON o.HISTORY_ID = k.LC_ROWS"
         " LEFT JOIN FW_WIP_HISTORY n ON n.HISTORY_ID = k.LC_REASON)";
}

LotCancellation lotChecksOf(const ado::Recordset::Row& row, std::size_t at, CancelPress press) {
  const auto text = [&](std::size_t i) { return row.at(at + i).toTextOrEmpty(); };
  const auto present = [&](std::size_t i) { return !row.at(at + i).isNull() && !row.at(at + i).isEmpty(); };
  LotCancellation lot;
  lot.lotId = text(0);
  lot.pressCount = static_cast<std::size_t>(whole(row.at(at + 1)));
  if (present(5)) lot.lotScrap = text(5);
  lot.scrapRows = static_cast<int>(whole(row.at(at + 6)));
  lot.activeScrapRows = static_cast<int>(whole(row.at(at + 7)));
  if (present(8)) lot.statusTime = text(8);
  std::vector<CancelPress>& presses = lot.presses;
  presses.push_back(std::move(press));
  // The latest press of each kind (columns 2 to 4, their time, key and user from column 9 on).
  for (std::size_t kind = 0; kind < 3; ++kind) {
    if (!present(2 + kind)) continue;
    const std::int64_t id = whole(row.at(at + 2 + kind));
    auto it = std::find_if(presses.begin(), presses.end(),
                           [&](const CancelPress& p) { return p.history.id == id; });
    if (it == presses.end()) {
      CancelPress latest;
      latest.history.id = id;
      latest.history.lotId = lot.lotId;
      latest.history.ruleName = cancelscrap::RuleName;
      latest.history.time = text(9 + 3 * kind);
      latest.history.groupHisKey = text(10 + 3 * kind);
      latest.history.userName = text(11 + 3 * kind);
      presses.push_back(std::move(latest));
      it = presses.end() - 1;
    }
    if (kind == 0) it->lotScrapChanged = true;
    if (kind == 1) it->scrapRowsCancelled = std::max(it->scrapRowsCancelled, 1);
    if (kind == 2) it->reasonRow = true;
  }
  std::sort(presses.begin(), presses.end(),
            [](const CancelPress& a, const CancelPress& b) { return a.history.id < b.history.id; });
  decide(lot);
  return lot;
}

LotCancellation checkLotCancellation(const LotStore& store, const std::string& lotId) {
  return std::move(checkLotCancellations(store, {lotId}).begin()->second);
}

std::vector<std::string> lotsWithCancelPresses(const LotStore& store) {
  auto rs = store.database().OpenRecordset(
      "SELECT DISTINCT LOTID FROM FW_WIP_HISTORY WHERE RULE_NAME = ? ORDER BY LOTID",
      {cancelscrap::RuleName});
  std::vector<std::string> lots;
  for (; !rs->Eof(); rs->MoveNext()) lots.push_back(rs->Field("LOTID").toTextOrEmpty());
  return lots;
}

bool hasCancelPress(const LotStore& store, const std::string& lotId) {
  auto rs =
      store.database().OpenRecordset("SELECT 1 FROM FW_WIP_HISTORY WHERE RULE_NAME = ? AND LOTID = ? LIMIT 1",
                                     {cancelscrap::RuleName, lotId});
  return !rs->Eof();
}

}  // namespace meshost
