#include "alarms/AlarmStore.h"

#include "ado/Recordset.h"
#include "com/Failure.h"

namespace meshost {

namespace {

ado::Variant textOrNull(bool set, const std::string& s) {
  return set ? ado::Variant(s) : ado::Variant::null();
}

ado::Variant numberOrNull(const std::optional<long long>& n) {
  return n ? ado::Variant(static_cast<std::int64_t>(*n)) : ado::Variant::null();
}

std::optional<long long> number(const ado::Variant& v) {
  if (v.isNull() || v.isEmpty()) return std::nullopt;
  return v.toInteger();
}

// A server failure's number is its SQLSTATE read in base 36 (five characters: from 93312, "02000",
// on for every error); SQLite's are its result codes (below 65536), the primary one in the low byte.
constexpr std::int32_t SqlStateClassWeight = 36 * 36 * 36;
constexpr std::int32_t LargestSqliteCode = 0xFFFF;
constexpr std::int32_t sqlStateClass(char first, char second) {
  return (first - '0') * 36 + (second - '0');
}

}  // namespace

bool AlarmStore::refusedForContent(const com::Failure& failure) {
  const std::int32_t number = failure.number();
  if (number > LargestSqliteCode) {
    // 22 data exception (a NUL character, bad encoding, a value too long), 23 a constraint, 54 a
    // limit of the server (a row too large).
    const std::int32_t sqlClass = number / SqlStateClassWeight;
    return sqlClass == sqlStateClass('2', '2') || sqlClass == sqlStateClass('2', '3') ||
           sqlClass == sqlStateClass('5', '4');
  }
  // SQLITE_TOOBIG, SQLITE_CONSTRAINT, SQLITE_MISMATCH, SQLITE_RANGE.
  const std::int32_t primary = number & 0xFF;
  return number > 0 && (primary == 18 || primary == 19 || primary == 20 || primary == 25);
}

AlarmStore::AlarmStore(com::Ref<host::MesDatabase> database) : m_database(std::move(database)) {
  if (!m_database) com::raise(com::failures::ObjectNotSet, "alarm store: no database connection");
  try {
    m_database->OpenRecordset("SELECT COUNT(*) FROM MES_ALARM WHERE 1 = 0");
  } catch (const com::Failure& failure) {
    com::raise(failure.number(),
               "the site database has no table MES_ALARM (a site made before alarms were kept: create "
               "it as data/schema.sql does): " +
                   failure.description());
  }
}

void AlarmStore::store(const AlarmMessage& a) {
  m_database->ExecuteSql(
      "INSERT INTO MES_ALARM (RECEIVED_TIME, ENDPOINT, SUBJECT, MESSAGE, MODULE_NAME, PROCEDURE_NAME, "
      "STATEMENT_NO, RULE_NAME, CLIENT_ID, SERVER_TIME, ERROR_NUMBER, DESCRIPTION) "
      "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
      {a.receivedAt, a.endpoint, a.subject, a.message, textOrNull(a.isAlarm, a.module),
       textOrNull(a.isAlarm, a.procedure), numberOrNull(a.statement), textOrNull(a.isAlarm, a.rule),
       textOrNull(a.isAlarm, a.clientId), textOrNull(a.isAlarm, a.serverTime), numberOrNull(a.errorNumber),
       textOrNull(a.isAlarm, a.description)},
      0);
}

std::vector<AlarmMessage> AlarmStore::list(const std::optional<std::string>& from) const {
  host::Values values;
  std::string query =
      "SELECT RECEIVED_TIME, ENDPOINT, SUBJECT, MESSAGE, MODULE_NAME, PROCEDURE_NAME, STATEMENT_NO, "
      "RULE_NAME, CLIENT_ID, SERVER_TIME, ERROR_NUMBER, DESCRIPTION FROM MES_ALARM";
  if (from) {
    query += " WHERE RECEIVED_TIME >= ?";
    values.emplace_back(*from);
  }
  auto rs = m_database->OpenRecordset(query + " ORDER BY RECEIVED_TIME, ALARM_ID", values);
  std::vector<AlarmMessage> alarms;
  for (; !rs->Eof(); rs->MoveNext()) {
    AlarmMessage a;
    a.receivedAt = rs->Field("RECEIVED_TIME").toTextOrEmpty();
    a.endpoint = rs->Field("ENDPOINT").toTextOrEmpty();
    a.subject = rs->Field("SUBJECT").toTextOrEmpty();
    a.message = rs->Field("MESSAGE").toTextOrEmpty();
    a.isAlarm = !rs->Field("MODULE_NAME").isNull();
    a.module = rs->Field("MODULE_NAME").toTextOrEmpty();
    a.procedure = rs->Field("PROCEDURE_NAME").toTextOrEmpty();
    a.statement = number(rs->Field("STATEMENT_NO"));
    a.rule = rs->Field("RULE_NAME").toTextOrEmpty();
    a.clientId = rs->Field("CLIENT_ID").toTextOrEmpty();
    a.serverTime = rs->Field("SERVER_TIME").toTextOrEmpty();
    a.errorNumber = number(rs->Field("ERROR_NUMBER"));
    a.description = rs->Field("DESCRIPTION").toTextOrEmpty();
    alarms.push_back(std::move(a));
  }
  return alarms;
}

}  // namespace meshost
