// Several workstations on one lot: mes-host processes, each with its own client id, INI and log,
// started together on the same scrapped lot and pressing OK at nearly the same moment. Exactly one
// cancels the scrap; the others are refused (by Init, or by OK's check of the lot) or fail at
// statement 230 inside the transaction, and no cancellation overwrites another.
#include <gtest/gtest.h>

#include <iostream>
#include <memory>
#include <set>

#include "SystemSite.h"
#include "TransactionRecords.h"

using namespace system_test;

namespace {

const std::string PressOk = "pick cboReasonCode CS01\ntype txtComments race\nclick cmdOK\nclick cmdCancel\n";

// How the run of one workstation ended, from its output and its log.
enum class Ending { Pass, RefusedByInit, RefusedAtOk, FailedAt230, Other };

Ending endingOf(const RunResult& run, const std::vector<std::string>& log) {
  const auto lines = run.lines();
  if (!grep(lines, "Result: PASS").empty()) return Ending::Pass;
  if (grep(lines, "Result: CANCEL").empty()) return Ending::Other;
  const bool pressed = !grep(log, "{frmMain.cmdOK_Click} Executing...").empty();
  if (!pressed)
    return grep(lines, "The lot is not scraped!!").empty() ? Ending::Other : Ending::RefusedByInit;
  const auto errors = errorLines(log, "frmMain.cmdOK_Click");
  if (errors == std::vector<std::string>{"230"} &&
      lastErrorDetail(log, "frmMain.cmdOK_Click", "Error Number=") == "3197")
    return Ending::FailedAt230;
  if (errors.empty() && !grep(lines, "The lot is not scraped!!").empty()) return Ending::RefusedAtOk;
  return Ending::Other;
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
    for (int round = 1; round <= c.rounds; ++round) {
      SCOPED_TRACE("round " + std::to_string(round));
      const std::string lot = "LOT-R" + std::to_string(round);
      site.addScrappedLot(lot);
      const auto before = lotRecords(site, lot);
      std::vector<std::string> clients;
      std::vector<std::unique_ptr<QProcess>> processes;
      for (int w = 1; w <= c.workstations; ++w) {
        clients.push_back("WS" + std::to_string(w) + "R" + std::to_string(round) + ".1");
        processes.push_back(site.startMesHost(site.workstationRun(clients.back(), lot, PressOk)));
      }
      int passes = 0;
      std::string winner;
      for (std::size_t w = 0; w < processes.size(); ++w) {
        const RunResult run = SystemSite::finish(*processes[w]);
        // One script for every workstation: a run that PASSes or is refused by Init ends before the
        // operator's last steps, which mes-host reports with exit status 3.
        const bool endedEarly =
            run.exitCode == 3 &&
            (run.out + run.err).find("the rule ended before the script did") != std::string::npos;
        ASSERT_TRUE(run.exitCode == 0 || endedEarly) << run.out << run.err;
        const Ending ending = endingOf(run, site.logLines(site.workstationLog(clients[w])));
        EXPECT_NE(ending, Ending::Other) << run.out << run.err;
        ++endings[ending];
        if (ending == Ending::Pass) {
          ++passes;
          winner = clients[w];
        }
      }
      EXPECT_EQ(passes, 1);
      if (passes != 1) continue;
      ++roundsWithOnePass;

      // One cancellation key on the rows, the winner's; the row cancelled earlier kept as it was.
      const auto after = lotRecords(site, lot);
      ASSERT_EQ(after.scraps.size(), 3u);
      EXPECT_EQ(after.scraps[0], before.scraps[0]);
      const std::string key = after.scraps[1].cancelKey;
      EXPECT_NE(key.find("+" + winner.substr(0, winner.find('.')) + "."), std::string::npos) << key;
      for (std::size_t r = 1; r < after.scraps.size(); ++r) {
        EXPECT_EQ(after.scraps[r].deleteFlag, "Y");
        EXPECT_EQ(after.scraps[r].cancelKey, key);
      }
      EXPECT_EQ(after.scraps[1].cancelDate, after.scraps[2].cancelDate);
      const auto keyed = site.query("SELECT COUNT(*) FROM FW_WIP_HISTORY WHERE GROUPHISTKEY = ?", {key});
      EXPECT_EQ(keyed[0][0].toInteger(), 1);
      EXPECT_EQ(after.lotScrap, "N");
      EXPECT_EQ(after.lotInfo.at(0), "W");
    }
    EXPECT_EQ(roundsWithOnePass, c.rounds);
    std::cout << "figure: " << c.workstations << " workstations x " << c.rounds
              << " rounds: " << roundsWithOnePass
              << " rounds with exactly one PASS; the others refused by Init "
              << endings[Ending::RefusedByInit] << ", refused at OK " << endings[Ending::RefusedAtOk]
              << ", failed at 230 " << endings[Ending::FailedAt230] << std::endl;
  }
}
