// CancellationCompleteness: which of the four records of a cancellation are missing. The report's
// completeness column uses it; it is the one place that decides what a complete cancellation is.
#pragma once

#include <vector>

#include "meshost/CancellationReport.h"

namespace meshost {

// The records the cancellation lacks, in the order the transaction writes them: WIP history,
// MES_TXN_REASON row, Lot_Scrap change, cancelled MES_SCRAP rows.
std::vector<CancellationRecord> missingRecords(const Cancellation& cancellation);

}  // namespace meshost
