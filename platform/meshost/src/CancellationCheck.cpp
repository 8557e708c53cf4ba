#include "meshost/CancellationCheck.h"

#include "ado/Recordset.h"

namespace meshost {

namespace {

// NULL and empty count as 0, which the flags and counts read below take as "no".
std::int64_t whole(const ado::Variant& v) {
  return v.isNull() || v.isEmpty() ? 0 : v.toInteger();
}

std::string plural(int n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// The index of the latest press that satisfies keep, or nothing.
template <class Keep>
std::optional<std::size_t> latest(const std::vector<CancelPress>& presses, Keep keep) {
  // The test compares before it decrements, so the unsigned index runs from size - 1 down to 0 and
  // an empty list ends at once. The last press is the latest because readBatch reads them by
  // HISTORY_ID.
  for (std::size_t i = presses.size(); i-- > 0;)
    if (keep(presses[i])) return i;
  return std::nullopt;
}

}  // namespace

// NoPressToComplete is neither consistent nor half-done: the records disagree, but there is no
// press whose key could complete them.
bool LotCancellation::consistent() const noexcept {
  return state == CancellationState::NoCancellation || state == CancellationState::StillScrapped ||
         state == CancellationState::Cancelled;
}

bool LotCancellation::halfDone() const noexcept {
  return state == CancellationState::ScrapRowsActive || state == CancellationState::StatusNotWritten;
}

// cancellation is an index, so it still fits after the lot is copied or moved. The pointer
// returned here holds only as long as presses is not changed.
const CancelPress* LotCancellation::cancellationPress() const noexcept {
  return cancellation ? &presses[*cancellation] : nullptr;
}

// The press the verdict rests on is not counted among the others: with three presses and one
// chosen, the text ends in ", 2 other presses on record". Without a chosen press all of them are
// counted.
std::string LotCancellation::describe() const {
  const int others = static_cast<int>(presses.size()) - (cancellation ? 1 : 0);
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

LotCancellation checkLotCancellation(const LotStore& store, const std::string& lotId) {
  host::MesDatabase& db = store.database();
  LotCancellation lot;
  lot.lotId = lotId;
  lot.lotScrap = store.attribute(lotId, "Lot_Scrap");

  for (const WipHistoryRecord& record : store.wipHistory(lotId))
    if (record.ruleName == CancelScrapRuleName) lot.presses.push_back({record, false, false, 0});
  for (CancelPress& press : lot.presses) {
    if (press.history.groupHisKey.empty()) continue;
    auto reasons = db.OpenRecordset("SELECT COUNT(*) AS N FROM MES_TXN_REASON WHERE GROUPHISTKEY = ?",
                                    {press.history.groupHisKey});
    press.reasonRow = whole(reasons->Field("N")) > 0;
    auto change = db.OpenRecordset(
        "SELECT COUNT(*) AS N FROM FW_ATTRIBUTE_HISTORY WHERE HISTORY_ID = ? AND NAME = 'Lot_Scrap' AND "
        "NEW_VALUE = 'N'",
        {press.history.id});
    press.lotScrapChanged = whole(change->Field("N")) > 0;
    auto rows = db.OpenRecordset(
        "SELECT COUNT(*) AS N FROM MES_SCRAP WHERE SCRAPLOTID = ? AND DELETEFLAG = 'Y' AND "
        "GROUPHISTKEY_CANCEL = ?",
        {lotId, press.history.groupHisKey});
    press.scrapRowsCancelled = static_cast<int>(whole(rows->Field("N")));
  }

  auto scraps = db.OpenRecordset(
      "SELECT COUNT(*) AS ROWS_ALL, COUNT(CASE WHEN DELETEFLAG <> 'Y' THEN 1 END) AS ROWS_ACTIVE FROM "
      "MES_SCRAP "
      "WHERE SCRAPLOTID = ?",
      {lotId});
  lot.scrapRows = static_cast<int>(whole(scraps->Field("ROWS_ALL")));
  lot.activeScrapRows = static_cast<int>(whole(scraps->Field("ROWS_ACTIVE")));
  auto info = db.OpenRecordset("SELECT ModifyDate FROM MES_LOT_INFO WHERE LotId = ?", {lotId});
  if (!info->Eof()) lot.statusTime = info->Field("ModifyDate").toTextOrEmpty();

  const auto withReason = [](const CancelPress& p) { return p.reasonRow; };
  if (lot.lotScrap != "N") {
    lot.state = lot.presses.empty() ? CancellationState::NoCancellation : CancellationState::StillScrapped;
  } else if (lot.activeScrapRows > 0) {
    lot.cancellation = latest(lot.presses, [](const CancelPress& p) { return p.lotScrapChanged; });
    if (!lot.cancellation) lot.cancellation = latest(lot.presses, withReason);
    lot.state = lot.cancellation ? CancellationState::ScrapRowsActive : CancellationState::NoPressToComplete;
  } else {
    lot.cancellation = latest(lot.presses, [](const CancelPress& p) { return p.scrapRowsCancelled > 0; });
    if (!lot.cancellation && lot.scrapRows == 0) lot.cancellation = latest(lot.presses, withReason);
    const CancelPress* press = lot.cancellationPress();
    if (!press) {
      lot.state = CancellationState::NoCancellation;
    } else {
      const bool statusStale = lot.statusTime && *lot.statusTime < press->history.time;
      lot.state = statusStale ? CancellationState::StatusNotWritten : CancellationState::Cancelled;
    }
  }
  return lot;
}

// Presses without a group history key are included too, as only the rule name is tested.
std::vector<std::string> lotsWithCancelPresses(const LotStore& store) {
  auto rs = store.database().OpenRecordset(
      "SELECT DISTINCT LOTID FROM FW_WIP_HISTORY WHERE RULE_NAME = ? ORDER BY LOTID", {CancelScrapRuleName});
  std::vector<std::string> lots;
  for (; !rs->Eof(); rs->MoveNext()) lots.push_back(rs->Field("LOTID").toTextOrEmpty());
  return lots;
}

}  // namespace meshost
