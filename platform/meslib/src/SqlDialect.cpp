/*
 * Maps the configured engine to its dialect object and supplies the error number and text used by
 * dialects that do not override them.
 */
#include "SqlDialect.h"

#include <QSqlError>
#include <QString>

#include "PostgresDialect.h"
#include "SqliteDialect.h"

namespace meslib {

std::unique_ptr<SqlDialect> SqlDialect::forEngine(DatabaseSetting::Engine engine) {
  switch (engine) {
    case DatabaseSetting::Engine::Sqlite:
      return std::make_unique<SqliteDialect>();
    case DatabaseSetting::Engine::Postgresql:
      return std::make_unique<PostgresDialect>();
  }
  // Reached only when the value matches no enumerator above; the caller gets a null pointer.
  return nullptr;
}

std::int32_t SqlDialect::errorNumber(const QSqlError& error) const {
  bool ok = false;
  const int number = error.nativeErrorCode().toInt(&ok);
  // Text that is not a whole decimal number also gives -1: "26" yields 26, "40P01" yields -1.
  return ok ? number : -1;
}

std::string SqlDialect::errorText(const QSqlError& error) const {
  QString text = error.databaseText();
  if (text.isEmpty()) text = error.driverText();
  if (text.isEmpty()) text = QStringLiteral("unknown database error");
  return text.toStdString();
}

}  // namespace meslib
