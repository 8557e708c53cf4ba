// The server engine: MES_DATABASE "postgresql://..." names a database on a PostgreSQL server,
// opened with Qt's QPSQL driver. The connection waits at most 10 s for the server unless the URI
// sets connect_timeout, and a statement waits at most 10 s for a lock that another connection
// holds (unless the URI sets its own: options=-c%20lock_timeout%3D2s). Transactions run at READ
// COMMITTED, so a row lock taken by another workstation is waited for and never turns into a
// serialization failure of a single statement.
//
// A server error carries its SQLSTATE: the failure number is the SQLSTATE read as a base-36
// number (digits 0-9, letters A-Z = 10-35; 23505 is 3505685, 42P01 is 6844177), and its text is
// the server's message followed by "(SQLSTATE xxxxx)". The server's detail lines, which may repeat
// values, are left out.
#pragma once

#include "SqlDialect.h"

namespace meslib {

class PostgresDialect final : public SqlDialect {
 public:
  const char* driverName() const override { return "QPSQL"; }
  bool open(QSqlDatabase& db, const DatabaseSetting& setting, std::string& message,
            std::string& diagnostic) const override;
  std::string beginStatement() const override { return "BEGIN ISOLATION LEVEL READ COMMITTED"; }
  // The clock at the moment of the query, also inside a transaction (whose start time stays put).
  std::string serverTimeQuery() const override {
    return "SELECT to_char(clock_timestamp(), 'YYYY-MM-DD HH24:MI:SS')";
  }
  // Increment and read in one statement: the row lock makes it atomic across connections.
  std::string nextValueStatement() const override {
    return "UPDATE MES_SEQUENCE SET LAST_VALUE = LAST_VALUE + INCREMENT WHERE upper(NAME) = upper(?) "
           "RETURNING LAST_VALUE";
  }
  bool isNoTransaction(const QSqlError& error) const override;
  // Queries and row changes are prepared; the driver prepares with the server's PREPARE, which
  // takes nothing else, so the other statements (transaction control, schema changes) go as they
  // are.
  bool sendsUnprepared(const std::string& statement) const override;
  bool isOneStatement(const std::string& statement) const override;
  bool commitWithoutTransaction(std::int32_t& number, std::string& text) const override;
  std::int32_t errorNumber(const QSqlError& error) const override;
  std::string errorText(const QSqlError& error) const override;
  bool isConflict(const QSqlError& error) const override;
  // Class 08 (connection exception), the server shutting down (57P01 to 57P03), or an error with
  // no SQLSTATE at all, which only the client library reports.
  bool isConnectionLost(const QSqlError& error) const override;

  // The failure number of a SQLSTATE, -1 for anything that is not five digits or capital letters.
  static std::int32_t sqlStateNumber(const std::string& sqlState);
};

}  // namespace meslib
