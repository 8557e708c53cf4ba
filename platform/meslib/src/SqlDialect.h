// What differs between database engines: how a connection is opened and checked, and the SQL for
// the few things the site's Oracle dialect writes differently (transaction start, server time, the
// next value of a sequence). QtMesDatabase holds one dialect for its connection.
#pragma once

#include <memory>
#include <string>
#include <string_view>

class QSqlDatabase;
class QSqlError;

namespace meslib {

class SqlDialect {
 public:
  virtual ~SqlDialect() = default;

  // The dialect of an engine prefix of MES_DATABASE ("sqlite"), nothing for an unknown engine.
  static std::unique_ptr<SqlDialect> forEngine(std::string_view engine);

  // The Qt SQL driver name.
  virtual const char* driverName() const = 0;
  // Opens db on target (MES_DATABASE after the engine prefix) and applies the connection options.
  // False when it cannot: message is one line for the operator and holds no setting but the file
  // name; diagnostic says more for the log and holds no secret either.
  virtual bool open(QSqlDatabase& db, const std::string& target, std::string& message,
                    std::string& diagnostic) const = 0;
  // Statement that begins a transaction.
  virtual std::string beginStatement() const = 0;
  // Query of one row, one field: the server's local time as "YYYY-MM-DD HH:MM:SS".
  virtual std::string serverTimeQuery() const = 0;
  // One statement that advances the sequence named by its one bound value in MES_SEQUENCE and
  // yields the new value as one row, one field.
  virtual std::string nextValueStatement() const = 0;
  // True when a rollback failed only because the engine had already ended the transaction.
  virtual bool isNoTransaction(const QSqlError& error) const = 0;
};

}  // namespace meslib
