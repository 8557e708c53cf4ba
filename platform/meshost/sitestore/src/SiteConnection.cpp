#include "sitestore/SiteConnection.h"

#include <cstdlib>

#include "com/Failure.h"
#include "meslib/MesLibrary.h"
#include "sitestore/SiteSchema.h"

namespace meshost {

com::Ref<host::MesDatabase> connectSiteDatabase(std::string& message, SchemaCheck check) {
  const char* setting = std::getenv("MES_DATABASE");
  if (!setting || !*setting) {
    message = "MES_DATABASE is not set (for example MES_DATABASE=sqlite:/path/site.db)";
    return {};
  }
  com::Ref<host::MesDatabase> database = meslib::createMesDatabase();
  // The programs print every failure themselves, once; the library's own diagnostic line (on stderr
  // for a connection without a log) would say it again.
  database->SetLogFileName("/dev/null");
  std::string why;
  if (!database->Connect(why, false)) {
    message = "cannot open the database named by MES_DATABASE: " + why;
    return {};
  }
  if (check == SchemaCheck::Current) {
    try {
      requireCurrentSiteSchema(*database);
    } catch (const com::Failure& failure) {
      message = failure.description();
      return {};
    }
  }
  return database;
}

}  // namespace meshost
