#include "SiteDatabaseFile.h"

#include <QProcess>
#include <QStringList>

#include <sqlite3.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <set>
#include <sstream>
#include <stdexcept>

#include "FileText.h"

namespace test_support {
namespace {

const char* serverUri() {
  const char* uri = std::getenv("MES_TEST_POSTGRESQL");
  return uri && *uri ? uri : nullptr;
}

// The server URI with its database name replaced by name.
std::string withDatabase(const std::string& uri, const std::string& name) {
  const std::size_t authority = uri.find("://");
  if (authority == std::string::npos) throw std::runtime_error("MES_TEST_POSTGRESQL is not a URI: " + uri);
  const std::size_t query = uri.find('?', authority + 3);
  const std::size_t slash = uri.find('/', authority + 3);
  const std::size_t pathStart = slash != std::string::npos && slash < query ? slash : query;
  const std::string head = uri.substr(0, pathStart == std::string::npos ? uri.size() : pathStart);
  const std::string tail = query == std::string::npos ? "" : uri.substr(query);
  return head + "/" + name + tail;
}

constexpr auto psql = &SiteDatabaseFile::runPsqlScript;

// The URI with the user of its authority replaced by user.
std::string withUser(const std::string& uri, const std::string& user) {
  const std::size_t authority = uri.find("://");
  if (authority == std::string::npos) throw std::runtime_error("not a URI: " + uri);
  const std::size_t start = authority + 3;
  const std::size_t end = uri.find_first_of("/?", start);
  const std::string hosts = uri.substr(start, end == std::string::npos ? std::string::npos : end - start);
  const std::size_t at = hosts.rfind('@');
  return uri.substr(0, start) + user + "@" + (at == std::string::npos ? hosts : hosts.substr(at + 1)) +
         (end == std::string::npos ? "" : uri.substr(end));
}

std::string hex(std::size_t value) {
  std::ostringstream out;
  out << std::hex << value;
  return out.str();
}

// A template database on the server holding the scripts' site, made on first use. Test processes
// run side by side: each builds under a name of its own and renames it into place; a process that
// finds the template already there (or loses the race to rename) uses the one that is.
std::string templateDatabase(const std::string& uri, const std::string& script) {
  const std::string name = "mes_site_template_" + hex(std::hash<std::string>{}(script));
  // Once in place, a template stays for the server's life: each process looks for it once.
  static std::set<std::string> known;
  if (known.count(uri + " " + name)) return name;
  const std::string building = name + "_" + std::to_string(::getpid());
  const std::string exists = "SELECT 1 FROM pg_database WHERE datname = '" + name + "'";
  psql(uri, "SELECT NOT EXISTS (" + exists +
                ") AS missing \\gset\n"
                "\\if :missing\n"
                "DROP DATABASE IF EXISTS " +
                building +
                ";\n"
                "CREATE DATABASE " +
                building +
                ";\n"
                "\\endif\n");
  bool built = false;
  try {
    // Only the process that created the building database loads it.
    psql(withDatabase(uri, building), "BEGIN;\n" + script + "\nCOMMIT;\n");
    built = true;
  } catch (const std::runtime_error& error) {
    if (std::string(error.what()).find("does not exist") == std::string::npos) throw;
  }
  if (built) {
    try {
      psql(uri, "ALTER DATABASE " + building + " RENAME TO " + name + ";\n");
    } catch (const std::runtime_error&) {
      psql(uri, "DROP DATABASE IF EXISTS " + building + ";\n");  // another process's is in place
    }
  }
  known.insert(uri + " " + name);
  return name;
}

}  // namespace

std::string SiteDatabaseFile::postgresqlScript(Content content) {
  const std::string data = MES_DATA_DIR;
  std::string script = readFile(data + "/schema-postgresql.sql");
  if (content == Content::WithDemo) script += "\n" + readFile(data + "/demo.sql");
  // The demo's own transaction statements: the caller loads the script in one transaction.
  std::string out;
  std::istringstream lines(script);
  for (std::string line; std::getline(lines, line);)
    if (line != "BEGIN;" && line != "COMMIT;") out += line + "\n";
  return out;
}

SiteDatabaseFile::Engine SiteDatabaseFile::engine() {
  return serverUri() ? Engine::Postgresql : Engine::Sqlite;
}

SiteDatabaseFile::SiteDatabaseFile(Content content) {
  if (!m_dir.isValid()) throw std::runtime_error("cannot create a temporary folder");
  const std::string data = MES_DATA_DIR;
  if (const char* uri = serverUri()) {
    static std::atomic<unsigned> counter{0};
    const std::string source = content == Content::Empty ? std::string("template0")
                                                         : templateDatabase(uri, postgresqlScript(content));
    m_serverDatabase = "mes_site_" + std::to_string(::getpid()) + "_" + std::to_string(++counter);
    psql(uri, "DROP DATABASE IF EXISTS " + m_serverDatabase + ";\nCREATE DATABASE " + m_serverDatabase +
                  " TEMPLATE " + source + ";\n");
    m_setting = withDatabase(uri, m_serverDatabase);
    return;
  }
  m_path = folder() + "/site.db";
  m_setting = "sqlite:" + m_path;
  if (content == Content::Empty) return;
  runSqliteScript(m_path, readFile(data + "/schema.sql"));
  if (content == Content::WithDemo) runSqliteScript(m_path, readFile(data + "/demo.sql"));
}

SiteDatabaseFile::~SiteDatabaseFile() {
  m_use.reset();
  if (!m_serverDatabase.empty()) {
    try {
      // Connections the test left open go with it.
      psql(serverUri(), "DROP DATABASE IF EXISTS " + m_serverDatabase + " WITH (FORCE);\n");
    } catch (const std::exception&) {
      // The server is thrown away at the end of the run, with whatever database is left on it.
    }
  }
}

std::string SiteDatabaseFile::settingAs(const std::string& role) const {
  if (m_serverDatabase.empty()) return m_setting;
  // Once a role is made it stays for the server's life: each process makes sure of it once. Test
  // processes run side by side, so a role another one made meanwhile is taken as it is.
  static std::set<std::string> made;
  const std::string key = std::string(serverUri()) + " " + role;
  if (!made.count(key)) {
    psql(serverUri(),
         "DO $$ BEGIN CREATE ROLE \"" + role +
             "\" LOGIN; EXCEPTION WHEN duplicate_object OR unique_violation THEN NULL; END $$;\n");
    made.insert(key);
  }
  return withUser(m_setting, role);
}

std::string SiteDatabaseFile::folder() const {
  return m_dir.path().toStdString();
}

void SiteDatabaseFile::use() {
  if (m_use)
    m_use->set(m_setting.c_str());
  else
    m_use.emplace("MES_DATABASE", m_setting);
}

void SiteDatabaseFile::runScript(const std::string& script) const {
  if (m_serverDatabase.empty())
    runSqliteScript(m_path, script);
  else
    psql(m_setting, script);
}

void SiteDatabaseFile::runSqliteScript(const std::string& databasePath, const std::string& script) {
  sqlite3* db = nullptr;
  if (sqlite3_open(databasePath.c_str(), &db) != SQLITE_OK) {
    const std::string text = db ? sqlite3_errmsg(db) : "out of memory";
    sqlite3_close(db);
    throw std::runtime_error("cannot open " + databasePath + ": " + text);
  }
  char* error = nullptr;
  const int rc = sqlite3_exec(db, script.c_str(), nullptr, nullptr, &error);
  const std::string text = error ? error : "";
  sqlite3_free(error);
  sqlite3_close(db);
  if (rc != SQLITE_OK) throw std::runtime_error("script failed on " + databasePath + ": " + text);
}

void SiteDatabaseFile::runPsqlScript(const std::string& uri, const std::string& script) {
  QProcess process;
  process.start(
      QStringLiteral("psql"),
      {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"),
       QStringLiteral("-d"), QString::fromStdString(uri), QStringLiteral("-f"), QStringLiteral("-")});
  if (!process.waitForStarted())
    throw std::runtime_error("psql cannot be started (install postgresql-client)");
  process.write(script.c_str(), static_cast<qint64>(script.size()));
  process.closeWriteChannel();
  if (!process.waitForFinished(120000)) {
    process.kill();
    process.waitForFinished();
    throw std::runtime_error("psql did not finish on " + uri);
  }
  if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
    throw std::runtime_error("psql failed on " + uri + ": " + process.readAllStandardError().toStdString());
}

}  // namespace test_support
