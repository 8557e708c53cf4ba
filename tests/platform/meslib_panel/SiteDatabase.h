// SiteDatabase: the demo site database on the test run's engine (SiteDatabaseFile) and a MesDatabase
// connected to it the way the rule connects, through MES_DATABASE; statements for test rows go
// straight to the database, and rows are read back through a connection of the test's own.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "SiteDatabaseFile.h"
#include "SiteSql.h"
#include "com/Ref.h"
#include "host/MesDatabase.h"

namespace panel_test {

class SiteDatabase {
 public:
  SiteDatabase();
  ~SiteDatabase();
  SiteDatabase(const SiteDatabase&) = delete;
  SiteDatabase& operator=(const SiteDatabase&) = delete;

  com::Ref<host::MesDatabase>& database() noexcept { return m_database; }

  // Runs statements straight on the database (not through the library under test), for test rows.
  void execute(const std::string& sql) const { m_file.runScript(sql); }
  // The first row of a query, every value as text ("" for NULL).
  std::vector<std::string> firstRow(const std::string& sql) const { return m_sql->firstRow(sql); }

 private:
  test_support::SiteDatabaseFile m_file{test_support::SiteDatabaseFile::Content::WithDemo};
  std::unique_ptr<test_support::SiteSql> m_sql;
  com::Ref<host::MesDatabase> m_database;
};

}  // namespace panel_test
