// KillDriver: kills mes-host in the middle of OK, again and again, and shows what `mes-host
// reconcile` makes of what each kill left. Each round puts a new scrapped lot into the site
// (SystemSite::addScrappedLot), starts a scripted run that cancels its scrap, and kills it:
//
//   at a precise point  just before or just after one of OK's writes, by the connection's fault
//                       point (MES_FAULT_KILL, see platform/meslib/src/FaultPoint.h): a kill from
//                       outside cannot be aimed that finely
//   at a random moment  SIGKILL from outside, a random time after the operator began to click OK,
//                       within the time from that click to the run's result (the median of five
//                       runs not killed, measured first)
//
// The lots are of the three kinds SystemSite::addScrappedLot makes, in turn: two active scrap rows
// and one cancelled earlier, no scrap row, and only the row cancelled earlier; every precise point
// is tried on each kind.
//
// Then it runs `mes-host reconcile` and reads the lot: either still scrapped, as before the run
// (then a new run must cancel it normally), or fully cancelled (WIP history with its reason row,
// Lot_Scrap "N", the active scrap rows, if any, cancelled under that history's key, the row
// cancelled earlier untouched, site lot status "W"). Anything else counts as a fault, with a
// description.
// At the end, reconcile runs twice more over the whole site and must change nothing.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "SystemSite.h"

namespace system_test {

// What a lot made by SystemSite::addScrappedLot with rows holds: as before a run, as after a whole
// cancellation, or anything else (then why says what).
enum class LotState { StillScrapped, FullyCancelled, Other };
LotState scrappedLotState(SystemSite& site, const std::string& lotId, std::string& why,
                          SystemSite::ScrapRows rows = SystemSite::ScrapRows::ActiveAndOneCancelledEarlier);

// Where the precise kills land: MES_FAULT_KILL values, in the order of OK's writes.
const std::vector<std::string>& preciseKillPoints();

struct KillFigures {
  int rounds = 0;
  int killed = 0;            // runs that ended by SIGKILL
  int finishedFirst = 0;     // random rounds whose run ended before the kill came
  int mixedBefore = 0;       // lots neither still scrapped nor fully cancelled right after the kill
  int stillScrapped = 0;     // after reconcile
  int fullyCancelled = 0;    // after reconcile
  int otherState = 0;        // after reconcile: the faults
  int reconcileChanged = 0;  // reconcile lines that say it did something
  int rerunsPassed = 0;      // still scrapped lots that a new run then cancelled
  bool siteUnchangedByLastReconcile = false;
  std::vector<std::string> faults;  // one line per fault
  // For each precise point: what reconcile found and did (its line, without the lot id).
  std::vector<std::pair<std::string, std::string>> precise;

  std::string text() const;  // the figure, a few lines
};

class KillDriver {
 public:
  explicit KillDriver(SystemSite& site, std::uint32_t seed = 1);

  // One round per precise point and kind of lot, then rounds at random moments until randomKills
  // of them have been killed (a run may end before its kill comes; at most 3 * randomKills such
  // rounds), the kinds taking turns.
  KillFigures run(int randomKills);

 private:
  void round(const std::string& lotId, SystemSite::ScrapRows rows, const std::string& faultPoint,
             int randomMicros, KillFigures& figures);
  int pressMicros();  // how long a press takes, from the operator's click to the run's result
  std::string siteSnapshot();

  SystemSite& m_site;
  std::uint32_t m_seed;
  int m_lots = 0;
};

}  // namespace system_test
