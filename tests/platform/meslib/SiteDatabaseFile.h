// SiteDatabaseFile: a real SQLite site database in a temporary folder, made from data/schema.sql
// (and data/demo.sql when asked), removed with the folder when the object goes.
//
// use() points MES_DATABASE at the file for the objects connected afterwards and puts the previous
// setting back in the destructor.
#pragma once

#include <QTemporaryDir>

#include <optional>
#include <string>

namespace testing_support {

class SiteDatabaseFile {
 public:
  enum class Content { SchemaOnly, WithDemo };

  explicit SiteDatabaseFile(Content content = Content::SchemaOnly);
  ~SiteDatabaseFile();
  SiteDatabaseFile(const SiteDatabaseFile&) = delete;
  SiteDatabaseFile& operator=(const SiteDatabaseFile&) = delete;

  const std::string& path() const { return m_path; }
  std::string folder() const;
  std::string logPath() const { return folder() + "/mes.log"; }
  void use();

  // Runs SQL script text on the file directly (not through the library under test).
  static void runScript(const std::string& databasePath, const std::string& script);
  static std::string readFile(const std::string& path);

 private:
  QTemporaryDir m_dir;
  std::string m_path;
  std::optional<std::string> m_previousSetting;
  bool m_used = false;
};

}  // namespace testing_support
