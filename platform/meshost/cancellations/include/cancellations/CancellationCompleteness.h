// CancellationCompleteness: what the report says of one cancellation: which of its four records
// are missing, and the verdict of the site's cancellation checks (meshost/CancellationCheck.h) on
// the press, the one place that tells a consistent press from a half-done one.
#pragma once

#include <string>
#include <vector>

#include "cancellations/CancellationCheck.h"
#include "cancellations/CancellationReport.h"

namespace meshost {

// The records the cancellation lacks, in the order the transaction writes them: WIP history,
// MES_TXN_REASON row, Lot_Scrap change, cancelled MES_SCRAP rows.
std::vector<CancellationRecord> missingRecords(const Cancellation& cancellation);

struct PressVerdict {
  bool consistent = false;
  std::string state;
};

// The verdict on one press of the lot, from the lot's checks:
//   the lot's cancellation, consistent         "cancelled"
//   the lot's cancellation, half-done          "half-done: N scrap rows still active" or
//                                              "half-done: lot status not written"
//   another press whose key scrap rows carry   "earlier cancellation" (the lot was scrapped again since)
//   any other press on a consistent lot        "failed press" (it stopped before the attribute change,
//                                              or lost the race to another press)
//   a press on a lot left inconsistent         "inconsistent: ..." (Lot_Scrap N with active rows and
//                                              no press to complete them under)
//   cancelled scrap rows without a WIP history "no WIP history record"
PressVerdict verdictOf(const LotCancellation& lot, const Cancellation& cancellation);

}  // namespace meshost
