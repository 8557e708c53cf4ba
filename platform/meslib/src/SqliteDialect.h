// The embedded engine: MES_DATABASE "sqlite:PATH" names an existing database file, opened in WAL
// journal mode with a 5 s busy timeout and foreign keys enforced. A missing file is never created.
#pragma once

#include "SqlDialect.h"

namespace meslib {

class SqliteDialect final : public SqlDialect {
 public:
  const char* driverName() const override { return "QSQLITE"; }
  bool open(QSqlDatabase& db, const DatabaseSetting& setting, std::string& message,
            std::string& diagnostic) const override;
  // Takes the write lock at once, so a transaction that reads before it writes never fails on a
  // snapshot that another connection has moved past; it waits for the lock up to the busy timeout.
  std::string beginStatement() const override { return "BEGIN IMMEDIATE"; }
  std::string serverTimeQuery() const override {
    return "SELECT strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime')";
  }
  // Increment and read in one statement: the write lock makes it atomic across connections.
  std::string nextValueStatement() const override {
    return "UPDATE MES_SEQUENCE SET LAST_VALUE = LAST_VALUE + INCREMENT WHERE NAME = ? RETURNING LAST_VALUE";
  }
  bool isNoTransaction(const QSqlError& error) const override;
  // Steps the driver's statement itself and takes text straight from the engine's UTF-8, rather
  // than through a QString and a QVariant per value.
  bool readRows(QSqlQuery& q, const RowSink& take, QSqlError& error) const override;
};

}  // namespace meslib
