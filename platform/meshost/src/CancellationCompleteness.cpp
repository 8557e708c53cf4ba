#include "meshost/CancellationCompleteness.h"

namespace meshost {

std::vector<CancellationRecord> missingRecords(const Cancellation& cancellation) {
  std::vector<CancellationRecord> missing;
  if (!cancellation.hasWipHistory) missing.push_back(CancellationRecord::WipHistory);
  if (!cancellation.hasReasonRow) missing.push_back(CancellationRecord::ReasonRow);
  if (!cancellation.hasLotScrapChange) missing.push_back(CancellationRecord::LotScrapChange);
  if (cancellation.scraps.empty()) missing.push_back(CancellationRecord::ScrapRows);
  return missing;
}

}  // namespace meshost
