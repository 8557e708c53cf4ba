// The site's lots as the site sees them (the LOTBROWSER view over the host's tables): what
// `mes-host lots` lists, so that a person can find the lots a rule can run on.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "host/MesDatabase.h"

namespace meshost {

struct SiteLot {
  std::string lotId;
  std::string status;
  std::optional<std::string> lotScrap;  // the Lot_Scrap attribute; nothing when the lot has none
  std::optional<std::string> stepName;  // the current step; nothing when the lot has no steps
};

// Every lot, by id; scrappedOnly: only those whose Lot_Scrap is "Y".
std::vector<SiteLot> siteLots(host::MesDatabase& database, bool scrappedOnly);

}  // namespace meshost
