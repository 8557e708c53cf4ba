// PostgresEngine: the server engine, in the module libmeslib_postgres.so beside libmesplatform.so,
// loaded the first time a server setting is read: a program on the embedded engine never loads the
// server's client library and the libraries it needs (TLS, Kerberos, LDAP, ...) at start. The
// module stays loaded for the life of the process.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "EngineConnection.h"
#include "meslib/DatabaseSetting.h"

namespace meslib {

struct PostgresEngine {
  // A PostgresConnection opened for setting, or null with message (one line for the operator) and
  // detail (more for the log) as its open gives them. logFileName must outlive the connection.
  std::unique_ptr<EngineConnection> (*open)(std::string connectionName, const std::string& logFileName,
                                            std::chrono::milliseconds statementTimeout,
                                            const DatabaseSetting& setting, std::string& message,
                                            std::string& detail);
  // Whether key is one of the client library's own connection keywords.
  bool (*isLibraryKeyword)(const std::string& key);
};

// The engine, its module loaded on the first call; null, with problem saying why, when the module
// cannot be loaded.
const PostgresEngine* postgresEngine(std::string& problem);

// The module's file and the one object it exports, a PostgresEngine.
inline constexpr const char* PostgresModuleName = "libmeslib_postgres.so";
inline constexpr const char* PostgresEngineSymbol = "meslib_postgres_engine";

}  // namespace meslib
