// ForwardingMesDatabase: a database object that hands every call to a real one. A test derives
// from it and overrides the one call whose fault or argument it needs and the real object cannot
// be made to show; everything else stays the real database's.
#pragma once

#include "com/ComObject.h"
#include "host/MesDatabase.h"

namespace test_support {

class ForwardingMesDatabase : public com::ComObject<host::MesDatabase> {
 public:
  explicit ForwardingMesDatabase(com::Ref<host::MesDatabase> real) : m_real(std::move(real)) {}

  std::string LogFileName() override { return m_real->LogFileName(); }
  void SetLogFileName(const std::string& path) override { m_real->SetLogFileName(path); }
  bool Connect(std::string& message, bool showErrors) override {
    return m_real->Connect(message, showErrors);
  }
  com::Ref<ado::Recordset> OpenRecordset(const std::string& query, const host::Values& values) override {
    return m_real->OpenRecordset(query, values);
  }
  void ReadRows(const std::string& query, const host::Values& values, const host::RowReader& onRow) override {
    m_real->ReadRows(query, values, onRow);
  }
  com::Ref<ado::Recordset> SelectRecords(const std::string& table, const std::string& fields,
                                         const std::string& condition, const host::Values& values,
                                         const std::string& order) override {
    return m_real->SelectRecords(table, fields, condition, values, order);
  }
  void UpdateRecords(const std::string& table, const host::Assignments& assignments,
                     const std::string& condition, const host::Values& values, std::int32_t option) override {
    m_real->UpdateRecords(table, assignments, condition, values, option);
  }
  std::int64_t ExecuteSql(const std::string& statement, const host::Values& values,
                          std::int32_t option) override {
    return m_real->ExecuteSql(statement, values, option);
  }
  void BeginTrans() override { m_real->BeginTrans(); }
  void CommitTrans() override { m_real->CommitTrans(); }
  void RollbackTrans() override { m_real->RollbackTrans(); }
  std::string GetServerTime(std::string& serverTime) override { return m_real->GetServerTime(serverTime); }

 protected:
  host::MesDatabase& real() { return *m_real; }

 private:
  com::Ref<host::MesDatabase> m_real;
};

}  // namespace test_support
