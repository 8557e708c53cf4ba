#include "SiteDatabase.h"

#include <atomic>
#include <cstdlib>
#include <optional>
#include <utility>

#include "DiagnosticLog.h"
#include "PostgresEngine.h"
#include "SqlText.h"
#include "SqliteConnection.h"
#include "com/Failure.h"
#include "meslib/DatabaseSetting.h"
#include "meslib/MesLibrary.h"

namespace meslib {
namespace {

std::string uniqueConnectionName() {
  static std::atomic<unsigned long long> next{0};
  return "MesDatabase-" + std::to_string(++next);
}

}  // namespace

SiteDatabase::SiteDatabase() : m_connectionName(uniqueConnectionName()) {}

SiteDatabase::~SiteDatabase() {
  if (m_connection && m_connection->inTransaction())
    diagnostic("Connection closed with a transaction open; the transaction is rolled back.");
}

std::string SiteDatabase::LogFileName() {
  return m_logFileName;
}

void SiteDatabase::SetLogFileName(const std::string& path) {
  m_logFileName = path;
}

void SiteDatabase::diagnostic(const std::string& text) const {
  appendDiagnostic(m_logFileName, text);
}

// showErrors: the caller shows the message it gets back; the library itself shows no window.
bool SiteDatabase::Connect(std::string& message, bool /*showErrors*/) {
  message.clear();
  m_connection.reset();

  auto refuseConnection = [&](std::string text, const std::string& detail = {}) {
    message = std::move(text);
    diagnostic("Connect failed: " + message +
               (detail.empty() || message.find(detail) != std::string::npos ? "" : " (" + detail + ")"));
    return false;
  };

  const char* value = std::getenv("MES_DATABASE");
  if (!value || !*value)
    return refuseConnection("The site database is not configured: MES_DATABASE is not set.");
  // The setting may carry a password: only setting.shown() is ever repeated in a message or a log.
  std::string error;
  const std::optional<DatabaseSetting> setting = parseDatabaseSetting(value, error);
  if (!setting) return refuseConnection(error);

  std::string text, detail;
  if (setting->engine == DatabaseSetting::Engine::Sqlite) {
    auto opened = std::make_unique<SqliteConnection>(m_connectionName, m_logFileName);
    if (!opened->open(*setting, text, detail)) return refuseConnection(text, detail);
    m_connection = std::move(opened);
  } else {
    std::string problem;
    const PostgresEngine* engine = postgresEngine(problem);
    if (!engine)
      return refuseConnection("The site database " + setting->shown() +
                              " cannot be opened: the server engine is not available: " + problem);
    m_connection = engine->open(m_connectionName, m_logFileName, statementTimeout(), *setting, text, detail);
    if (!m_connection) return refuseConnection(text, detail);
  }
  return true;
}

EngineConnection& SiteDatabase::connection(const char* operation, EngineConnection::Report report) {
  if (!m_connection) {
    const std::string text = std::string(operation) + ": the site database is not connected.";
    if (report == EngineConnection::Report::Logged) diagnostic(text);
    com::raise(kConnectionClosed, text);
  }
  m_connection->requireOpen(operation, report);
  return *m_connection;
}

void SiteDatabase::refuse(const char* operation, const std::string& what, const std::string& text) {
  const std::string description = std::string(operation) + " refused " + what + " " + sql::quoted(text);
  diagnostic(description);
  com::raise(com::failures::InvalidArgument, description);
}

com::Ref<ado::Recordset> SiteDatabase::OpenRecordset(const std::string& statement,
                                                     const host::Values& values) {
  if (const auto sequence = sql::nextValueSequence(statement)) return nextValue(*sequence);
  return connection("OpenRecordset").run(statement, values, "OpenRecordset");
}

void SiteDatabase::ReadRows(const std::string& statement, const host::Values& values,
                            const host::RowReader& onRow) {
  connection("ReadRows").read(statement, values, "ReadRows", onRow);
}

com::Ref<ado::Recordset> SiteDatabase::nextValue(const std::string& sequence) {
  constexpr const char* operation = "OpenRecordset";
  EngineConnection& db = connection(operation);
  com::Ref<ado::Recordset> read = db.run(db.nextValueStatement(), {ado::Variant(sequence)}, operation);
  if (read->Eof()) {
    const std::string text = "The sequence " + sequence + " does not exist in MES_SEQUENCE.";
    diagnostic(std::string(operation) + " failed: " + text);
    com::raise(com::failures::InvalidArgument, text);
  }
  return ado::Recordset::create({"NEXTVAL"}, {{read->Field(0)}});
}

com::Ref<ado::Recordset> SiteDatabase::SelectRecords(const std::string& table, const std::string& fields,
                                                     const std::string& condition, const host::Values& values,
                                                     const std::string& order) {
  constexpr const char* operation = "SelectRecords";
  if (!sql::isIdentifier(table)) refuse(operation, "the table name", table);
  if (!sql::isFieldList(fields)) refuse(operation, "the field list", fields);
  if (!sql::isOrderClause(order)) refuse(operation, "the order clause", order);
  std::string statement = "SELECT " + fields + " FROM " + table;
  const std::string where = sql::conditionBody(condition);
  if (!where.empty()) statement += " WHERE " + where;
  if (order.find_first_not_of(" \t") != std::string::npos) statement += " " + order;
  return connection(operation).run(statement, values, operation);
}

void SiteDatabase::UpdateRecords(const std::string& table, const host::Assignments& assignments,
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
  connection(operation).run(statement, bound, operation);
}

std::int64_t SiteDatabase::ExecuteSql(const std::string& statement, const host::Values& values,
                                      std::int32_t option) {
  constexpr const char* operation = "ExecuteSql";
  if (option != 0) refuse(operation, "the option", std::to_string(option));
  EngineConnection& engine = connection(operation);
  engine.run(statement, values, operation);
  return engine.lastChanges();
}

void SiteDatabase::BeginTrans() {
  connection("BeginTrans").begin();
}

void SiteDatabase::CommitTrans() {
  connection("CommitTrans").commit();
}

void SiteDatabase::RollbackTrans() {
  if (m_connection) m_connection->rollback();
}

// The exception alarm asks for the time on its way out of a failure, and a failing alarm leaves no
// trace: an object that is not connected raises 3704 here without a log line.
std::string SiteDatabase::GetServerTime(std::string& serverTime) {
  serverTime = connection("GetServerTime", EngineConnection::Report::Quiet).serverTime();
  return serverTime;
}

}  // namespace meslib
