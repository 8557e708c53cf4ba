// SiteDatabase: a site database file in a temporary folder, made from data/schema.sql and
// data/demo.sql, and a MesDatabase connected to it the way the rule connects (MES_DATABASE).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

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
  const std::filesystem::path& folder() const noexcept { return m_folder; }

  // Runs statements straight on the file (no MES library in between), for test rows.
  void execute(const std::string& sql) const;
  // The first row of a query, every value as text ("" for NULL).
  std::vector<std::string> firstRow(const std::string& sql) const;

 private:
  std::filesystem::path m_folder;
  std::filesystem::path m_file;
  com::Ref<host::MesDatabase> m_database;
};

}  // namespace panel_test
