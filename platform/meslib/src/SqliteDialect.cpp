#include "SqliteDialect.h"

#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace meslib {
namespace {

constexpr int kBusyTimeoutMs = 5000;
constexpr int kNotADatabase = 26;  // SQLITE_NOTADB

// The path as an SQLite URI path: only the characters that end or escape a path there are encoded.
QString uriPath(const std::string& path) {
  QString out;
  for (const QChar c : QString::fromStdString(path)) {
    if (c == u'%')
      out += QStringLiteral("%25");
    else if (c == u'?')
      out += QStringLiteral("%3f");
    else if (c == u'#')
      out += QStringLiteral("%23");
    else
      out += c;
  }
  return out;
}

}  // namespace

bool SqliteDialect::open(QSqlDatabase& db, const DatabaseSetting& setting, std::string& message,
                         std::string& diagnostic) const {
  const std::string& target = setting.path;
  if (target.empty()) {
    message = "MES_DATABASE names no database file after \"sqlite:\".";
    return false;
  }
  const QFileInfo file(QString::fromStdString(target));
  if (!file.exists()) {
    message = "The site database file " + target + " does not exist.";
    return false;
  }
  if (!file.isFile()) {
    message = "The site database " + target + " is not a file.";
    return false;
  }
  // The engine would quietly open a file it cannot write read-only, and then fail on the journal
  // beside it: say what is wrong instead (a read-only medium or folder, no write permission).
  for (const std::string& place : {target, file.absolutePath().toStdString()}) {
    if (::access(place.c_str(), W_OK) != 0) {
      const int error = errno;
      message = (place == target ? "The site database " + target
                                 : "The folder " + place + " of the site database") +
                " cannot be written: " + std::strerror(error) + ".";
      return false;
    }
  }

  // mode=rw opens an existing file only: SQLite never creates an empty database in its place.
  db.setDatabaseName(QStringLiteral("file:") + uriPath(target) + QStringLiteral("?mode=rw"));
  db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=%1").arg(kBusyTimeoutMs));
  if (!db.open()) {
    message = "The site database " + target + " cannot be opened.";
    diagnostic = errorText(db.lastError());
    return false;
  }

  // The first read of the file tells a database from any other file; a database with no tables at
  // all is an empty file, not a site database either.
  QSqlQuery probe(db);
  if (!probe.exec(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type IN ('table', 'view')")) ||
      !probe.next()) {
    const QSqlError error = probe.lastError();
    message = error.nativeErrorCode().toInt() == kNotADatabase
                  ? "The file " + target + " is not a site database."
                  : "The site database " + target + " cannot be read.";
    diagnostic = errorText(error);
    probe = QSqlQuery();
    db.close();
    return false;
  }
  if (probe.value(0).toLongLong() == 0) {
    message = "The file " + target + " is not a site database (it holds no tables).";
    probe = QSqlQuery();
    db.close();
    return false;
  }
  probe.finish();

  QSqlQuery pragma(db);
  if (!pragma.exec(QStringLiteral("PRAGMA foreign_keys = ON")) ||
      !pragma.exec(QStringLiteral("PRAGMA busy_timeout = %1").arg(kBusyTimeoutMs))) {
    message = "The site database " + target + " cannot be configured.";
    diagnostic = errorText(pragma.lastError());
    pragma = QSqlQuery();
    db.close();
    return false;
  }
  // The journal mode (WAL for a site database) is kept in the file and set when the schema is made:
  // opening never changes a file, which may be another application's database.
  return true;
}

bool SqliteDialect::isNoTransaction(const QSqlError& error) const {
  return error.databaseText().contains(QStringLiteral("no transaction is active"));
}

}  // namespace meslib
