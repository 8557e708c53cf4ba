// The schema version of a site database: which schema it holds, and the check that every program
// but `mes-host upgrade` makes before it reads or writes anything of the site.
//
// A site made by this release, or brought forward by `mes-host upgrade`, carries its version in
// MES_SCHEMA_VERSION: one row, VERSION and the RELEASE that schema came with. The sites of the
// releases before that table are told by their tables and columns: schema version 1 is the first
// release's, version 2 release 1.2.0.4's. Extra tables and views of a site's own are allowed.
#pragma once

#include <optional>
#include <string>

#include "host/MesDatabase.h"
#include "meslib/DatabaseSetting.h"

namespace meshost {

// The schema version of this release (the last step in data/upgrade), and this release.
int currentSchemaVersion();
std::string currentRelease();

// The first schema version whose sites carry MES_SCHEMA_VERSION.
inline constexpr int FirstStampedSchemaVersion = 3;
// The first schema version whose sites record their granted roles (MES_ROLE_GRANT).
inline constexpr int FirstSchemaVersionWithRoles = 4;

struct SchemaVersion {
  int number = 0;
  std::string release;  // the release the schema came with; "" for the first release

  // "schema version 2 (release 1.2.0.4)", "schema version 1 (the first release)".
  std::string describe() const;
};

// What a database holds, as a site.
struct SiteSchema {
  std::optional<SchemaVersion> version;  // nothing: not the site of this release or an earlier one
  bool stamped = false;                  // the version was read from MES_SCHEMA_VERSION
  std::string found;                     // without a version: what was found, and what was expected

  bool current() const { return version && version->number == currentSchemaVersion(); }
};

// Reads the catalogue and MES_SCHEMA_VERSION of the connected database; changes nothing. Works
// inside a transaction too (it runs no statement that can fail on a site of any version).
SiteSchema findSiteSchema(host::MesDatabase& database, meslib::DatabaseSetting::Engine engine);

// The site's version when a program of schema version target can use it: raises
// failures::NotASiteDatabase (what was found, what was expected) for a database without a known
// version, failures::SiteSchemaMismatch for a newer one (naming the release needed) and, unless
// olderAccepted, for an older one (naming both versions and `mes-host upgrade`). The database is
// named by setting.shown(); unchanged ends each message ("nothing was read or written").
SchemaVersion acceptedSiteSchema(const SiteSchema& schema, const meslib::DatabaseSetting& setting, int target,
                                 bool olderAccepted, const std::string& unchanged);

// The check of every program but upgrade: the site database, connected as database, must be at
// this release's schema version. Reads only the catalogue and the stamp.
void requireCurrentSiteSchema(host::MesDatabase& database, const meslib::DatabaseSetting& setting);
// The same for the database that MES_DATABASE names, connected as database.
void requireCurrentSiteSchema(host::MesDatabase& database);

}  // namespace meshost
