// SqliteConnection: the embedded engine's connection, one Qt SQL connection under a name of its
// own, removed again when the object goes. See SqliteDialect for how the file is opened.
//
// Every statement text is prepared once per connection and kept (at most 256 texts, dropped on a
// failed run): a statement run again is only bound and executed.
#pragma once

#include <QSqlDatabase>

#include <memory>
#include <string>
#include <unordered_map>

#include "EngineConnection.h"
#include "SqliteDialect.h"
#include "meslib/DatabaseSetting.h"

class QSqlError;
class QSqlQuery;

namespace meslib {

class SqliteConnection final : public EngineConnection {
 public:
  // logFileName: the database object's, read at each diagnostic line.
  SqliteConnection(std::string connectionName, const std::string& logFileName);
  ~SqliteConnection() override;
  SqliteConnection(const SqliteConnection&) = delete;
  SqliteConnection& operator=(const SqliteConnection&) = delete;

  // Opens the file. False when it cannot: message is one line for the operator, detail says more
  // for the log.
  bool open(const DatabaseSetting& setting, std::string& message, std::string& detail);

  com::Ref<ado::Recordset> run(const std::string& statement, const host::Values& values,
                               const char* operation) override;
  void read(const std::string& statement, const host::Values& values, const char* operation,
            const host::RowReader& onRow) override;
  std::string nextValueStatement() const override { return m_dialect.nextValueStatement(); }
  std::string serverTimeQuery() const override { return m_dialect.serverTimeQuery(); }
  void begin() override;
  void commit() override;
  void rollback() override;
  bool inTransaction() const override { return m_inTransaction; }
  std::int64_t lastChanges() const override { return m_changes; }
  void requireOpen(const char* operation, Report report) override;

 private:
  // Prepares (once per statement text), binds and executes; raises on any database error. The
  // query answered is the connection's for that text: read it, then finish() it.
  QSqlQuery& execute(const std::string& statement, const host::Values& values, const char* operation);
  [[noreturn]] void raiseDatabaseError(const QSqlError& error, const std::string& statement,
                                       const char* operation);
  void diagnostic(const std::string& text) const;
  void close();

  const std::string m_connectionName;
  const std::string& m_logFileName;
  std::string m_shown;
  SqliteDialect m_dialect;
  QSqlDatabase m_db;
  bool m_inTransaction = false;
  std::int64_t m_changes = 0;
  // The connection's prepared statements by text, and the query of the last unprepared one.
  std::unordered_map<std::string, std::unique_ptr<QSqlQuery>> m_prepared;
  std::unique_ptr<QSqlQuery> m_direct;
};

}  // namespace meslib
