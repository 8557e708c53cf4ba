#include "EngineConnection.h"

namespace meslib {

std::string EngineConnection::serverTime() {
  return run(serverTimeQuery(), {}, "GetServerTime")->Field(0).toText();
}

}  // namespace meslib
