#include "PostgresEngine.h"

#include "com/PlatformModule.h"

namespace meslib {

const PostgresEngine* postgresEngine(std::string& problem) {
  return static_cast<const PostgresEngine*>(
      com::platformModuleExport(PostgresModuleName, PostgresEngineSymbol, problem));
}

}  // namespace meslib
