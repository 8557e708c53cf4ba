// SiteDatabase: the site database object (host::MesDatabase) on the engine MES_DATABASE names.
//
// Connect reads the setting and opens an EngineConnection for it: a SqliteConnection over Qt SQL,
// or a PostgresConnection over the server's own client library. The connection belongs to the
// thread that connected it; use the object on that thread only. Every value reaches the database
// through a bound "?" parameter. The statement parts that the program writes itself (table,
// fields, assigned columns, order clause) are checked to be plain identifiers before use and
// refused with failure 5 otherwise.
//
// A database error raises com::Failure with the engine's native error number (-1 when it gives
// none) and its text, after a diagnostic line naming the statement (never its values) has been
// appended to LogFileName.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "EngineConnection.h"
#include "com/ComObject.h"
#include "host/MesDatabase.h"

namespace meslib {

class SiteDatabase final : public com::ComObject<host::MesDatabase> {
 public:
  SiteDatabase();
  ~SiteDatabase() override;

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
  // The open connection; raises 3704 (with a log line unless quiet) when there is none.
  EngineConnection& connection(const char* operation,
                               EngineConnection::Report report = EngineConnection::Report::Logged);
  com::Ref<ado::Recordset> nextValue(const std::string& sequence);
  [[noreturn]] void refuse(const char* operation, const std::string& what, const std::string& text);
  void diagnostic(const std::string& text) const;

  const std::string m_connectionName;
  std::string m_logFileName;
  std::unique_ptr<EngineConnection> m_connection;
};

}  // namespace meslib
