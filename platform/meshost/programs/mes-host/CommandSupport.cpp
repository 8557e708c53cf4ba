#include "CommandSupport.h"

#include <cstdlib>
#include <exception>
#include <iostream>

#include "ExitStatus.h"
#include "com/Registry.h"
#include "com/Strings.h"
#include "sitestore/SiteConnection.h"

namespace meshost::app {

com::Ref<host::MesDatabase> connectDatabase() {
  std::string message;
  com::Ref<host::MesDatabase> database = connectSiteDatabase(message);
  if (!database) std::cerr << "mes-host: " << com::text::terminalSafe(message) << std::endl;
  return database;
}

std::optional<meslib::DatabaseSetting> databaseSetting() {
  if (unset("MES_DATABASE")) {
    std::cerr << "mes-host: MES_DATABASE is not set (for example MES_DATABASE=sqlite:/path/site.db)"
              << std::endl;
    return std::nullopt;
  }
  std::string error;
  std::optional<meslib::DatabaseSetting> setting =
      meslib::parseDatabaseSetting(std::getenv("MES_DATABASE"), error);
  if (!setting) std::cerr << "mes-host: " << com::text::terminalSafe(error) << std::endl;
  return setting;
}

void printFailure(const std::string& what, const com::Failure& failure) {
  std::cerr << "mes-host: " << com::text::terminalSafe(what) << ": " << failure.number() << " "
            << com::text::terminalSafe(failure.description()) << std::endl;
}

int guarded(const std::string& what, const std::function<int()>& body) {
  try {
    return body();
  } catch (const com::Failure& failure) {
    printFailure(what, failure);
  } catch (const std::exception& error) {
    std::cerr << "mes-host: " << com::text::terminalSafe(what) << ": "
              << com::text::terminalSafe(error.what()) << std::endl;
  }
  return ExitFailed;
}

bool unset(const char* name) {
  const char* value = std::getenv(name);
  return !value || !*value;
}

bool registryFound() {
  try {
    com::Registry::defaultPath();
    return true;
  } catch (const com::Failure& failure) {
    std::cerr << "mes-host: " << com::text::terminalSafe(failure.description()) << std::endl;
    return false;
  }
}

}  // namespace meshost::app
