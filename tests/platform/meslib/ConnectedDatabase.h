// Test helpers: a site database object connected to a fresh SiteDatabaseFile, and the failure a
// call raised.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "SiteDatabaseFile.h"
#include "com/Failure.h"
#include "meslib/MesLibrary.h"

namespace testing_support {

inline com::Ref<host::MesDatabase> connectTo(SiteDatabaseFile& file) {
  file.use();
  auto db = meslib::createMesDatabase();
  db->SetLogFileName(file.logPath());
  std::string message;
  if (!db->Connect(message, true)) ADD_FAILURE() << "Connect failed: " << message;
  return db;
}

inline std::optional<com::Failure> failureOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const com::Failure& failure) {
    return failure;
  }
  return std::nullopt;
}

inline std::string logOf(const SiteDatabaseFile& file) {
  try {
    return SiteDatabaseFile::readFile(file.logPath());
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

}  // namespace testing_support
