// ConnectedDatabase: the fixture of the MES library's database tests - a site database object of the
// library under test connected to a new SiteDatabaseFile (the test owns both); and the helpers they
// share: the failure a call raised, and the library's log file.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "FileText.h"
#include "RaisedFailure.h"
#include "SiteDatabaseFile.h"
#include "com/Failure.h"
#include "meslib/MesLibrary.h"

namespace test_support {

inline com::Ref<host::MesDatabase> connectTo(SiteDatabaseFile& file) {
  file.use();
  auto db = meslib::createMesDatabase();
  db->SetLogFileName(file.logPath());
  std::string message;
  if (!db->Connect(message, true)) ADD_FAILURE() << "Connect failed: " << message;
  return db;
}

inline std::string logOf(const SiteDatabaseFile& file) {
  try {
    return readFile(file.logPath());
  } catch (const std::exception&) {
    return {};
  }
}

class ConnectedDatabase : public ::testing::Test {
 protected:
  explicit ConnectedDatabase(SiteDatabaseFile::Content content = SiteDatabaseFile::Content::SchemaOnly)
      : file(content) {}
  void SetUp() override { db = connectTo(file); }

  SiteDatabaseFile file;
  com::Ref<host::MesDatabase> db;
};

}  // namespace test_support
