#include "SqlDialect.h"

#include "SqliteDialect.h"

namespace meslib {
namespace {

bool sameNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

}  // namespace

std::unique_ptr<SqlDialect> SqlDialect::forEngine(std::string_view engine) {
  if (sameNoCase(engine, "sqlite")) return std::make_unique<SqliteDialect>();
  return nullptr;
}

}  // namespace meslib
