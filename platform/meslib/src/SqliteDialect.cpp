#include "SqliteDialect.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlResult>
#include <QString>
#include <QVariant>

#include <sqlite3.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

#include "com/Strings.h"
#include "toolkit/Utf8.h"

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

// One value of the statement's current row, of the kind Qt's driver gives for the engine's type:
// integers as 64-bit, reals as doubles, blobs as their bytes, text as UTF-8.
// The column's value of the current row, added to the rows (a record set's Rows, or one row of
// Variants).
template <class Rows>
void addColumnValue(sqlite3_stmt* statement, int column, Rows& rows) {
  switch (sqlite3_column_type(statement, column)) {
    case SQLITE_NULL:
      rows.addNull();
      return;
    case SQLITE_INTEGER:
      rows.addInteger(static_cast<std::int64_t>(sqlite3_column_int64(statement, column)));
      return;
    case SQLITE_FLOAT:
      rows.addDouble(sqlite3_column_double(statement, column));
      return;
    case SQLITE_BLOB: {
      const auto* bytes = static_cast<const char*>(sqlite3_column_blob(statement, column));
      const int size = sqlite3_column_bytes(statement, column);
      rows.addText(bytes ? std::string_view(bytes, static_cast<std::size_t>(size)) : std::string_view());
      return;
    }
    default: {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
      const auto size = static_cast<std::size_t>(sqlite3_column_bytes(statement, column));
      if (text) {
        const std::string_view bytes(text, size);
        if (com::text::firstInvalidUtf8(bytes) == std::string_view::npos) {
          rows.addText(bytes);
          return;
        }
      }
      // Bytes that are not UTF-8 go the driver's way: the engine's UTF-16 form of them, re-encoded.
      const auto* wide = static_cast<const QChar*>(sqlite3_column_text16(statement, column));
      const int wideBytes = sqlite3_column_bytes16(statement, column);
      rows.addText(toolkit::utf8(wide ? QString(wide, wideBytes / int(sizeof(QChar))) : QString()));
      return;
    }
  }
}

// One row as Variants, filled the way a record set's Rows are.
struct VariantRow {
  ado::Recordset::Row& row;
  void addNull() { row.emplace_back(ado::Variant::null()); }
  void addInteger(std::int64_t value) { row.emplace_back(value); }
  void addDouble(double value) { row.emplace_back(value); }
  void addText(std::string_view text) { row.emplace_back(text); }
};

// Steps q's statement, as readRows says, calling takeRow(statement) at each row.
template <class TakeRow>
bool stepRows(QSqlQuery& q, QSqlError& error, TakeRow takeRow) {
  // Qt's driver steps to the first row when it runs a select and keeps the statement there; when
  // it found no row it has reset the statement, which then has no data. Anything else is left to it.
  const QVariant handle = q.result() ? q.result()->handle() : QVariant();
  if (!handle.isValid() || std::strcmp(handle.typeName(), "sqlite3_stmt*") != 0) return false;
  sqlite3_stmt* statement = *static_cast<sqlite3_stmt* const*>(handle.constData());
  if (!statement || q.at() != QSql::BeforeFirstRow ||
      q.numericalPrecisionPolicy() != QSql::LowPrecisionDouble || sqlite3_data_count(statement) == 0)
    return false;
  for (;;) {
    takeRow(statement);
    const int step = sqlite3_step(statement);
    if (step == SQLITE_ROW) continue;
    if (step == SQLITE_DONE) {
      sqlite3_reset(statement);  // lets go of the read at once, as the driver does
      return true;
    }
    // The failure as the driver reports it: a generic error's specific code comes from the reset.
    sqlite3* connection = sqlite3_db_handle(statement);
    int code = step;
    if (step == SQLITE_ERROR || step == SQLITE_CONSTRAINT) code = sqlite3_reset(statement);
    error = QSqlError(QCoreApplication::translate("QSQLiteResult", "Unable to fetch row"),
                      QString(static_cast<const QChar*>(sqlite3_errmsg16(connection))),
                      QSqlError::ConnectionError, QString::number(code));
    sqlite3_reset(statement);
    return true;
  }
}

}  // namespace

bool SqliteDialect::usable(const DatabaseSetting& setting, std::string& message) const {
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
  return true;
}

bool SqliteDialect::open(QSqlDatabase& db, const DatabaseSetting& setting, std::string& message,
                         std::string& diagnostic) const {
  if (!usable(setting, message)) return false;
  const std::string& target = setting.path;
  // mode=rw opens an existing file only: SQLite never creates an empty database in its place.
  db.setDatabaseName(QStringLiteral("file:") + uriPath(target) + QStringLiteral("?mode=rw"));
  db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=%1").arg(kBusyTimeoutMs));
  if (!db.open()) {
    diagnostic = errorText(db.lastError());
    message = "The site database " + target + " cannot be opened: " + diagnostic + ".";
    return false;
  }

  // The first read of the file tells a database from any other file; a database with no tables at
  // all is an empty file, not a site database either.
  QSqlQuery probe(db);
  if (!probe.exec(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type IN ('table', 'view')")) ||
      !probe.next()) {
    const QSqlError error = probe.lastError();
    diagnostic = errorText(error);
    // The engine's reason says what stands in the way: a full disk, a lock another process holds.
    message = error.nativeErrorCode().toInt() == kNotADatabase
                  ? "The file " + target + " is not a site database."
                  : "The site database " + target + " cannot be read: " + diagnostic + ".";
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
    diagnostic = errorText(pragma.lastError());
    message = "The site database " + target + " cannot be configured: " + diagnostic + ".";
    pragma = QSqlQuery();
    db.close();
    return false;
  }
  // The journal mode (WAL for a site database) is kept in the file and set when the schema is made:
  // opening never changes a file, which may be another application's database.
  return true;
}

bool SqliteDialect::readRows(QSqlQuery& q, ado::Recordset::Rows& rows, QSqlError& error) const {
  return stepRows(q, error, [&](sqlite3_stmt* statement) {
    const int columns = sqlite3_column_count(statement);
    for (int i = 0; i < columns; ++i) addColumnValue(statement, i, rows);
  });
}

bool SqliteDialect::readRows(QSqlQuery& q, const RowSink& take, QSqlError& error) const {
  ado::Recordset::Row row;
  return stepRows(q, error, [&](sqlite3_stmt* statement) {
    const int columns = sqlite3_column_count(statement);
    row.clear();
    row.reserve(static_cast<std::size_t>(columns));
    VariantRow values{row};
    for (int i = 0; i < columns; ++i) addColumnValue(statement, i, values);
    take(row);
  });
}

std::int32_t SqliteDialect::errorNumber(const QSqlError& error) const {
  bool ok = false;
  const int number = error.nativeErrorCode().toInt(&ok);
  return ok ? number : -1;
}

std::string SqliteDialect::errorText(const QSqlError& error) const {
  QString text = error.databaseText();
  if (text.isEmpty()) text = error.driverText();
  if (text.isEmpty()) text = QStringLiteral("unknown database error");
  return text.toStdString();
}

bool SqliteDialect::inTransaction(const QSqlDatabase& db) const {
  const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
  if (!handle.isValid() || std::strcmp(handle.typeName(), "sqlite3*") != 0) return false;
  sqlite3* connection = *static_cast<sqlite3* const*>(handle.constData());
  return connection && sqlite3_get_autocommit(connection) == 0;
}

bool SqliteDialect::isNoTransaction(const QSqlError& error) const {
  return error.databaseText().contains(QStringLiteral("no transaction is active"));
}

}  // namespace meslib
