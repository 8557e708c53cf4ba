#include "meslib/MesLibrary.h"

#include <atomic>

#include "SiteDatabase.h"

namespace meslib {
namespace {

std::atomic<long long> statementTimeoutMs{std::chrono::milliseconds(kDefaultStatementTimeout).count()};

}  // namespace

void setStatementTimeout(std::chrono::milliseconds timeout) {
  statementTimeoutMs = timeout.count();
}

std::chrono::milliseconds statementTimeout() {
  return std::chrono::milliseconds(statementTimeoutMs.load());
}

com::Ref<host::MesDatabase> createMesDatabase() {
  return com::make<SiteDatabase>();
}

}  // namespace meslib
