#include "SiteSql.h"

#include <stdexcept>

#include "ScopedEnv.h"
#include "ado/Recordset.h"
#include "meslib/MesLibrary.h"

namespace test_support {

SiteSql::SiteSql(const std::string& setting, const std::string& logPath) {
  // The library connects to what MES_DATABASE names; the test's own setting is left as it was.
  const ScopedEnv database("MES_DATABASE", setting);
  m_db = meslib::createMesDatabase();
  if (!logPath.empty()) m_db->SetLogFileName(logPath);
  std::string message;
  if (!m_db->Connect(message, false)) throw std::runtime_error("cannot open the site database: " + message);
}

SiteSql::~SiteSql() = default;

void SiteSql::execute(const std::string& sql, const host::Values& values) {
  m_db->ExecuteSql(sql, values, 0);
}

void SiteSql::begin() {
  m_db->BeginTrans();
}

void SiteSql::rollback() {
  m_db->RollbackTrans();
}

std::vector<std::vector<ado::Variant>> SiteSql::query(const std::string& sql, const host::Values& values) {
  com::Ref<ado::Recordset> rs = m_db->OpenRecordset(sql, values);
  std::vector<std::vector<ado::Variant>> rows;
  for (rs->MoveFirst(); !rs->Eof(); rs->MoveNext()) {
    std::vector<ado::Variant> row;
    for (int i = 0; i < rs->FieldCount(); ++i) row.push_back(rs->Field(i));
    rows.push_back(row);
  }
  return rows;
}

std::vector<std::string> SiteSql::firstRow(const std::string& sql, const host::Values& values) {
  std::vector<std::string> texts;
  const auto rows = query(sql, values);
  if (!rows.empty())
    for (const ado::Variant& value : rows.front()) texts.push_back(value.toTextOrEmpty());
  return texts;
}

}  // namespace test_support
