#include "sitestore/SiteInit.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>

#include <atomic>
#include <filesystem>
#include <vector>

#include "com/Failure.h"
#include "com/Strings.h"
#include "meslib/MesLibrary.h"
#include "sitestore/HostFailures.h"
#include "sitestore/SqlScript.h"
#include "sitestore/Transaction.h"

namespace meshost {
namespace {

namespace fs = std::filesystem;

std::string listed(const std::vector<std::string>& names) {
  std::string text;
  for (std::size_t i = 0; i < names.size() && i < 5; ++i) text += (i ? ", " : "") + names[i];
  if (names.size() > 5) text += ", ...";
  return text;
}

[[noreturn]] void refuseNotEmpty(const meslib::DatabaseSetting& setting,
                                 const std::vector<std::string>& tables, const std::string& afresh) {
  com::raise(failures::SiteNotEmpty, "the site database " + setting.shown() + " already holds tables (" +
                                         listed(tables) +
                                         "); init creates a site only in an empty database " +
                                         "and has changed nothing. To start afresh, " + afresh + ".");
}

// The tables and views of an existing SQLite file, read without changing it. Raises when the file
// is not a database.
std::vector<std::string> sqliteTables(const meslib::DatabaseSetting& setting) {
  static std::atomic<unsigned> counter{0};
  const QString name = QStringLiteral("meshost-init-%1").arg(++counter);
  std::vector<std::string> tables;
  std::string problem;
  {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    db.setDatabaseName(QString::fromStdString(setting.path));
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
    if (!db.open()) {
      problem = db.lastError().text().toStdString();
    } else {
      QSqlQuery query(db);
      if (!query.exec(QStringLiteral(
              "SELECT name FROM sqlite_master WHERE type IN ('table', 'view') ORDER BY rowid")))
        problem = query.lastError().databaseText().toStdString();
      while (query.next()) tables.push_back(query.value(0).toString().toStdString());
    }
    db.close();
  }
  QSqlDatabase::removeDatabase(name);
  if (!problem.empty())
    com::raise(failures::SiteNotEmpty, "the file " + setting.path +
                                           " is neither empty nor a site database (" + problem +
                                           "); init has changed nothing. Name a new file in MES_DATABASE.");
  return tables;
}

void initSqlite(const meslib::DatabaseSetting& setting, const SiteScripts& scripts) {
  const fs::path file = setting.path;
  std::error_code error;
  if (file.empty() || fs::is_directory(file, error) ||
      !fs::is_directory(file.parent_path().empty() ? fs::path(".") : file.parent_path(), error))
    com::raise(failures::SiteNotOpened,
               "MES_DATABASE names no usable file: " + setting.path +
                   (file.empty()                    ? "(nothing after \"sqlite:\")"
                    : fs::is_directory(file, error) ? " is a folder"
                                                    : ": its folder does not exist"));
  if (fs::exists(file, error) && fs::file_size(file, error) > 0) {
    const std::vector<std::string> tables = sqliteTables(setting);
    if (!tables.empty())
      refuseNotEmpty(setting, tables,
                     "remove " + setting.path + " (with its -wal and -shm files) or name a new file");
  }
  runSqlScriptOnFile(file, scripts.sqliteSchema);
  if (scripts.demo) runSqlScriptOnFile(file, *scripts.demo);
}

// The statement without the comments and blanks before it, in capitals.
std::string leadingText(std::string_view statement) {
  return com::text::upper(withoutLeadingComments(statement));
}

// The script's statements without its own BEGIN and COMMIT: they run inside init's transaction.
std::string withoutTransactionControl(std::string_view script) {
  std::string out;
  for (const std::string& statement : splitSqlScript(script)) {
    const std::string text = leadingText(statement);
    if (text == "BEGIN" || text == "BEGIN TRANSACTION" || text == "COMMIT" || text == "END") continue;
    out += statement + ";\n";
  }
  return out;
}

void initPostgresql(const meslib::DatabaseSetting& setting, const SiteScripts& scripts) {
  com::Ref<host::MesDatabase> database = meslib::createMesDatabase();
  std::string message;
  if (!database->Connect(message, false)) com::raise(failures::SiteNotOpened, message);

  auto rs = database->OpenRecordset(
      "SELECT table_name FROM information_schema.tables WHERE table_schema = current_schema() "
      "ORDER BY table_name");
  std::vector<std::string> tables;
  for (; !rs->Eof(); rs->MoveNext()) tables.push_back(rs->Field(0).toText());
  if (!tables.empty()) {
    const std::string name = setting.database;
    refuseNotEmpty(setting, tables,
                   "drop the database and create it again (dropdb " + name + " && createdb " + name +
                       ") or name an empty one");
  }

  Transaction transaction(*database);
  runSqlScript(*database, scripts.postgresqlSchema);
  if (scripts.demo) runSqlScript(*database, withoutTransactionControl(*scripts.demo));
  transaction.commit();
}

}  // namespace

void initSiteDatabase(const meslib::DatabaseSetting& setting, const SiteScripts& scripts) {
  switch (setting.engine) {
    case meslib::DatabaseSetting::Engine::Sqlite:
      return initSqlite(setting, scripts);
    case meslib::DatabaseSetting::Engine::Postgresql:
      return initPostgresql(setting, scripts);
  }
}

}  // namespace meshost
