// Reconcile: forward recovery of cancel-scraps that a host killed in the middle of OK left
// half-done (meshost/CancellationCheck.h says which states those are). What `mes-host reconcile`
// and the start of `mes-host run` do.
//
//   ScrapRowsActive   the active MES_SCRAP rows are cancelled under the key of the cancellation's
//                     own WIP history record: CANCELDATE and CANCELUSER from that record,
//                     MODIFYDATE the server time now, MODIFYUSER the record's user; then the status
//   StatusNotWritten  the site lot status is recomputed (meshost/SiteLotStatus.h) and written with
//                     the server time and the cancellation's user
//
// Every other state is left as it is. The check is made again inside one database transaction on
// the store's connection, and the writes of a lot are committed together, so a lot is never left
// between the two, and running it twice, or on two workstations at once, does the work once. A
// press still running on another workstation whose rows are completed this way finds them
// cancelled under its own key and ends as it would have.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "com/Failure.h"

#include "cancellations/CancellationCheck.h"
#include "sitestore/LotStore.h"

namespace meshost {

struct ReconcileOutcome {
  LotCancellation found;        // the verdict before anything was done
  int scrapRowsCompleted = 0;   // MES_SCRAP rows cancelled now
  std::string statusWritten;    // the letter written to MES_LOT_INFO, "" when none
  bool statusUnknown = false;   // the status was due but no letter could be derived
  bool pressCameFirst = false;  // a press still running cancelled the rows before reconcile could

  bool changed() const noexcept { return scrapRowsCompleted > 0 || !statusWritten.empty(); }
  // One line: "LOT: what was found; what was done", nothing but what its statements changed.
  std::string line() const;
};

// Reconciles one lot. Database errors raise the database's failure, with nothing of the lot's
// writes kept.
ReconcileOutcome reconcileLot(LotStore& store, const std::string& lotId);

// Reconciles every lot with an OV_CancelScrap press, by lot id: the lots are checked together,
// and each half-done one is reconciled as reconcileLot does. done is called with each lot's
// outcome as soon as it is known (for a completed lot, once its writes are committed); a lot that
// cannot be reconciled (a lock not given within the database's lock timeout, say) is handed to
// left with its failure, nothing of it kept, and the run goes on with the next lot. Returns the
// number of lots left. A failure of the first check of all lots is raised.
int reconcileSite(LotStore& store, const std::function<void(const ReconcileOutcome&)>& done,
                  const std::function<void(const std::string& lotId, const com::Failure& failure)>& left);

}  // namespace meshost
