#include "SqliteConnection.h"

#include <QCoreApplication>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QVariant>

#include <algorithm>
#include <utility>
#include <vector>

#include "DiagnosticLog.h"
#include "FaultPoint.h"
#include "com/Failure.h"
#include "toolkit/Utf8.h"

namespace meslib {
namespace {

// Prepared statements kept per connection; the component runs a few dozen different texts.
constexpr std::size_t kPreparedKept = 256;

QVariant toQt(const ado::Variant& value) {
  using Kind = ado::Variant::Kind;
  const auto& v = value.storage();
  switch (value.kind()) {
    case Kind::Empty:
    case Kind::Null:
      return QVariant(QMetaType::fromType<QString>());  // a typed SQL NULL
    case Kind::Boolean:
      return QVariant(std::get<bool>(v));
    case Kind::Integer:
      return QVariant(static_cast<qlonglong>(std::get<std::int64_t>(v)));
    case Kind::Double:
      return QVariant(std::get<double>(v));
    case Kind::Text:
      return QVariant(QString::fromStdString(std::get<std::string>(v)));
  }
  return QVariant(QMetaType::fromType<QString>());
}

ado::Variant fromQt(const QVariant& value) {
  if (value.isNull() || !value.isValid()) return ado::Variant::null();
  switch (value.typeId()) {
    case QMetaType::Bool:
      return ado::Variant(value.toBool());
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
      return ado::Variant(static_cast<std::int64_t>(value.toLongLong()));
    case QMetaType::Double:
    case QMetaType::Float:
      return ado::Variant(value.toDouble());
    case QMetaType::QByteArray:
      return ado::Variant(value.toByteArray().toStdString());
    case QMetaType::QString:
      return ado::Variant(toolkit::utf8(*static_cast<const QString*>(value.constData())));
    default:
      return ado::Variant(toolkit::utf8(value.toString()));
  }
}

}  // namespace

SqliteConnection::SqliteConnection(std::string connectionName, const std::string& logFileName)
    : m_connectionName(std::move(connectionName)), m_logFileName(logFileName) {}

SqliteConnection::~SqliteConnection() {
  close();
}

void SqliteConnection::close() {
  m_prepared.clear();
  m_direct.reset();
  if (!m_db.isValid()) return;
  m_db.close();  // an open transaction is rolled back by the engine
  m_db = QSqlDatabase();
  QSqlDatabase::removeDatabase(QString::fromStdString(m_connectionName));
  m_inTransaction = false;
}

bool SqliteConnection::open(const DatabaseSetting& setting, std::string& message, std::string& detail) {
  const QString driver = QString::fromLatin1(m_dialect.driverName());
  if (!QSqlDatabase::isDriverAvailable(driver)) {
    message = "The database driver " + driver.toStdString() + " is not installed on this station.";
    if (!QCoreApplication::instance()) detail = "no application object to load driver plugins";
    return false;
  }
  m_db = QSqlDatabase::addDatabase(driver, QString::fromStdString(m_connectionName));
  if (!m_dialect.open(m_db, setting, message, detail)) {
    close();
    return false;
  }
  m_shown = setting.shown();
  return true;
}

void SqliteConnection::requireOpen(const char* operation, Report report) {
  if (m_db.isValid() && m_db.isOpen()) return;
  const std::string text =
      m_db.isValid()
          ? std::string(operation) + ": the connection to the site database " + m_shown + " was lost."
          : std::string(operation) + ": the site database is not connected.";
  if (report == Report::Logged) diagnostic(text);
  com::raise(kConnectionClosed, text);
}

void SqliteConnection::diagnostic(const std::string& text) const {
  appendDiagnostic(m_logFileName, text);
}

void SqliteConnection::raiseDatabaseError(const QSqlError& error, const std::string& statement,
                                          const char* operation) {
  const std::int32_t number = m_dialect.errorNumber(error);
  std::string text = m_dialect.errorText(error);
  if (!m_db.isOpen()) text += " (the connection to the site database " + m_shown + " was lost)";
  diagnostic(std::string(operation) + " failed (" + std::to_string(number) + "): " + text +
             "; statement: " + statement);
  com::raise(number, text);
}

QSqlQuery& SqliteConnection::execute(const std::string& statement, const host::Values& values,
                                     const char* operation) {
  QSqlQuery* query = nullptr;
  // A statement run again is only bound and executed: the engine keeps what it prepared.
  auto found = m_prepared.find(statement);
  if (found == m_prepared.end()) {
    auto fresh = std::make_unique<QSqlQuery>(m_db);
    fresh->setForwardOnly(true);
    if (!fresh->prepare(QString::fromStdString(statement)))
      raiseDatabaseError(fresh->lastError(), statement, operation);
    if (m_prepared.size() >= kPreparedKept) m_prepared.clear();
    found = m_prepared.emplace(statement, std::move(fresh)).first;
  }
  query = found->second.get();
  faults::beforeStatement(statement);
  for (int i = 0; i < static_cast<int>(values.size()); ++i)
    query->bindValue(i, toQt(values[static_cast<std::size_t>(i)]));
  if (!query->exec()) {
    // A statement whose run failed is prepared afresh next time: the engine keeps the failure
    // with what it prepared and reports it again on the next reset.
    const QSqlError error = query->lastError();
    m_prepared.erase(statement);
    raiseDatabaseError(error, statement, operation);
  }
  faults::afterStatement(m_connectionName, statement, m_inTransaction);
  return *query;
}

com::Ref<ado::Recordset> SqliteConnection::run(const std::string& statement, const host::Values& values,
                                               const char* operation) {
  requireOpen(operation, Report::Logged);
  QSqlQuery& q = execute(statement, values, operation);
  std::vector<std::string> names;
  m_changes = q.isSelect() ? 0 : std::max(q.numRowsAffected(), 0);
  const QSqlRecord record = q.isSelect() ? q.record() : QSqlRecord();
  for (int i = 0; i < record.count(); ++i) names.push_back(record.fieldName(i).toStdString());
  ado::Recordset::Rows rows(names.size());
  if (q.isSelect()) {
    QSqlError error;
    if (!m_dialect.readRows(q, rows, error)) {
      while (q.next())
        for (int i = 0; i < record.count(); ++i) rows.add(fromQt(q.value(i)));
      error = q.lastError();
    }
    // A step can fail part way (a busy or corrupt file): never hand back a cut recordset.
    if (error.isValid()) {
      m_prepared.erase(statement);
      raiseDatabaseError(error, statement, operation);
    }
  }
  q.finish();  // the statement stays prepared, its result is let go (an increment is committed)
  return ado::Recordset::create(std::move(names), std::move(rows));
}

void SqliteConnection::read(const std::string& statement, const host::Values& values, const char* operation,
                            const host::RowReader& onRow) {
  requireOpen(operation, Report::Logged);
  QSqlQuery& q = execute(statement, values, operation);
  m_changes = 0;
  if (!q.isSelect()) {
    q.finish();
    return;
  }
  QSqlError error;
  try {
    if (!m_dialect.readRows(q, onRow, error)) {
      const int columns = q.record().count();
      ado::Recordset::Row row;
      while (q.next()) {
        row.clear();
        for (int i = 0; i < columns; ++i) row.push_back(fromQt(q.value(i)));
        onRow(row);
      }
      error = q.lastError();
    }
  } catch (...) {
    q.finish();  // a reader's failure: the rest of the result is let go
    throw;
  }
  if (error.isValid()) {
    m_prepared.erase(statement);
    raiseDatabaseError(error, statement, operation);
  }
  q.finish();
}

void SqliteConnection::begin() {
  run(m_dialect.beginStatement(), {}, "BeginTrans");
  m_inTransaction = true;
}

void SqliteConnection::commit() {
  run("COMMIT", {}, "CommitTrans");  // a failed commit leaves the transaction open for a rollback
  m_inTransaction = false;
}

void SqliteConnection::rollback() {
  if (!m_inTransaction || !m_db.isValid() || !m_db.isOpen()) return;
  m_inTransaction = false;
  faults::transactionRolledBack(m_connectionName);
  QSqlQuery q(m_db);
  q.setForwardOnly(true);
  if (q.exec(QStringLiteral("ROLLBACK"))) return;
  // The engine may have ended the transaction itself after an error: nothing is left to undo.
  if (m_dialect.isNoTransaction(q.lastError())) {
    diagnostic("RollbackTrans: the transaction had already been ended by the database.");
    return;
  }
  raiseDatabaseError(q.lastError(), "ROLLBACK", "RollbackTrans");
}

}  // namespace meslib
