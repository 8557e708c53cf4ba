// Several workstations on one lot: mes-host processes, each with its own client id, INI and log,
// pressing OK on the same scrapped lot at nearly the same moment, or held together at one
// statement and let go at once. Whatever scrap rows the lot has, exactly one press cancels its
// scrap. Every other press is refused before it writes anything (by Init, or by OK's check at 80)
// or, having passed 80, fails at 180 or 190 with failure 3197 and keeps what a press failed there
// keeps. The lot's Lot_Scrap changes once, from "Y"; rows cancelled earlier keep their key, time
// and user; the report shows the one press that got PASS as the cancellation and every other press
// as a failed one.
//
// MES_CONCURRENT_CANCEL_ROUNDS sets the rounds of each held case (default 2); bench/concurrent-cancel
// runs them 30 times.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <iostream>
#include <map>
#include <memory>

#include "HoldBarrier.h"
#include "SystemSite.h"
#include "TransactionRecords.h"

using namespace system_test;

namespace {

const std::string PressOk = "pick cboReasonCode CS01\ntype txtComments race\nclick cmdOK\nclick cmdCancel\n";
using ScrapRows = SystemSite::ScrapRows;

// How the run of one workstation ended, from its output and its log.
enum class Ending { Pass, RefusedByInit, RefusedAtOk, LostAt180, LostAt190, Other };

Ending endingOf(const RunResult& run, const std::vector<std::string>& log) {
  const auto lines = run.lines();
  if (!grep(lines, "Result: PASS").empty()) return Ending::Pass;
  if (grep(lines, "Result: CANCEL").empty()) return Ending::Other;
  const bool pressed = !grep(log, "{frmMain.cmdOK_Click} Executing...").empty();
  if (!pressed)
    return grep(lines, "The lot is not scraped!!").empty() ? Ending::Other : Ending::RefusedByInit;
  const auto errors = errorLines(log, "frmMain.cmdOK_Click");
  const bool changedByAnother = lastErrorDetail(log, "frmMain.cmdOK_Click", "Error Number=") == "3197";
  if (errors == std::vector<std::string>{"180"} && changedByAnother) return Ending::LostAt180;
  if (errors == std::vector<std::string>{"190"} && changedByAnother) return Ending::LostAt190;
  if (errors.empty() && !grep(lines, "The lot is not scraped!!").empty()) return Ending::RefusedAtOk;
  return Ending::Other;
}

const char* nameOf(Ending ending) {
  switch (ending) {
    case Ending::Pass:
      return "PASS";
    case Ending::RefusedByInit:
      return "refused by Init";
    case Ending::RefusedAtOk:
      return "refused at 80";
    case Ending::LostAt180:
      return "failed at 180";
    case Ending::LostAt190:
      return "failed at 190";
    case Ending::Other:
      break;
  }
  return "other";
}

// The workstations of one round: started together on a new lot, held at holdPoint when one is
// given (all of them arrived before any is let go), then waited for.
struct Round {
  std::string lot;
  std::map<Ending, int> endings;
  std::string winner;  // the client id whose run got PASS
  int passes = 0;
};

Round runRound(SystemSite& site, const std::string& lot, ScrapRows rows, int workstations,
               const std::string& holdPoint) {
  Round round;
  round.lot = lot;
  site.addScrappedLot(lot, rows);
  std::unique_ptr<HoldBarrier> barrier = holdPoint.empty() ? nullptr : std::make_unique<HoldBarrier>();
  std::vector<std::string> clients;
  std::vector<std::unique_ptr<QProcess>> processes;
  for (int w = 1; w <= workstations; ++w) {
    clients.push_back("WS" + std::to_string(w) + lot.substr(lot.rfind('-') + 1) + ".1");
    processes.push_back(site.startMesHost(site.workstationRun(clients.back(), lot, PressOk),
                                          barrier ? barrier->env(holdPoint) : decltype(barrier->env("")){}));
  }
  if (barrier) {
    EXPECT_EQ(barrier->waitForArrivals(workstations, std::chrono::seconds(60)), workstations) << holdPoint;
    barrier->release();
  }
  for (std::size_t w = 0; w < processes.size(); ++w) {
    const RunResult run = SystemSite::finish(*processes[w]);
    // One script for every workstation: a run that PASSes or is refused by Init ends before the
    // operator's last steps, which mes-host reports with exit status 3.
    const bool endedEarly =
        run.exitCode == 3 &&
        (run.out + run.err).find("the rule ended before the script did") != std::string::npos;
    EXPECT_TRUE(run.exitCode == 0 || endedEarly) << run.out << run.err;
    const Ending ending = endingOf(run, site.logLines(site.workstationLog(clients[w])));
    EXPECT_NE(ending, Ending::Other) << run.out << run.err;
    ++round.endings[ending];
    if (ending == Ending::Pass) {
      ++round.passes;
      round.winner = clients[w];
    }
  }
  return round;
}

// What the site holds of the round's lot: one cancellation, the winner's.
void expectOneCancellation(SystemSite& site, const Round& round, ScrapRows rows, const LotRecords& before) {
  ASSERT_EQ(round.passes, 1);
  const LotRecords after = lotRecords(site, round.lot);
  EXPECT_EQ(after.lotScrap, "N");
  EXPECT_EQ(after.lotScrapChanges, (std::vector<AttributeChange>{{"Y", "N", "op01"}}));
  EXPECT_EQ(after.lotInfo.at(0), "W");

  const auto report =
      nlohmann::json::parse(site.mesHost({"report", "--lot", round.lot, "--format", "json"}).out);
  std::string winnerKey;
  int cancelled = 0, failed = 0;
  for (const auto& row : report) {
    if (row["workstation"] == round.winner) {
      winnerKey = row["group_history_key"];
      EXPECT_EQ(row["state"], "cancelled");
      ++cancelled;
    } else if (row["user"] == "op01") {
      EXPECT_EQ(row["state"], "failed press") << row.dump();
      ++failed;
    }
  }
  EXPECT_EQ(cancelled, 1);
  EXPECT_EQ(failed, static_cast<int>(after.wip.size()) - 1);

  ASSERT_EQ(after.scraps.size(), before.scraps.size());
  for (std::size_t r = 0; r < after.scraps.size(); ++r) {
    if (before.scraps[r].deleteFlag == "Y") {
      EXPECT_EQ(after.scraps[r], before.scraps[r]) << "a row cancelled earlier";
    } else {
      EXPECT_EQ(after.scraps[r].deleteFlag, "Y");
      EXPECT_EQ(after.scraps[r].cancelKey, winnerKey);
    }
  }
  if (rows == ScrapRows::None) {
    EXPECT_TRUE(after.scraps.empty());
  }
}

// The records of a lot before a round: those of a lot made the same way under another id.
LotRecords recordsOfALotLike(SystemSite& site, const std::string& lot, ScrapRows rows) {
  site.addScrappedLot(lot + "-TWIN", rows);
  return lotRecords(site, lot + "-TWIN");
}

int heldRounds() {
  const char* rounds = std::getenv("MES_CONCURRENT_CANCEL_ROUNDS");
  return rounds ? std::max(1, std::atoi(rounds)) : 2;
}

}  // namespace

TEST(ConcurrentCancel, SimultaneousPressesOnOneLotCancelItExactlyOnce) {
  struct Case {
    int workstations;
    int rounds;
  };
  for (const Case c : {Case{2, 100}, Case{8, 20}}) {
    SCOPED_TRACE(std::to_string(c.workstations) + " workstations");
    SystemSite site;
    std::map<Ending, int> endings;
    int roundsWithOnePass = 0;
    for (int r = 1; r <= c.rounds; ++r) {
      SCOPED_TRACE("round " + std::to_string(r));
      const std::string lot = "LOT-R" + std::to_string(r);
      const LotRecords before = recordsOfALotLike(site, lot, ScrapRows::ActiveAndOneCancelledEarlier);
      const Round round = runRound(site, lot, ScrapRows::ActiveAndOneCancelledEarlier, c.workstations, "");
      for (const auto& [ending, n] : round.endings) endings[ending] += n;
      expectOneCancellation(site, round, ScrapRows::ActiveAndOneCancelledEarlier, before);
      roundsWithOnePass += round.passes == 1;
    }
    EXPECT_EQ(roundsWithOnePass, c.rounds);
    std::cout << "figure: " << c.workstations << " workstations x " << c.rounds
              << " rounds: " << roundsWithOnePass << " rounds with exactly one PASS;";
    for (const auto& [ending, n] : endings) std::cout << " " << nameOf(ending) << " " << n << ",";
    std::cout << std::endl;
  }
}

// 16 workstations held together: just before the click (after Init has read the lot, before the
// dialog is shown), or past the check at 80 (where the key takes its sequence value at 120, outside
// any transaction, before anything is written).
// Where a press past the check at 80 is held: its key's sequence statement (120), the only one that
// runs outside any transaction before anything is written. Each engine has its own text for it.
constexpr const char* AtTheKeysSequence = "before: the key's sequence";

std::string holdText(const char* holdPoint) {
  if (std::string(holdPoint) != AtTheKeysSequence) return holdPoint;
  return test_support::SiteDatabaseFile::onPostgresql() ? "before:SELECT MES_NEXT_VALUE"
                                                        : "before:UPDATE MES_SEQUENCE";
}

struct HeldCase {
  const char* name;
  const char* holdPoint;
  ScrapRows rows;
  friend void PrintTo(const HeldCase& c, std::ostream* out) { *out << c.name; }
};

class ConcurrentCancelHeld : public ::testing::TestWithParam<HeldCase> {};

TEST_P(ConcurrentCancelHeld, SixteenWorkstationsCancelTheScrapOnce) {
  const HeldCase& c = GetParam();
  SystemSite site;
  std::map<Ending, int> endings;
  int roundsWithOnePass = 0;
  const int rounds = heldRounds();
  for (int r = 1; r <= rounds; ++r) {
    SCOPED_TRACE("round " + std::to_string(r));
    const std::string lot = "LOT-H" + std::to_string(r);
    const LotRecords before = recordsOfALotLike(site, lot, c.rows);
    const Round round = runRound(site, lot, c.rows, 16, holdText(c.holdPoint));
    for (const auto& [ending, n] : round.endings) endings[ending] += n;
    expectOneCancellation(site, round, c.rows, before);
    roundsWithOnePass += round.passes == 1;
  }
  EXPECT_EQ(roundsWithOnePass, rounds);
  std::cout << "figure: 16 workstations held " << c.name << " x " << rounds
            << " rounds: " << roundsWithOnePass << " rounds with exactly one PASS;";
  for (const auto& [ending, n] : endings) std::cout << " " << nameOf(ending) << " " << n << ",";
  std::cout << std::endl;
}

INSTANTIATE_TEST_SUITE_P(
    Workstations, ConcurrentCancelHeld,
    ::testing::Values(
        HeldCase{"BeforeTheClickActiveRows", "after:SELECT LOT_SCRAP FROM LOTBROWSER",
                 ScrapRows::ActiveAndOneCancelledEarlier},
        HeldCase{"BeforeTheClickNoRow", "after:SELECT LOT_SCRAP FROM LOTBROWSER", ScrapRows::None},
        HeldCase{"BeforeTheClickOnlyRowsCancelledEarlier", "after:SELECT LOT_SCRAP FROM LOTBROWSER",
                 ScrapRows::OnlyCancelledEarlier},
        HeldCase{"PastTheCheckActiveRows", AtTheKeysSequence, ScrapRows::ActiveAndOneCancelledEarlier},
        HeldCase{"PastTheCheckNoRow", AtTheKeysSequence, ScrapRows::None},
        HeldCase{"PastTheCheckOnlyRowsCancelledEarlier", AtTheKeysSequence, ScrapRows::OnlyCancelledEarlier}),
    [](const auto& info) { return std::string(info.param.name); });
