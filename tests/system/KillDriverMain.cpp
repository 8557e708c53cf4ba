// cancel-kill-driver [RANDOM_KILLS [SEED]]: the kill driver's long run (bench/kill-recovery), with
// RANDOM_KILLS kills at random moments (default 300), on a new demo site in a temporary folder.
// Prints the figure; exits 1 when any lot ended in another state than still scrapped or fully
// cancelled.
#include <QCoreApplication>

#include <iostream>
#include <string>

#include "KillDriver.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const int randomKills = argc > 1 ? std::stoi(argv[1]) : 300;
  const std::uint32_t seed = argc > 2 ? static_cast<std::uint32_t>(std::stoul(argv[2])) : 1;
  system_test::SystemSite site;
  system_test::KillDriver driver(site, seed);
  const system_test::KillFigures figures = driver.run(randomKills);
  std::cout << figures.text() << std::flush;
  return figures.otherState == 0 && figures.faults.empty() && figures.siteUnchangedByLastReconcile ? 0 : 1;
}
