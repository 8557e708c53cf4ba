#include "SqliteConnection.h"

#include <QCoreApplication>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QVariant>

#include <algorithm>
#include <atomic>
#include <map>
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

// One connection to the file, lent to one database object at a time.
struct SqliteConnection::Link {
  explicit Link(QString connectionName) : name(std::move(connectionName)) {}
  Link(const Link&) = delete;
  Link& operator=(const Link&) = delete;
  ~Link() {
    prepared.clear();
    if (!db.isValid()) return;
    db.close();  // an open transaction is rolled back by the engine
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(name);
  }

  const QString name;  // the Qt SQL connection's
  QSqlDatabase db;
  // Its prepared statements by text.
  std::unordered_map<std::string, std::unique_ptr<QSqlQuery>> prepared;
};

// The idle connections to one file, shared by the database objects of one thread.
struct SqliteConnection::Links {
  std::vector<std::unique_ptr<Link>> idle;
};

// Holds the object's connection for one statement: given back at the end unless a transaction
// keeps it.
class SqliteConnection::Lease {
 public:
  Lease(SqliteConnection& owner, const char* operation) : m_owner(owner), m_link(owner.lease(operation)) {
    ++m_owner.m_statements;
  }
  ~Lease() {
    --m_owner.m_statements;
    m_owner.release();
  }
  Lease(const Lease&) = delete;
  Lease& operator=(const Lease&) = delete;
  Link& link() const { return m_link; }

 private:
  SqliteConnection& m_owner;
  Link& m_link;
};

namespace {

// Idle connections kept per file and thread: one for the host and the rule in turn, one more for
// a transaction of one beside the other's statements.
constexpr std::size_t kIdleKept = 2;

QString uniqueLinkName() {
  static std::atomic<unsigned long long> next{0};
  return QStringLiteral("MesSqlite-%1").arg(++next);
}

}  // namespace

std::shared_ptr<SqliteConnection::Links> SqliteConnection::linksFor(const std::string& path) {
  // A Qt SQL connection is used on the thread that opened it only: each thread has its own.
  thread_local std::map<std::string, std::weak_ptr<Links>> known;
  return sharedLinks(known, path);
}

SqliteConnection::SqliteConnection(std::string connectionName, const std::string& logFileName)
    : m_connectionName(std::move(connectionName)), m_logFileName(logFileName) {}

SqliteConnection::~SqliteConnection() {
  // A connection held in a transaction is closed with it; one that is idle goes back.
  if (!m_inTransaction) release();
  m_link.reset();
}

std::unique_ptr<SqliteConnection::Link> SqliteConnection::newLink(const DatabaseSetting& setting,
                                                                  std::string& message,
                                                                  std::string& detail) const {
  auto link = std::make_unique<Link>(uniqueLinkName());
  link->db = QSqlDatabase::addDatabase(QString::fromLatin1(m_dialect.driverName()), link->name);
  if (!m_dialect.open(link->db, setting, message, detail)) return nullptr;
  return link;
}

bool SqliteConnection::open(const DatabaseSetting& setting, std::string& message, std::string& detail) {
  const QString driver = QString::fromLatin1(m_dialect.driverName());
  if (!QSqlDatabase::isDriverAvailable(driver)) {
    message = "The database driver " + driver.toStdString() + " is not installed on this station.";
    if (!QCoreApplication::instance()) detail = "no application object to load driver plugins";
    return false;
  }
  // An idle connection of another object to the same file serves this one as well, once the file
  // is seen to be there still.
  std::shared_ptr<Links> links = linksFor(setting.path);
  std::unique_ptr<Link> link;
  if (!links->idle.empty()) {
    if (!m_dialect.usable(setting, message)) return false;
    link = std::move(links->idle.back());
    links->idle.pop_back();
  } else {
    link = newLink(setting, message, detail);
    if (!link) return false;
  }
  m_setting = setting;
  m_shown = setting.shown();
  m_links = std::move(links);
  m_link = std::move(link);
  release();
  return true;
}

SqliteConnection::Link& SqliteConnection::lease(const char* operation) {
  if (m_link) return *m_link;
  if (!m_links->idle.empty()) {
    m_link = std::move(m_links->idle.back());
    m_links->idle.pop_back();
    return *m_link;
  }
  std::string message, detail;
  m_link = newLink(m_setting, message, detail);
  if (!m_link) {
    diagnostic(std::string(operation) + " failed: " + message +
               (detail.empty() || message.find(detail) != std::string::npos ? "" : " (" + detail + ")"));
    com::raise(kConnectionClosed, message);
  }
  return *m_link;
}

void SqliteConnection::release() {
  if (!m_link || m_inTransaction || m_statements > 0 || !m_links) return;
  // A transaction the caller began with a statement of its own stays with this object.
  if (m_dialect.inTransaction(m_link->db)) return;
  std::unique_ptr<Link> link = std::move(m_link);
  if (!link->db.isOpen()) return;
  if (m_links->idle.size() < kIdleKept) m_links->idle.push_back(std::move(link));
}

void SqliteConnection::requireOpen(const char* operation, Report report) {
  if (m_links && (!m_link || m_link->db.isOpen())) return;
  const std::string text =
      m_links ? std::string(operation) + ": the connection to the site database " + m_shown + " was lost."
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
  if (m_link && !m_link->db.isOpen())
    text += " (the connection to the site database " + m_shown + " was lost)";
  diagnostic(std::string(operation) + " failed (" + std::to_string(number) + "): " + text +
             "; statement: " + statement);
  com::raise(number, text);
}

QSqlQuery& SqliteConnection::execute(Link& link, const std::string& statement, const host::Values& values,
                                     const char* operation) {
  QSqlQuery* query = nullptr;
  auto& prepared = link.prepared;
  // A statement run again is only bound and executed: the engine keeps what it prepared.
  auto found = prepared.find(statement);
  if (found == prepared.end()) {
    auto fresh = std::make_unique<QSqlQuery>(link.db);
    fresh->setForwardOnly(true);
    if (!fresh->prepare(QString::fromStdString(statement)))
      raiseDatabaseError(fresh->lastError(), statement, operation);
    if (prepared.size() >= kPreparedKept) prepared.clear();
    found = prepared.emplace(statement, std::move(fresh)).first;
  }
  query = found->second.get();
  faults::beforeStatement(statement);
  for (int i = 0; i < static_cast<int>(values.size()); ++i)
    query->bindValue(i, toQt(values[static_cast<std::size_t>(i)]));
  if (!query->exec()) {
    // A statement whose run failed is prepared afresh next time: the engine keeps the failure
    // with what it prepared and reports it again on the next reset.
    const QSqlError error = query->lastError();
    prepared.erase(statement);
    raiseDatabaseError(error, statement, operation);
  }
  faults::afterStatement(m_connectionName, statement, m_inTransaction);
  return *query;
}

com::Ref<ado::Recordset> SqliteConnection::run(const std::string& statement, const host::Values& values,
                                               const char* operation) {
  requireOpen(operation, Report::Logged);
  const Lease lease(*this, operation);
  QSqlQuery& q = execute(lease.link(), statement, values, operation);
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
      lease.link().prepared.erase(statement);
      raiseDatabaseError(error, statement, operation);
    }
  }
  q.finish();  // the statement stays prepared, its result is let go (an increment is committed)
  return ado::Recordset::create(std::move(names), std::move(rows));
}

void SqliteConnection::read(const std::string& statement, const host::Values& values, const char* operation,
                            const host::RowReader& onRow) {
  requireOpen(operation, Report::Logged);
  const Lease lease(*this, operation);
  QSqlQuery& q = execute(lease.link(), statement, values, operation);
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
    lease.link().prepared.erase(statement);
    raiseDatabaseError(error, statement, operation);
  }
  q.finish();
}

void SqliteConnection::begin() {
  run(m_dialect.beginStatement(), {}, "BeginTrans");
  // The connection stays with this object until the transaction ends: the lease of the BEGIN
  // kept it, since the engine is then inside a transaction.
  m_inTransaction = true;
}

void SqliteConnection::commit() {
  run("COMMIT", {}, "CommitTrans");  // a failed commit leaves the transaction open for a rollback
  m_inTransaction = false;
  release();
}

void SqliteConnection::rollback() {
  if (!m_inTransaction || !m_link || !m_link->db.isOpen()) return;
  m_inTransaction = false;
  faults::transactionRolledBack(m_connectionName);
  const Lease lease(*this, "RollbackTrans");
  QSqlQuery q(lease.link().db);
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
