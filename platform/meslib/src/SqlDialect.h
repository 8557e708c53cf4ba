// What differs between database engines: how a connection is opened and checked, the SQL for the
// few things the site's Oracle dialect writes differently (transaction start, server time, the
// next value of a sequence), and how the engine's errors read. QtMesDatabase holds one dialect for
// its connection.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ado/Recordset.h"
#include "meslib/DatabaseSetting.h"

class QSqlDatabase;
class QSqlError;
class QSqlQuery;

namespace meslib {

class SqlDialect {
 public:
  virtual ~SqlDialect() = default;

  static std::unique_ptr<SqlDialect> forEngine(DatabaseSetting::Engine engine);

  // The Qt SQL driver name.
  virtual const char* driverName() const = 0;
  // Opens db on the setting and applies the connection options. False when it cannot: message is
  // one line for the operator naming the target by setting.shown(); diagnostic says more for the
  // log. Neither ever holds the password.
  virtual bool open(QSqlDatabase& db, const DatabaseSetting& setting, std::string& message,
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
  // The failure number of an engine error (-1 when the driver gives none) and its one-line text.
  virtual std::int32_t errorNumber(const QSqlError& error) const;
  virtual std::string errorText(const QSqlError& error) const;
  // True when a statement without values is sent as it is rather than prepared: an engine that
  // cannot prepare every kind of statement (transaction control, schema changes) says so.
  virtual bool sendsUnprepared(const std::string& /*statement*/) const { return false; }
  // False when the text would run more than one statement on this engine's driver (the embedded
  // engine runs the first and refuses the rest itself).
  virtual bool isOneStatement(const std::string& /*statement*/) const { return true; }
  // When the engine takes a commit without a transaction with no more than a warning: true, with
  // the number and text of the failure to raise instead.
  virtual bool commitWithoutTransaction(std::int32_t& /*number*/, std::string& /*text*/) const {
    return false;
  }
  // True when the error is the end of the connection (the server stopped or went out of reach).
  virtual bool isConnectionLost(const QSqlError& /*error*/) const { return false; }
  // True when the engine refused a statement only because a concurrent one got in its way
  // (a serialization failure or a deadlock): the same statement may succeed when run again.
  virtual bool isConflict(const QSqlError& /*error*/) const { return false; }
  // Takes each row read by readRows; it may move the values out of the row.
  using RowSink = std::function<void(ado::Recordset::Row&)>;
  // Reads the rows of q, a select just run and not yet read from, straight from the engine and
  // hands each to take as it is read, each value as Qt's driver would have given it. False when
  // the engine has no such path (or q is not as it expects): nothing was read and the caller reads
  // through q. True when it read; error is then set if a step failed part way (the rows before it
  // were handed over). A failure raised by take leaves q where it stood; the caller finishes q.
  virtual bool readRows(QSqlQuery& /*q*/, const RowSink& /*take*/, QSqlError& /*error*/) const {
    return false;
  }
};

}  // namespace meslib
