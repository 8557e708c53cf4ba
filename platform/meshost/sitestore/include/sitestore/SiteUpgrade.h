// Bringing the site database of an earlier release to this release's schema, in place, one step per
// schema version, for `mes-host upgrade`.
//
// A step is one file, data/upgrade/NNNN-what.sql, that brings a site from version NNNN - 1 to NNNN.
// Its first line names it:
//
//   -- Schema version 3, release 1.3.0.0: the site database records its schema version
//
// and after its comments come the statements of each engine, each part under a line of its own:
//
//   -- [sqlite]
//   ... statements ...
//   -- [postgresql]
//   ... statements ...
//
// Each step runs in one transaction together with the rewrite of the MES_SCHEMA_VERSION row (from
// version 3 on, which makes the table), so a step that fails or is killed leaves the site at the
// last version reached, usable by that version's release; the next upgrade goes on from there.
// Upgrades of one site take turns: on SQLite the write lock of each step's transaction, on
// PostgreSQL also a session lock (pg_advisory_lock(UpgradeLockKey)) held for the whole upgrade.
// Every step reads the site's version again under the lock, so an upgrade that waited for another
// one finds what the other left and does only what is still to do.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "host/MesDatabase.h"
#include "meslib/DatabaseSetting.h"
#include "sitestore/SiteSchema.h"

namespace meshost {

struct UpgradeStep {
  SchemaVersion reaches;  // the version the step brings a site to, and its release
  std::string title;      // what it changes, from its first line
  std::string sqlite;     // the statements of each engine
  std::string postgresql;

  const std::string& script(meslib::DatabaseSetting::Engine engine) const {
    return engine == meslib::DatabaseSetting::Engine::Sqlite ? sqlite : postgresql;
  }
};

// The step in a file of data/upgrade, from its name and its text. A name or text not made as the
// top of this header says raises failure 5 naming the file and what is wrong.
UpgradeStep parseUpgradeStep(std::string_view fileName, std::string_view text);

// The key of the session lock that upgrades of a PostgreSQL site take.
inline constexpr std::int64_t UpgradeLockKey = 0x4D45535570677264;  // "MESUpgrd"

struct UpgradeResult {
  SchemaVersion from;     // the site's version when the upgrade began
  SchemaVersion reached;  // the version it is at now
  int stepsRun = 0;       // the steps this upgrade ran (0: it was current, or another upgrade did them)
};

// Brings the site database (connected as database, named by setting) to the last step's version,
// printing a line as each step begins and ends, then the version reached; on a site already there
// it says so and changes nothing. steps: versions 2, 3, ... in order.
//
// Raises failures::NotASiteDatabase (with what was found and what was expected) or
// failures::SiteSchemaMismatch (a site newer than the steps) before anything is changed, and a
// failed step's own failure after its rollback, its description naming the version the site
// stays at.
UpgradeResult upgradeSite(host::MesDatabase& database, const meslib::DatabaseSetting& setting,
                          const std::vector<UpgradeStep>& steps, std::ostream& out);

}  // namespace meshost
