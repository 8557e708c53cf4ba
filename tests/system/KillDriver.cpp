#include "KillDriver.h"

#include <QElapsedTimer>

#include <algorithm>
#include <array>
#include <chrono>
#include <random>
#include <sstream>
#include <thread>

#include "TransactionRecords.h"
#include "cancelscrap/PressState.h"

namespace system_test {

namespace {

// Measured presses, killed rounds and reruns all use this script, so the measured time fits the
// work that is being interrupted.
const std::string PressOk =
    "pick cboReasonCode CS01\ntype txtComments killed\nclick cmdOK\nexpect Cancel Scrap Successful !!\n";
// Runs that wait for this line are started with --narrate.
const std::string Click = "operator: clicks cmdOK";
// lotState() compares the cancel key of the lot's first scrap row with this whole string, to show
// that the row was left alone.
const std::string EarlierKey = "051.0000000000000000000000000099.021.0001.++++++++++WS-ETCH-01.A++++";

constexpr std::array Kinds = {SystemSite::ScrapRows::ActiveAndOneCancelledEarlier,
                              SystemSite::ScrapRows::None, SystemSite::ScrapRows::OnlyCancelledEarlier};

const char* kindName(SystemSite::ScrapRows rows) {
  switch (rows) {
    case SystemSite::ScrapRows::ActiveAndOneCancelledEarlier:
      return "active rows";
    case SystemSite::ScrapRows::None:
      return "no row";
    case SystemSite::ScrapRows::OnlyCancelledEarlier:
      return "only a row cancelled earlier";
  }
  return "?";
}

// Waits (bounded) until the process has printed a line containing needle; false when it ended first.
bool waitForOutput(QProcess& process, const std::string& needle, std::string& seen) {
  QElapsedTimer clock;
  clock.start();
  // Output is appended to the caller's string, so a needle split over two reads is still found,
  // and text read along with one needle is there for the next call. The time limit is checked
  // between waits of up to a second, so a call can last slightly over 60 seconds.
  while (seen.find(needle) == std::string::npos) {
    if (process.state() == QProcess::NotRunning || clock.elapsed() > 60000) return false;
    process.waitForReadyRead(1000);
    seen += process.readAllStandardOutput().toStdString();
  }
  return true;
}

}  // namespace

const std::vector<std::string>& preciseKillPoints() {
  // Just before each write, just after it, and for a write committed as one transaction also with
  // its last statement run but not committed (the engine undoes it).
  static const std::vector<std::string> points = [] {
    std::vector<std::string> p;
    for (const cancelscrap::PressWriteStep& step : cancelscrap::PressWrites) {
      p.push_back("before:" + std::string(step.firstStatement));
      if (step.transaction) p.push_back("uncommitted:" + std::string(step.lastStatement));
      p.push_back("after:" + std::string(step.lastStatement));
    }
    return p;
  }();
  return points;
}

std::string KillFigures::text() const {
  std::ostringstream o;
  o << "kill rounds: " << rounds << " (" << killed << " killed, " << finishedFirst
    << " finished before the kill)\n"
    << "right after the kill: " << mixedBefore << " lots half-done\n"
    << "after mes-host reconcile (" << reconcileChanged << " lots completed): " << stillScrapped
    << " still scrapped (" << rerunsPassed << " then cancelled by a new run), " << fullyCancelled
    << " fully cancelled, " << otherState << " in any other state\n"
    << "reconcile run again on the whole site: "
    << (siteUnchangedByLastReconcile ? "changed nothing" : "CHANGED") << "\n";
  // There is one line for each reconcile line about the lot, so a point that reconcile said
  // nothing about does not appear.
  for (const auto& [point, line] : precise) o << "  " << point << ": " << line << "\n";
  for (const std::string& fault : faults) o << "  fault: " << fault << "\n";
  return o.str();
}

// The site is held by reference and must outlive the driver.
KillDriver::KillDriver(SystemSite& site, std::uint32_t seed) : m_site(site), m_seed(seed) {}

LotState scrappedLotState(SystemSite& site, const std::string& lotId, std::string& why,
                          SystemSite::ScrapRows rows) {
  const LotRecords r = lotRecords(site, lotId);
  std::ostringstream o;
  const std::size_t expectedRows = rows == SystemSite::ScrapRows::ActiveAndOneCancelledEarlier ? 3
                                   : rows == SystemSite::ScrapRows::None                       ? 0
                                                                                               : 1;
  if (r.scraps.size() != expectedRows ||
      (expectedRows > 0 && (r.scraps[0].cancelKey != EarlierKey || r.scraps[0].cancelUser != "eng01" ||
                            r.scraps[0].cancelDate != "2026-12-02 09:00:00"))) {
    why = "the row cancelled earlier was changed";
    return LotState::Other;
  }
  const std::vector<ScrapRow> active(r.scraps.begin() + (expectedRows > 0 ? 1 : 0), r.scraps.end());
  const std::string status = r.lotInfo.empty() ? "(none)" : r.lotInfo[0];
  const bool noneCancelled = std::all_of(active.begin(), active.end(), [](const ScrapRow& row) {
    return row.deleteFlag == "N" && row.cancelKey == "(null)";
  });
  if (r.lotScrap == "Y" && noneCancelled && status == "P") return LotState::StillScrapped;
  // The cancellation's key: the one its rows carry, else (no active row) that of the press whose
  // Lot_Scrap change the host tied to its history record.
  std::string key = active.empty() ? "" : active[0].cancelKey;
  if (active.empty()) {
    const auto tied = site.query(
        "SELECT w.GROUPHISTKEY FROM FW_ATTRIBUTE_HISTORY a JOIN FW_WIP_HISTORY w ON w.HISTORY_ID = "
        "a.HISTORY_ID "
        "WHERE a.LOTID = ? AND a.NAME = 'Lot_Scrap' AND a.NEW_VALUE = 'N' ORDER BY a.ID",
        {lotId});
    if (!tied.empty()) key = text(tied.back()[0]);
  }
  bool history = false;
  for (const WipRow& w : r.wip) history = history || (w.key == key && w.rule == "OV_CancelScrap");
  const bool reason =
      site.query("SELECT COUNT(*) FROM MES_TXN_REASON WHERE GROUPHISTKEY = ?", {key})[0][0].toInteger() > 0;
  const bool allCancelled = std::all_of(active.begin(), active.end(), [&](const ScrapRow& row) {
    return row.deleteFlag == "Y" && row.cancelKey == key && row.cancelUser == "op01";
  });
  if (r.lotScrap == "N" && allCancelled && history && reason && status == "W")
    return LotState::FullyCancelled;
  o << "Lot_Scrap " << r.lotScrap << ", scrap rows";
  for (const ScrapRow& row : active) o << " " << row;
  o << ", history under the key " << history << ", reason row " << reason << ", status " << status;
  why = o.str();
  return LotState::Other;
}

// Times five undisturbed presses, each on its own lot, and returns the median in microseconds, so
// one slow run does not stretch the window for random kills.
int KillDriver::pressMicros() {
  std::vector<int> times;
  for (int i = 0; i < 5; ++i) {
    const std::string lotId = "LOT-K" + std::to_string(++m_lots);
    m_site.addScrappedLot(lotId);
    std::vector<std::string> args = m_site.workstationRun("WS09.1", lotId, PressOk);
    args.push_back("--narrate");
    auto process = m_site.startMesHost(args);
    std::string seen;
    QElapsedTimer clock;
    // The clock starts only once the click is seen; if it never is, isValid() stays false and the
    // run adds no time.
    if (waitForOutput(*process, Click, seen)) clock.start();
    if (clock.isValid() && waitForOutput(*process, "Result: ", seen))
      times.push_back(static_cast<int>(clock.nsecsElapsed() / 1000));
    const RunResult run = SystemSite::finish(*process);
    if (run.exitCode != 0) throw std::runtime_error("a press to measure failed: " + run.out + run.err);
  }
  if (times.empty()) throw std::runtime_error("no press to measure showed its click and its result");
  std::sort(times.begin(), times.end());
  // With five times this is index 2, the third smallest; with four it is the higher of the middle
  // two.
  return times[times.size() / 2];
}

// The rows are sorted so that two snapshots can be compared as plain text; without an order, the
// same data could come back differently and look like a change.
std::string KillDriver::siteSnapshot() {
  std::ostringstream o;
  for (const char* table :
       {"MES_SCRAP", "MES_LOT_INFO", "MES_TXN_REASON", "FW_LOT_ATTRIBUTE", "FW_WIP_HISTORY"})
    for (const auto& row : m_site.query(std::string("SELECT * FROM ") + table + " ORDER BY 1, 2")) {
      for (const auto& v : row) o << text(v) << "|";
      o << "\n";
    }
  return o.str();
}

void KillDriver::round(const std::string& lotId, SystemSite::ScrapRows rows, const std::string& faultPoint,
                       int randomMicros, KillFigures& figures) {
  ++figures.rounds;
  m_site.addScrappedLot(lotId, rows);
  std::vector<std::string> args = m_site.workstationRun("WS09.1", lotId, PressOk);
  args.push_back("--narrate");
  std::vector<std::pair<std::string, std::string>> env;
  if (!faultPoint.empty()) env.emplace_back("MES_FAULT_KILL", faultPoint);
  auto process = m_site.startMesHost(args, env);
  if (faultPoint.empty()) {
    std::string seen;
    if (waitForOutput(*process, Click, seen)) {
      std::this_thread::sleep_for(std::chrono::microseconds(randomMicros));
      process->kill();
    }
  }
  const RunResult run = SystemSite::finish(*process);
  const bool killed = run.exitCode == -1;  // ended by a signal
  if (killed) {
    ++figures.killed;
  } else if (faultPoint.empty() && run.exitCode == 0) {
    ++figures.finishedFirst;
  } else {
    figures.faults.push_back(lotId + " (" + faultPoint + "): the run was not killed: " + run.out + run.err);
  }

  std::string why;
  if (scrappedLotState(m_site, lotId, why, rows) == LotState::Other) ++figures.mixedBefore;
  const RunResult reconcile = m_site.mesHost({"reconcile"});
  if (reconcile.exitCode != 0) figures.faults.push_back(lotId + ": reconcile failed: " + reconcile.err);
  for (const std::string& line : grep(reconcile.lines(), lotId + ": ")) {
    if (line.find("completed") != std::string::npos || line.find("wrote") != std::string::npos)
      ++figures.reconcileChanged;
    if (!faultPoint.empty()) figures.precise.emplace_back(faultPoint, line.substr(lotId.size() + 2));
  }

  const std::string where =
      lotId + " " + kindName(rows) + (faultPoint.empty() ? " (random)" : " (" + faultPoint + ")");
  switch (scrappedLotState(m_site, lotId, why, rows)) {
    case LotState::FullyCancelled:
      ++figures.fullyCancelled;
      break;
    case LotState::StillScrapped: {
      ++figures.stillScrapped;
      const RunResult again = m_site.mesHost(m_site.workstationRun("WS10.1", lotId, PressOk));
      if (grep(again.lines(), "Result: PASS").size() == 1 &&
          scrappedLotState(m_site, lotId, why, rows) == LotState::FullyCancelled)
        ++figures.rerunsPassed;
      else
        figures.faults.push_back(where + ": still scrapped, but a new run did not cancel it: " + again.out +
                                 why);
      break;
    }
    case LotState::Other:
      ++figures.otherState;
      figures.faults.push_back(where + ": " + why);
      break;
  }
}

KillFigures KillDriver::run(int randomKills) {
  KillFigures figures;
  for (const SystemSite::ScrapRows rows : Kinds)
    for (const std::string& point : preciseKillPoints())
      round("LOT-K" + std::to_string(++m_lots), rows, point, 0, figures);
  if (randomKills > 0) {
    const int window = pressMicros();
    std::mt19937 random(m_seed);
    std::uniform_int_distribution<int> moment(0, window);
    // Rounds whose run ended before its kill came do not count; at most three times as many rounds.
    const int killedBefore = figures.killed;
    for (int i = 0; i < 3 * randomKills && figures.killed - killedBefore < randomKills; ++i)
      round("LOT-K" + std::to_string(++m_lots), Kinds[i % Kinds.size()], "", moment(random), figures);
  }
  m_site.mesHost({"reconcile"});
  const std::string before = siteSnapshot();
  const RunResult last = m_site.mesHost({"reconcile"});
  figures.siteUnchangedByLastReconcile = last.exitCode == 0 && siteSnapshot() == before &&
                                         last.out.find("completed") == std::string::npos &&
                                         last.out.find("wrote") == std::string::npos;
  return figures;
}

}  // namespace system_test
