#include "cancellations/CancellationCompleteness.h"

namespace meshost {

namespace {

std::string rows(int n) {
  return std::to_string(n) + (n == 1 ? " scrap row" : " scrap rows");
}

}  // namespace

std::vector<CancellationRecord> missingRecords(const Cancellation& cancellation) {
  std::vector<CancellationRecord> missing;
  if (!cancellation.hasWipHistory) missing.push_back(CancellationRecord::WipHistory);
  if (!cancellation.hasReasonRow) missing.push_back(CancellationRecord::ReasonRow);
  if (!cancellation.hasLotScrapChange) missing.push_back(CancellationRecord::LotScrapChange);
  if (cancellation.scraps.empty()) missing.push_back(CancellationRecord::ScrapRows);
  return missing;
}

PressVerdict verdictOf(const LotCancellation& lot, const Cancellation& cancellation) {
  if (!cancellation.hasWipHistory) return {false, "no WIP history record"};
  const CancelPress* press = lot.cancellationPress();
  if (press && press->history.id == cancellation.historyId) {
    switch (lot.state) {
      case CancellationState::ScrapRowsActive:
        return {false, "half-done: " + rows(lot.activeScrapRows) + " still active"};
      case CancellationState::StatusNotWritten:
        return {false, "half-done: lot status not written"};
      default:
        return {lot.consistent(), lot.consistent() ? "cancelled" : "inconsistent: " + lot.describe()};
    }
  }
  if (lot.state == CancellationState::NoPressToComplete)
    return {false, "inconsistent: Lot_Scrap N with " + rows(lot.activeScrapRows) + " active"};
  // A press whose key scrap rows carry cancelled them; the lot was scrapped again since, or a later
  // press is the lot's cancellation now.
  for (const CancelPress& p : lot.presses)
    if (p.history.id == cancellation.historyId && p.scrapRowsCancelled > 0)
      return {true, "earlier cancellation"};
  return {true, "failed press"};
}

}  // namespace meshost
