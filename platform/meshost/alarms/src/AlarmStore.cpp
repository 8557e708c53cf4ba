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

}  // namespace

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
