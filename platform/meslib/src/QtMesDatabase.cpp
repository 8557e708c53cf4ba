#include "QtMesDatabase.h"

#include <QCoreApplication>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QVariant>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <random>
#include <thread>
#include <utility>
#include <vector>

#include "DiagnosticLog.h"
#include "FaultPoint.h"
#include "SqlText.h"
#include "com/Failure.h"
#include "meslib/DatabaseSetting.h"
#include "toolkit/Utf8.h"

namespace meslib {
namespace {

// ADO's number for an operation on a closed connection.
constexpr std::int32_t kConnectionClosed = 3704;
// Runs of a statement outside a transaction that a concurrent statement got in the way of.
constexpr int kConflictAttempts = 3;
// The wait before the second run; it doubles for each run after that.
constexpr std::chrono::milliseconds kFirstConflictWait{25};
// Prepared statements kept per connection; the component runs a few dozen different texts.
constexpr std::size_t kPreparedKept = 256;

// Waits before a statement that lost a conflict is run again. The server ended it so that the
// other connection can go on; run again at once, it takes back the rows the other connection was
// woken for before that connection runs, and the same deadlock forms again. The wait is drawn
// between one and two times the attempt's step, so that connections that lost together do not
// come back together.
void waitBeforeRunningAgain(int attempt) {
  thread_local std::minstd_rand draw{std::random_device{}()};
  const auto step = kFirstConflictWait * (1 << (attempt - 1));
  std::uniform_int_distribution<long long> within(step.count(), 2 * step.count());
  std::this_thread::sleep_for(std::chrono::milliseconds(within(draw)));
}

std::string uniqueConnectionName() {
  static std::atomic<unsigned long long> next{0};
  return "MesDatabase-" + std::to_string(++next);
}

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

QtMesDatabase::QtMesDatabase() : m_connectionName(uniqueConnectionName()) {}

QtMesDatabase::~QtMesDatabase() {
  if (m_inTransaction)
    diagnostic("Connection closed with a transaction open; the transaction is rolled back.");
  closeConnection();
}

void QtMesDatabase::closeConnection() {
  m_prepared.clear();
  m_direct.reset();
  if (!m_db.isValid()) return;
  m_db.close();  // an open transaction is rolled back by the engine
  m_db = QSqlDatabase();
  QSqlDatabase::removeDatabase(QString::fromStdString(m_connectionName));
  m_inTransaction = false;
}

std::string QtMesDatabase::LogFileName() {
  return m_logFileName;
}

void QtMesDatabase::SetLogFileName(const std::string& path) {
  m_logFileName = path;
}

// showErrors: the caller shows the message it gets back; the library itself shows no window.
bool QtMesDatabase::Connect(std::string& message, bool /*showErrors*/) {
  message.clear();
  closeConnection();
  m_dialect.reset();

  auto refuseConnection = [&](std::string text, const std::string& detail = {}) {
    message = std::move(text);
    diagnostic("Connect failed: " + message + (detail.empty() ? "" : " (" + detail + ")"));
    closeConnection();
    return false;
  };

  const char* value = std::getenv("MES_DATABASE");
  if (!value || !*value)
    return refuseConnection("The site database is not configured: MES_DATABASE is not set.");
  // The setting may carry a password: only setting.shown() is ever repeated in a message or a log.
  std::string error;
  const std::optional<DatabaseSetting> setting = parseDatabaseSetting(value, error);
  if (!setting) return refuseConnection(error);
  m_dialect = SqlDialect::forEngine(setting->engine);

  const QString driver = QString::fromLatin1(m_dialect->driverName());
  if (!QSqlDatabase::isDriverAvailable(driver)) {
    return refuseConnection(
        "The database driver " + driver.toStdString() + " is not installed on this station.",
        QCoreApplication::instance() ? std::string() : "no application object to load driver plugins");
  }
  m_db = QSqlDatabase::addDatabase(driver, QString::fromStdString(m_connectionName));
  std::string text, detail;
  const bool opened = m_dialect->open(m_db, *setting, text, detail);
  if (!opened) return refuseConnection(text, detail);
  m_shown = setting->shown();
  if (!detail.empty()) diagnostic(detail);
  return true;
}

void QtMesDatabase::requireOpen(const char* operation, Report report) {
  if (m_db.isValid() && m_db.isOpen()) return;
  // A connection the server ended (it stopped, or the network went) is closed by the driver.
  const std::string text =
      m_db.isValid()
          ? std::string(operation) + ": the connection to the site database " + m_shown + " was lost."
          : std::string(operation) + ": the site database is not connected.";
  if (report == Report::Logged) diagnostic(text);
  com::raise(kConnectionClosed, text);
}

void QtMesDatabase::diagnostic(const std::string& text) const {
  appendDiagnostic(m_logFileName, text);
}

void QtMesDatabase::raiseDatabaseError(const QSqlError& error, const std::string& statement,
                                       const char* operation) {
  const std::int32_t number = m_dialect->errorNumber(error);
  std::string text = m_dialect->errorText(error);
  if (!m_db.isOpen() || m_dialect->isConnectionLost(error))
    text += " (the connection to the site database " + m_shown + " was lost)";
  diagnostic(std::string(operation) + " failed (" + std::to_string(number) + "): " + text +
             "; statement: " + statement);
  com::raise(number, text);
}

void QtMesDatabase::refuse(const char* operation, const std::string& what, const std::string& text) {
  const std::string description = std::string(operation) + " refused " + what + " " + sql::quoted(text);
  diagnostic(description);
  com::raise(com::failures::InvalidArgument, description);
}

QSqlQuery& QtMesDatabase::execute(const std::string& statement, const host::Values& values,
                                  const char* operation) {
  // A statement with values is always prepared; one without goes as it is where the engine cannot
  // prepare it. Text that holds more than one statement is refused either way: a server engine's
  // driver would run the statements after the first one as they are.
  const bool prepared = !values.empty() || !m_dialect->sendsUnprepared(statement);
  if (!m_dialect->isOneStatement(statement)) {
    const std::string text = std::string(operation) + " refused more than one statement in one call";
    diagnostic(text + "; statement: " + statement);
    com::raise(com::failures::InvalidArgument, text);
  }
  QSqlQuery* query = nullptr;
  if (prepared) {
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
  } else {
    m_direct = std::make_unique<QSqlQuery>(m_db);
    m_direct->setForwardOnly(true);
    query = m_direct.get();
  }
  faults::beforeStatement(statement);
  for (int attempt = 1;; ++attempt) {
    bool done = false;
    if (prepared) {
      for (int i = 0; i < static_cast<int>(values.size()); ++i)
        query->bindValue(i, toQt(values[static_cast<std::size_t>(i)]));
      done = query->exec();
    } else {
      done = query->exec(QString::fromStdString(statement));
    }
    if (done) {
      faults::afterStatement(m_connectionName, statement, m_inTransaction);
      return *query;
    }
    // Outside a transaction the statement is all there is to repeat; inside one, the whole
    // transaction would have to be, so the failure goes to the caller.
    const QSqlError error = query->lastError();
    if (m_inTransaction || attempt == kConflictAttempts || !m_dialect->isConflict(error)) {
      // A statement whose run failed is prepared afresh next time: an engine may keep the
      // failure with what it prepared (SQLite reports it again on the next reset).
      if (prepared) m_prepared.erase(statement);
      raiseDatabaseError(error, statement, operation);
    }
    diagnostic(std::string(operation) + ": run again after a conflict with another connection (" +
               m_dialect->errorText(error) + "); statement: " + statement);
    waitBeforeRunningAgain(attempt);
  }
}

std::vector<std::string> QtMesDatabase::select(const std::string& statement, const host::Values& values,
                                               const char* operation, const SqlDialect::RowSink& take) {
  requireOpen(operation);
  QSqlQuery& q = execute(statement, values, operation);
  std::vector<std::string> names;
  if (q.isSelect()) {
    const QSqlRecord record = q.record();
    for (int i = 0; i < record.count(); ++i) names.push_back(record.fieldName(i).toStdString());
    QSqlError error;
    try {
      if (!m_dialect->readRows(q, take, error)) {
        ado::Recordset::Row row;
        while (q.next()) {
          row.clear();
          row.reserve(names.size());
          for (int i = 0; i < record.count(); ++i) row.push_back(fromQt(q.value(i)));
          take(row);
        }
        error = q.lastError();
      }
    } catch (...) {
      q.finish();  // a reader's failure: the rest of the result is let go
      throw;
    }
    // A step can fail part way (a busy or corrupt file): the caller never gets a cut result as whole.
    if (error.isValid()) {
      m_prepared.erase(statement);
      raiseDatabaseError(error, statement, operation);
    }
  }
  q.finish();  // the statement stays prepared, its result is let go
  return names;
}

com::Ref<ado::Recordset> QtMesDatabase::query(const std::string& statement, const host::Values& values,
                                              const char* operation) {
  std::vector<ado::Recordset::Row> rows;
  std::vector<std::string> names =
      select(statement, values, operation, [&](ado::Recordset::Row& row) { rows.push_back(std::move(row)); });
  return ado::Recordset::create(std::move(names), std::move(rows));
}

void QtMesDatabase::ReadRows(const std::string& statement, const host::Values& values,
                             const host::RowReader& onRow) {
  select(statement, values, "ReadRows", [&](const ado::Recordset::Row& row) { onRow(row); });
}

com::Ref<ado::Recordset> QtMesDatabase::OpenRecordset(const std::string& statement,
                                                      const host::Values& values) {
  if (const auto sequence = sql::nextValueSequence(statement)) return nextValue(*sequence);
  return query(statement, values, "OpenRecordset");
}

com::Ref<ado::Recordset> QtMesDatabase::nextValue(const std::string& sequence) {
  constexpr const char* operation = "OpenRecordset";
  requireOpen(operation);
  const std::string statement = m_dialect->nextValueStatement();
  std::vector<ado::Recordset::Row> rows;
  {
    QSqlQuery& q = execute(statement, {ado::Variant(sequence)}, operation);
    if (q.next()) rows.push_back({fromQt(q.value(0))});
    if (q.lastError().isValid()) {
      const QSqlError error = q.lastError();
      m_prepared.erase(statement);
      raiseDatabaseError(error, statement, operation);
    }
    q.finish();  // ends the statement, which commits the increment outside a transaction
  }
  if (rows.empty()) {
    const std::string text = "The sequence " + sequence + " does not exist in MES_SEQUENCE.";
    diagnostic(std::string(operation) + " failed: " + text);
    com::raise(com::failures::InvalidArgument, text);
  }
  return ado::Recordset::create({"NEXTVAL"}, std::move(rows));
}

com::Ref<ado::Recordset> QtMesDatabase::SelectRecords(const std::string& table, const std::string& fields,
                                                      const std::string& condition,
                                                      const host::Values& values, const std::string& order) {
  constexpr const char* operation = "SelectRecords";
  if (!sql::isIdentifier(table)) refuse(operation, "the table name", table);
  if (!sql::isFieldList(fields)) refuse(operation, "the field list", fields);
  if (!sql::isOrderClause(order)) refuse(operation, "the order clause", order);
  std::string statement = "SELECT " + fields + " FROM " + table;
  const std::string where = sql::conditionBody(condition);
  if (!where.empty()) statement += " WHERE " + where;
  if (order.find_first_not_of(" \t") != std::string::npos) statement += " " + order;
  return query(statement, values, operation);
}

void QtMesDatabase::UpdateRecords(const std::string& table, const host::Assignments& assignments,
                                  const std::string& condition, const host::Values& values,
                                  std::int32_t option) {
  constexpr const char* operation = "UpdateRecords";
  if (option != 1) refuse(operation, "the option", std::to_string(option));
  if (!sql::isIdentifier(table)) refuse(operation, "the table name", table);
  if (assignments.empty()) refuse(operation, "an update with", "no assignments");
  std::string statement = "UPDATE " + table + " SET ";
  host::Values bound;
  bound.reserve(assignments.size() + values.size());
  for (std::size_t i = 0; i < assignments.size(); ++i) {
    const auto& [column, value] = assignments[i];
    if (!sql::isIdentifier(column)) refuse(operation, "the column name", column);
    statement += (i ? ", " : "") + column + " = ?";
    bound.push_back(value);
  }
  const std::string where = sql::conditionBody(condition);
  if (!where.empty()) statement += " WHERE " + where;
  bound.insert(bound.end(), values.begin(), values.end());
  requireOpen(operation);
  execute(statement, bound, operation).finish();
}

std::int64_t QtMesDatabase::ExecuteSql(const std::string& statement, const host::Values& values,
                                       std::int32_t option) {
  constexpr const char* operation = "ExecuteSql";
  if (option != 0) refuse(operation, "the option", std::to_string(option));
  requireOpen(operation);
  QSqlQuery& q = execute(statement, values, operation);
  const std::int64_t affected = std::max(q.numRowsAffected(), 0);
  q.finish();
  return affected;
}

void QtMesDatabase::BeginTrans() {
  constexpr const char* operation = "BeginTrans";
  requireOpen(operation);
  execute(m_dialect->beginStatement(), {}, operation).finish();
  m_inTransaction = true;
}

void QtMesDatabase::CommitTrans() {
  constexpr const char* operation = "CommitTrans";
  requireOpen(operation);
  std::int32_t number = 0;
  std::string text;
  if (!m_inTransaction && m_dialect->commitWithoutTransaction(number, text)) {
    // The engine would only warn: a commit that commits nothing is the caller's fault all the same.
    diagnostic(std::string(operation) + " failed (" + std::to_string(number) + "): " + text);
    com::raise(number, text);
  }
  execute("COMMIT", {}, operation).finish();  // a failed commit leaves the transaction open for a rollback
  m_inTransaction = false;
}

void QtMesDatabase::RollbackTrans() {
  if (!m_inTransaction || !m_db.isValid() || !m_db.isOpen()) return;
  m_inTransaction = false;
  faults::transactionRolledBack(m_connectionName);
  QSqlQuery q(m_db);
  q.setForwardOnly(true);
  if (q.exec(QStringLiteral("ROLLBACK"))) return;
  // The engine may have ended the transaction itself after an error: nothing is left to undo.
  if (m_dialect->isNoTransaction(q.lastError())) {
    diagnostic("RollbackTrans: the transaction had already been ended by the database.");
    return;
  }
  raiseDatabaseError(q.lastError(), "ROLLBACK", "RollbackTrans");
}

// The exception alarm asks for the time on its way out of a failure, and a failing alarm leaves no
// trace: an object that is not connected raises 3704 here without a log line.
std::string QtMesDatabase::GetServerTime(std::string& serverTime) {
  requireOpen("GetServerTime", Report::Quiet);
  auto rs = query(m_dialect ? m_dialect->serverTimeQuery() : std::string(), {}, "GetServerTime");
  serverTime = rs->Field(0).toText();
  return serverTime;
}

}  // namespace meslib
