/*
 * Connects a MesDatabase to a temporary SQLite site file and gives tests a second way to the same
 * file. The constructor first puts the file in use, then creates and connects the library object,
 * and throws if that fails. Scripts and queries run here go to the file by its path, past the
 * library's connection.
 */
#include "SiteDatabase.h"

#include <sqlite3.h>

#include <stdexcept>

#include "meslib/MesLibrary.h"

namespace panel_test {

SiteDatabase::SiteDatabase() {
  m_file.use();
  m_database = meslib::createMesDatabase();
  m_database->SetLogFileName(m_file.logPath());
  std::string message;
  if (!m_database->Connect(message, false)) throw std::runtime_error("cannot connect: " + message);
}

SiteDatabase::~SiteDatabase() {
  m_database = nullptr;
}

void SiteDatabase::execute(const std::string& sql) const {
  testing_support::SiteDatabaseFile::runScript(m_file.path(), sql);
}

std::vector<std::string> SiteDatabase::firstRow(const std::string& sql) const {
  sqlite3* db = nullptr;
  if (sqlite3_open(m_file.path().c_str(), &db) != SQLITE_OK) {
    sqlite3_close(db);
    throw std::runtime_error("cannot open " + m_file.path());
  }
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
    // Copied before the close, since the message text belongs to the connection.
    const std::string error = sqlite3_errmsg(db);
    sqlite3_close(db);
    throw std::runtime_error("sqlite: " + error);
  }
  std::vector<std::string> row;
  if (sqlite3_step(statement) == SQLITE_ROW) {
    for (int i = 0; i < sqlite3_column_count(statement); ++i) {
      const auto* text = sqlite3_column_text(statement, i);
      row.emplace_back(text ? reinterpret_cast<const char*>(text) : "");
    }
  }
  sqlite3_finalize(statement);
  sqlite3_close(db);
  return row;
}

}  // namespace panel_test
