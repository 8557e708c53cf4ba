#include "SiteDatabase.h"

#include <sqlite3.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#include "meslib/MesLibrary.h"

namespace panel_test {

namespace {

std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

struct Connection {
  explicit Connection(const std::filesystem::path& file) {
    if (sqlite3_open(file.c_str(), &db) != SQLITE_OK)
      throw std::runtime_error("cannot open " + file.string());
  }
  ~Connection() { sqlite3_close(db); }
  void run(const std::string& sql) const {
    char* error = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
      const std::string text = error ? error : "unknown error";
      sqlite3_free(error);
      throw std::runtime_error("sqlite: " + text);
    }
  }
  sqlite3* db = nullptr;
};

}  // namespace

SiteDatabase::SiteDatabase() {
  std::random_device random;
  m_folder = std::filesystem::temp_directory_path() / ("panel_test_" + std::to_string(random()));
  std::filesystem::create_directories(m_folder);
  m_file = m_folder / "site.db";
  {
    Connection connection(m_file);
    connection.run(readFile(std::filesystem::path(PANEL_DATA_DIR) / "schema.sql"));
    connection.run(readFile(std::filesystem::path(PANEL_DATA_DIR) / "demo.sql"));
  }
  ::setenv("MES_DATABASE", ("sqlite:" + m_file.string()).c_str(), 1);
  m_database = meslib::createMesDatabase();
  m_database->SetLogFileName((m_folder / "meslib.log").string());
  std::string message;
  if (!m_database->Connect(message, false)) throw std::runtime_error("cannot connect: " + message);
}

SiteDatabase::~SiteDatabase() {
  m_database = nullptr;
  std::error_code ignored;
  std::filesystem::remove_all(m_folder, ignored);
}

void SiteDatabase::execute(const std::string& sql) const {
  Connection(m_file).run(sql);
}

std::vector<std::string> SiteDatabase::firstRow(const std::string& sql) const {
  Connection connection(m_file);
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(connection.db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK)
    throw std::runtime_error(std::string("sqlite: ") + sqlite3_errmsg(connection.db));
  std::vector<std::string> row;
  if (sqlite3_step(statement) == SQLITE_ROW) {
    for (int i = 0; i < sqlite3_column_count(statement); ++i) {
      const auto* text = sqlite3_column_text(statement, i);
      row.emplace_back(text ? reinterpret_cast<const char*>(text) : "");
    }
  }
  sqlite3_finalize(statement);
  return row;
}

}  // namespace panel_test
