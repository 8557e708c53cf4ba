// The sites of earlier releases, for the tests of `mes-host upgrade`: each release's schema and demo
// data, taken from its own tree once and kept under tests/support/releases/NAME/, and the rows of
// a cancellation of LOT-A001's scrap that the release itself wrote (cancellation.sql).
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "SiteDatabaseFile.h"

namespace test_support {

struct EarlierRelease {
  std::string folder;    // under tests/support/releases
  int schemaVersion;     // the version `mes-host upgrade` finds it at
  std::string describe;  // as the programs name that version
};

// The first release's and release 1.2.0.4's.
const std::vector<EarlierRelease>& earlierReleases();

// Loads the release's site (schema of the test run's engine, demo data, cancellation) into a site
// made with SiteDatabaseFile::Content::Empty.
void loadReleaseSite(SiteDatabaseFile& site, const EarlierRelease& release);

// The upgrade steps as data/upgrade holds them (mes-host carries the same files): file name and
// text, in order.
std::vector<std::pair<std::string, std::string>> upgradeStepFiles();

}  // namespace test_support
