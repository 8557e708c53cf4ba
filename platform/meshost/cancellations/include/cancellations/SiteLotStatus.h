// SiteLotStatus: the one-letter site lot status (MES_LOT_INFO.OVLotStatus) of a lot, derived from
// the host store the way the cancel-scrap rule derives it when it is handed no step and no status,
// with the letters of cancelscrap/LotStatusLetters.h. The platform cannot call the component, so
// this is the host's own walk of the lot's state: the current step is the one at the lot's step
// selector (the first step for 0), its current rule the one at the step's rule index. A letter
// that needs a rule the lot does not have is none. Reconcile uses it to recompute the status of a
// cancellation that a killed host left unfinished.
#pragma once

#include <string>

#include "sitestore/LotStore.h"

namespace meshost {

// The letter, or "" when none can be derived (no such lot, no current rule, not shipped).
std::string deriveSiteLotStatus(const LotStore& store, const std::string& lotId);

}  // namespace meshost
