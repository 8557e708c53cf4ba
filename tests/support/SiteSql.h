// SiteSql: a connection of the test's own to a site database, on either engine, through the MES
// library: for the rows a test puts in place and for reading back what the code under test wrote.
// It is not the connection under test; the object owns it and closes it when it goes.
#pragma once

#include <string>
#include <vector>

#include "ado/Variant.h"
#include "com/Ref.h"
#include "host/MesDatabase.h"

namespace test_support {

class SiteSql {
 public:
  // Connects to the database named by setting (a MES_DATABASE value); the library writes its
  // diagnostic lines to logPath when one is given. Throws when the connection fails.
  explicit SiteSql(const std::string& setting, const std::string& logPath = {});
  ~SiteSql();
  SiteSql(const SiteSql&) = delete;
  SiteSql& operator=(const SiteSql&) = delete;

  // One statement with bound values.
  void execute(const std::string& sql, const host::Values& values = {});
  // Every row of a query, each value as the library reads it.
  std::vector<std::vector<ado::Variant>> query(const std::string& sql, const host::Values& values = {});
  // A transaction of this connection: what it writes holds its rows' locks until it is rolled back.
  void begin();
  void rollback();
  // The first row of a query, every value as text ("" for NULL); empty when there is no row.
  std::vector<std::string> firstRow(const std::string& sql, const host::Values& values = {});

 private:
  com::Ref<host::MesDatabase> m_db;
};

}  // namespace test_support
