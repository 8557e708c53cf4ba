// The embedded engine: MES_DATABASE "sqlite:PATH" names an existing database file, opened in WAL
// journal mode with a 5 s busy timeout and foreign keys enforced. A missing file is never created.
// What its SQL and its errors look like, for SqliteConnection.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ado/Recordset.h"
#include "meslib/DatabaseSetting.h"

class QSqlDatabase;
class QSqlError;
class QSqlQuery;

namespace meslib {

class SqliteDialect {
 public:
  // The Qt SQL driver name.
  const char* driverName() const { return "QSQLITE"; }
  // Whether the setting names an existing file that can be written, in a folder that can be:
  // false with message, one line for the operator naming the file and the cause, when not.
  bool usable(const DatabaseSetting& setting, std::string& message) const;
  // Opens db on the setting (usable first) and applies the connection options. False when it
  // cannot: message as usable gives it; diagnostic says more for the log.
  bool open(QSqlDatabase& db, const DatabaseSetting& setting, std::string& message,
            std::string& diagnostic) const;
  // Takes the write lock at once, so a transaction that reads before it writes never fails on a
  // snapshot that another connection has moved past; it waits for the lock up to the busy timeout.
  std::string beginStatement() const { return "BEGIN IMMEDIATE"; }
  std::string serverTimeQuery() const { return "SELECT strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime')"; }
  // Increment and read in one statement: the write lock makes it atomic across connections.
  std::string nextValueStatement() const {
    return "UPDATE MES_SEQUENCE SET LAST_VALUE = LAST_VALUE + INCREMENT WHERE NAME = ? RETURNING LAST_VALUE";
  }
  // True when db, open, is inside a transaction (one its caller began with a statement of its own
  // included); false when it is not or the driver does not say.
  bool inTransaction(const QSqlDatabase& db) const;
  // True when a rollback failed only because the engine had already ended the transaction.
  bool isNoTransaction(const QSqlError& error) const;
  // The failure number of an engine error (-1 when the driver gives none) and its one-line text.
  std::int32_t errorNumber(const QSqlError& error) const;
  std::string errorText(const QSqlError& error) const;
  // Reads the rows of q, a select just run and not yet read from, straight from the engine into
  // rows, each value as Qt's driver would have given it: it steps the driver's statement itself
  // and takes text straight from the engine's UTF-8, rather than through a QString and a QVariant
  // per value. False when q is not as it expects: nothing was read and the caller reads through
  // q. True when it read; error is then set if a step failed part way, and the caller hands back
  // none of the rows.
  bool readRows(QSqlQuery& q, ado::Recordset::Rows& rows, QSqlError& error) const;
  // Takes each row read by the readRows below, valid during the call only.
  using RowSink = std::function<void(const ado::Recordset::Row&)>;
  // The same, handing each row to take as it is read, none kept: error is then set if a step
  // failed part way (the rows before it were handed over). A failure raised by take leaves q
  // where it stood; the caller finishes q.
  bool readRows(QSqlQuery& q, const RowSink& take, QSqlError& error) const;
};

}  // namespace meslib
