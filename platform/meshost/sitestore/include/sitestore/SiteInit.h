// Creating a new site database: the schema, and the demo data when asked, in the database that a
// DatabaseSetting names, for `mes-host init`.
//
// SQLite: the file is created when it is not there; an existing file must be empty. PostgreSQL: the
// database must exist and hold no tables or views; everything is created in one transaction, so a
// failure leaves the database as it was. On a database that already holds tables, nothing is
// changed and SiteNotEmpty is raised.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "meslib/DatabaseSetting.h"

namespace meshost {

// The scripts of the two engines; demo is loaded after the schema when given.
struct SiteScripts {
  std::string_view sqliteSchema;
  std::string_view postgresqlSchema;
  std::optional<std::string_view> demo;
};

// Needs a QCoreApplication. Raises com::Failure (failures::SiteNotEmpty, failures::SiteNotOpened,
// or the database's own for a failed statement); its description names the target by shown() and,
// for SiteNotEmpty, says how to start afresh.
void initSiteDatabase(const meslib::DatabaseSetting& setting, const SiteScripts& scripts);

}  // namespace meshost
