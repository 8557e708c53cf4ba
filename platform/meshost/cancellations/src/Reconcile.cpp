#include "cancellations/Reconcile.h"

#include <map>

#include "com/Failure.h"

#include "cancellations/SiteLotStatus.h"
#include "cancelscrap/Statements.h"
#include "sitestore/Transaction.h"

namespace meshost {

namespace {

// Completes the half-done cancellation found; the caller holds the transaction. What is counted
// is what the statements changed: a press still running may have cancelled the rows first (its
// update holds them until it commits, and reconcile's then finds none active), and then it writes
// the status itself.
void complete(LotStore& store, const LotCancellation& found, ReconcileOutcome& outcome) {
  host::MesDatabase& db = store.database();
  const WipHistoryRecord& press = found.cancellationPress()->history;
  std::string serverTime;
  const std::string now = db.GetServerTime(serverTime);
  if (found.state == CancellationState::ScrapRowsActive) {
    // The rule's own update of statement 230, under the press's key, time and user.
    const cancelscrap::ScrapCancellation scrap{press.groupHisKey, press.time, press.userName, now,
                                               press.userName,    found.lotId};
    outcome.scrapRowsCompleted =
        static_cast<int>(db.ExecuteSql(cancelscrap::CancelActiveScrapRows, scrap.values(), 0));
    if (outcome.scrapRowsCompleted == 0) {
      outcome.found = checkLotCancellation(store, found.lotId);
      outcome.pressCameFirst = true;
      return;
    }
  }
  if (!found.statusTime) return;  // no MES_LOT_INFO row: no status to write
  const std::string letter = deriveSiteLotStatus(store, found.lotId);
  if (letter.empty()) {
    outcome.statusUnknown = true;
    return;
  }
  const cancelscrap::SiteLotStatus status{letter, now, press.userName};
  db.UpdateRecords(cancelscrap::SiteLotStatusTable, status.assignments(), cancelscrap::SiteLotStatusCondition,
                   {found.lotId}, 1);
  outcome.statusWritten = letter;
}

}  // namespace

std::string ReconcileOutcome::line() const {
  std::string done;
  if (scrapRowsCompleted > 0)
    done = "completed " + std::to_string(scrapRowsCompleted) +
           (scrapRowsCompleted == 1 ? " scrap row" : " scrap rows") + " under " +
           found.cancellationPress()->history.groupHisKey;
  if (!statusWritten.empty())
    done += (done.empty() ? "" : ", ") + std::string("wrote site lot status ") + statusWritten;
  if (statusUnknown)
    done += (done.empty() ? "" : ", ") + std::string("no site lot status can be derived for it");
  if (done.empty())
    done = pressCameFirst ? "nothing to do: a press still running cancelled the rows first"
           : found.state == CancellationState::NoPressToComplete ? "left as is"
                                                                 : "nothing to do";
  return found.lotId + ": " + found.describe() + "; " + done;
}

ReconcileOutcome reconcileLot(LotStore& store, const std::string& lotId) {
  ReconcileOutcome outcome;
  outcome.found = checkLotCancellation(store, lotId);
  if (!outcome.found.halfDone()) return outcome;

  // Again inside the transaction: another workstation may have finished it meanwhile.
  Transaction transaction(store.database());
  outcome.found = checkLotCancellation(store, lotId);
  if (outcome.found.halfDone()) {
    const LotCancellation found = outcome.found;
    complete(store, found, outcome);
  }
  transaction.commit();
  return outcome;
}

int reconcileSite(LotStore& store, const std::function<void(const ReconcileOutcome&)>& done,
                  const std::function<void(const std::string&, const com::Failure&)>& left) {
  // Every lot is checked in one call; only a half-done one goes through reconcileLot, which checks
  // it again alone and inside its transaction.
  const std::vector<std::string> lotIds = lotsWithCancelPresses(store);
  std::map<std::string, LotCancellation> found = checkLotCancellations(store, lotIds);
  int lotsLeft = 0;
  for (const std::string& lotId : lotIds) {
    LotCancellation& lot = found.at(lotId);
    if (!lot.halfDone()) {
      ReconcileOutcome outcome;
      outcome.found = std::move(lot);
      done(outcome);
      continue;
    }
    try {
      done(reconcileLot(store, lotId));
    } catch (const com::Failure& failure) {
      ++lotsLeft;
      left(lotId, failure);
    }
  }
  return lotsLeft;
}

}  // namespace meshost
