// QtMesDatabase: the site database object over Qt SQL.
//
// Owns one Qt SQL connection under a name of its own, removed again when the object goes. The
// connection belongs to the thread that connected it; use the object on that thread only.
// Every value reaches the database through a bound "?" parameter. The statement parts that the
// program writes itself (table, fields, assigned columns, order clause) are checked to be plain
// identifiers before use and refused with failure 5 otherwise.
//
// A database error raises com::Failure with the driver's native error number (-1 when the driver
// gives none) and its text, after a diagnostic line naming the statement (never its values) has
// been appended to LogFileName.
#pragma once

#include <QSqlDatabase>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "SqlDialect.h"
#include "host/MesDatabase.h"

#include "com/ComObject.h"

class QSqlError;
class QSqlQuery;

namespace meslib {

class QtMesDatabase final : public com::ComObject<host::MesDatabase> {
 public:
  QtMesDatabase();
  ~QtMesDatabase() override;

  std::string LogFileName() override;
  void SetLogFileName(const std::string& path) override;
  bool Connect(std::string& message, bool showErrors) override;
  com::Ref<ado::Recordset> OpenRecordset(const std::string& query, const host::Values& values = {}) override;
  void ReadRows(const std::string& query, const host::Values& values, const host::RowReader& onRow) override;
  com::Ref<ado::Recordset> SelectRecords(const std::string& table, const std::string& fields,
                                         const std::string& condition, const host::Values& values,
                                         const std::string& order) override;
  void UpdateRecords(const std::string& table, const host::Assignments& assignments,
                     const std::string& condition, const host::Values& values, std::int32_t option) override;
  std::int64_t ExecuteSql(const std::string& statement, const host::Values& values,
                          std::int32_t option) override;
  void BeginTrans() override;
  void CommitTrans() override;
  void RollbackTrans() override;
  std::string GetServerTime(std::string& serverTime) override;

 private:
  // Prepares (once per statement text and connection), binds and executes; raises (with a log
  // line) on any database error. The query answered is the connection's for that text: read it,
  // then finish() it, before the next statement.
  QSqlQuery& execute(const std::string& statement, const host::Values& values, const char* operation);
  // Executes and hands each row to take as it is read; the field names of a select, else none.
  std::vector<std::string> select(const std::string& statement, const host::Values& values,
                                  const char* operation, const SqlDialect::RowSink& take);
  // Executes and reads every row into a recordset.
  com::Ref<ado::Recordset> query(const std::string& statement, const host::Values& values,
                                 const char* operation);
  com::Ref<ado::Recordset> nextValue(const std::string& sequence);
  void closeConnection();
  // Raises 3704 when the object is not connected, with a log line unless quiet.
  enum class Report { Logged, Quiet };
  void requireOpen(const char* operation, Report report = Report::Logged);
  [[noreturn]] void raiseDatabaseError(const QSqlError& error, const std::string& statement,
                                       const char* operation);
  [[noreturn]] void refuse(const char* operation, const std::string& what, const std::string& text);
  void diagnostic(const std::string& text) const;

  const std::string m_connectionName;
  std::string m_logFileName;
  std::string m_shown;  // the connected setting without its password
  std::unique_ptr<SqlDialect> m_dialect;
  QSqlDatabase m_db;
  bool m_inTransaction = false;
  // The connection's prepared statements by text, and the query of the last unprepared one.
  std::unordered_map<std::string, std::unique_ptr<QSqlQuery>> m_prepared;
  std::unique_ptr<QSqlQuery> m_direct;
};

}  // namespace meslib
