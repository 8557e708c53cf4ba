#include "ReasonCatalogue.h"

#include <sqlite3.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "hostobjects/LogFile.h"
#include "meslib/MesLibrary.h"
#include "module/ModuleReferences.h"

namespace reasons_test {

namespace {

std::filesystem::path makeFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "reasons-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
  return pattern;
}

std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class Sqlite {
 public:
  explicit Sqlite(const std::filesystem::path& path) {
    if (sqlite3_open(path.c_str(), &m_db) != SQLITE_OK) fail("open");
  }
  ~Sqlite() { sqlite3_close(m_db); }
  Sqlite(const Sqlite&) = delete;
  Sqlite& operator=(const Sqlite&) = delete;

  void script(const std::string& sql) {
    char* error = nullptr;
    if (sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
      const std::string text = error ? error : "unknown error";
      sqlite3_free(error);
      throw std::runtime_error("schema: " + text);
    }
  }

  void insert(const std::string& sql, const std::vector<std::optional<std::string>>& values) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(m_db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) fail("prepare");
    for (std::size_t i = 0; i < values.size(); ++i) {
      const int at = static_cast<int>(i + 1);
      if (values[i])
        sqlite3_bind_text(statement, at, values[i]->c_str(), -1, SQLITE_TRANSIENT);
      else
        sqlite3_bind_null(statement, at);
    }
    const int done = sqlite3_step(statement);
    sqlite3_finalize(statement);
    if (done != SQLITE_DONE) fail("insert");
  }

 private:
  [[noreturn]] void fail(const char* what) {
    throw std::runtime_error(std::string(what) + ": " + sqlite3_errmsg(m_db));
  }
  sqlite3* m_db = nullptr;
};

ado::Variant valueOf(const std::optional<std::string>& value) {
  return value ? ado::Variant(*value) : ado::Variant::null();
}

}  // namespace

ReasonCatalogue::ReasonCatalogue()
    : m_folder(makeFolder()), m_database(m_folder / "site.db"), m_logPath(m_folder / "host.log") {
  Sqlite(m_database).script(readFile(OV_SCHEMA_SQL));

  gRecordset = nullptr;
  gTranslator = nullptr;
  gLogFile = com::make<meshost::LogFile>(m_logPath);
  setenv("MES_DATABASE", ("sqlite:" + m_database.string()).c_str(), 1);
  gMesDb = meslib::createMesDatabase();
  gMesDb->SetLogFileName((m_folder / "meslib.log").string());
  std::string message;
  if (!gMesDb->Connect(message, false)) throw std::runtime_error("connect: " + message);
}

ReasonCatalogue::~ReasonCatalogue() {
  gRecordset = nullptr;
  gTranslator = nullptr;
  gMesDb = nullptr;
  gLogFile = nullptr;
  std::error_code ignored;
  std::filesystem::remove_all(m_folder, ignored);
}

void ReasonCatalogue::add(const ReasonRow& row) {
  Sqlite(m_database)
      .insert(
          "INSERT INTO MES_Reason_Code (ReasonCategory, ReasonCode, Description_Chi, Description_Eng, "
          "CustomerFlag, "
          "DeleteFlag, ReasonClass, Station) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
          {row.category, row.code, row.chinese, row.english, row.customerFlag, row.deleteFlag,
           row.reasonClass, row.station});
}

void ReasonCatalogue::add(const std::vector<ReasonRow>& rows) {
  for (const ReasonRow& row : rows) add(row);
}

std::vector<LogLine> ReasonCatalogue::log() const {
  // Lines are "YYYY-MM-DD HH:MM:SS.mmm [L] TEXT".
  std::vector<LogLine> lines;
  std::ifstream in(m_logPath);
  std::string line;
  while (std::getline(in, line)) {
    const auto open = line.find(" [");
    const auto close = line.find("] ", open);
    if (open == std::string::npos || close == std::string::npos)
      throw std::runtime_error("log line: " + line);
    lines.push_back({std::stoi(line.substr(open + 2, close - open - 2)), line.substr(close + 2)});
  }
  return lines;
}

std::vector<LogLine> ReasonCatalogue::logSinceMark() const {
  std::vector<LogLine> lines = log();
  lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(std::min(m_marked, lines.size())));
  return lines;
}

void ReasonCatalogue::mark() {
  m_marked = log().size();
}

std::vector<LogLine> completedNormally(const std::string& procedure) {
  return {{1, "{modMain." + procedure + "} Executing..."}, {1, "{modMain." + procedure + "} Completed..."}};
}

com::Ref<ado::Recordset> reasonRecordset(const std::vector<ReasonRow>& rows) {
  std::vector<ado::Recordset::Row> values;
  for (const ReasonRow& row : rows)
    values.push_back(
        {valueOf(row.code), valueOf(row.chinese), valueOf(row.english), valueOf(row.customerFlag)});
  return ado::Recordset::create({"ReasonCode", "Description_Chi", "Description_Eng", "CustomerFlag"},
                                std::move(values));
}

}  // namespace reasons_test
