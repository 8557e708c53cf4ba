// SiteDatabase: the demo site database in a temporary folder (made from data/schema.sql and
// data/demo.sql) and a MesDatabase connected to it the way the rule connects, through MES_DATABASE.
#pragma once

#include <string>
#include <vector>

#include "SiteDatabaseFile.h"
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

  // Runs statements straight on the file (not through the library under test), for test rows.
  void execute(const std::string& sql) const;
  // The first row of a query run straight on the file, every value as text ("" for NULL).
  std::vector<std::string> firstRow(const std::string& sql) const;

 private:
  testing_support::SiteDatabaseFile m_file{testing_support::SiteDatabaseFile::Content::WithDemo};
  com::Ref<host::MesDatabase> m_database;
};

}  // namespace panel_test
