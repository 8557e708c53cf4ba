// Hosts killed in the middle of OK, at each write's edge and at random moments, then `mes-host
// reconcile`: every lot ends either still scrapped (and a new run cancels it) or fully cancelled.
// The long run of the same driver is bench/kill-recovery.
#include <gtest/gtest.h>

#include <iostream>

#include "KillDriver.h"

using namespace system_test;

TEST(KillRecovery, EveryKilledPressEndsStillScrappedOrFullyCancelledAfterReconcile) {
  SystemSite site;
  KillDriver driver(site);
  const KillFigures figures = driver.run(20);
  std::cout << figures.text();
  EXPECT_EQ(figures.killed, figures.rounds - figures.finishedFirst);
  EXPECT_EQ(figures.killed, 3 * static_cast<int>(preciseKillPoints().size()) + 20);
  // Killed after Lot_Scrap = "N" and before the status is written: half-done, five points on each
  // kind of lot.
  EXPECT_GE(figures.mixedBefore, 3 * 5) << "the precise kills missed the writes";
  EXPECT_EQ(figures.otherState, 0);
  EXPECT_EQ(figures.rerunsPassed, figures.stillScrapped);
  EXPECT_EQ(figures.stillScrapped + figures.fullyCancelled, figures.rounds);
  EXPECT_TRUE(figures.siteUnchangedByLastReconcile);
  EXPECT_TRUE(figures.faults.empty()) << figures.text();
}
