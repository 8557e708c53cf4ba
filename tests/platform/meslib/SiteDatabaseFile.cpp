#include "SiteDatabaseFile.h"

#include <sqlite3.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace testing_support {

SiteDatabaseFile::SiteDatabaseFile(Content content) {
  if (!m_dir.isValid()) throw std::runtime_error("cannot create a temporary folder");
  m_path = folder() + "/site.db";
  const std::string data = MES_DATA_DIR;
  runScript(m_path, readFile(data + "/schema.sql"));
  if (content == Content::WithDemo) runScript(m_path, readFile(data + "/demo.sql"));
}

SiteDatabaseFile::~SiteDatabaseFile() {
  if (!m_used) return;
  if (m_previousSetting)
    ::setenv("MES_DATABASE", m_previousSetting->c_str(), 1);
  else
    ::unsetenv("MES_DATABASE");
}

std::string SiteDatabaseFile::folder() const {
  return m_dir.path().toStdString();
}

void SiteDatabaseFile::use() {
  if (!m_used) {
    if (const char* previous = std::getenv("MES_DATABASE")) m_previousSetting = previous;
    m_used = true;
  }
  ::setenv("MES_DATABASE", ("sqlite:" + m_path).c_str(), 1);
}

void SiteDatabaseFile::runScript(const std::string& databasePath, const std::string& script) {
  sqlite3* db = nullptr;
  // sqlite3_open can hand back a handle even when it fails, so the handle is closed on this path
  // too, after its message has been copied.
  if (sqlite3_open(databasePath.c_str(), &db) != SQLITE_OK) {
    const std::string text = db ? sqlite3_errmsg(db) : "out of memory";
    sqlite3_close(db);
    throw std::runtime_error("cannot open " + databasePath + ": " + text);
  }
  char* error = nullptr;
  const int rc = sqlite3_exec(db, script.c_str(), nullptr, nullptr, &error);
  // The message belongs to SQLite and is copied before it is freed. The database is closed before
  // the check, so a failed script leaks no handle.
  const std::string text = error ? error : "";
  sqlite3_free(error);
  sqlite3_close(db);
  if (rc != SQLITE_OK) throw std::runtime_error("script failed on " + databasePath + ": " + text);
}

std::string SiteDatabaseFile::readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

}  // namespace testing_support
