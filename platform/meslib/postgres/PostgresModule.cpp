// The server engine's module, libmeslib_postgres.so: its one export is the PostgresEngine that
// postgresEngine() hands out.
#include <libpq-fe.h>

#include <algorithm>
#include <vector>

#include "PostgresConnection.h"
#include "PostgresEngine.h"

namespace meslib {
namespace {

std::unique_ptr<EngineConnection> openConnection(std::string connectionName, const std::string& logFileName,
                                                 std::chrono::milliseconds statementTimeout,
                                                 const DatabaseSetting& setting, std::string& message,
                                                 std::string& detail) {
  auto opened =
      std::make_unique<PostgresConnection>(std::move(connectionName), logFileName, statementTimeout);
  if (!opened->open(setting, message, detail)) return nullptr;
  return opened;
}

bool isLibraryKeyword(const std::string& key) {
  static const std::vector<std::string> keywords = [] {
    std::vector<std::string> names;
    if (PQconninfoOption* defaults = PQconndefaults()) {
      for (const PQconninfoOption* o = defaults; o->keyword; ++o) names.emplace_back(o->keyword);
      PQconninfoFree(defaults);
    }
    return names;
  }();
  return std::find(keywords.begin(), keywords.end(), key) != keywords.end();
}

}  // namespace
}  // namespace meslib

extern "C" __attribute__((visibility("default")))
const meslib::PostgresEngine meslib_postgres_engine{meslib::openConnection, meslib::isLibraryKeyword};
