#include "RecordsSite.h"

#include "hostobjects/HostClient.h"
#include "records/modGroupHisKey.h"

namespace records_test {

void RecordsSite::SetUp() {
  station = std::make_unique<test_support::RuleWorkstation>(
      test_support::WorkstationOptions{.content = test_support::SiteDatabaseFile::Content::SchemaOnly,
                                       .clientId = kClientId,
                                       .user = kUser,
                                       .environment = "TEST"});
  host = &station->host();
  logPath = station->logPath().string();
  // As PreExecute leaves them.
  station->supplyRuleReferences();
  initGroupHisKeyModule();
}

void RecordsSite::TearDown() {
  // As the release of the last RuleInstance leaves them.
  host = nullptr;
  station.reset();
}

com::Ref<host::FwObjects> RecordsSite::workstation(const std::string& clientId) {
  return com::make<meshost::HostObjects>(host->sharedStore(), host->objects()->UserManager(), nullptr,
                                         com::make<meshost::HostClient>(clientId, nullptr));
}

com::Ref<host::FwLot> RecordsSite::lotObject(const std::string& lotId) {
  return host->objects()->Factory()->LotById(lotId);
}

void RecordsSite::addLotInfoRow(const std::string& lotId) {
  sql("INSERT INTO MES_LOT_INFO (LotId, OVLotStatus, ModifyDate, ModifyUser) VALUES (?, 'old', "
      "'2000-01-01 00:00:00', 'nobody')",
      {lotId});
}

std::optional<RecordsSite::LotInfoRow> RecordsSite::lotInfoRow(const std::string& lotId) {
  com::Ref<ado::Recordset> rs = host->database()->OpenRecordset(
      "SELECT OVLotStatus, ModifyDate, ModifyUser FROM MES_LOT_INFO WHERE LotId = ?", {lotId});
  // No row gives nullopt, whereas a NULL column in an existing row reads as "".
  if (rs->Eof()) return std::nullopt;
  return LotInfoRow{rs->Field(0).toTextOrEmpty(), rs->Field(1).toTextOrEmpty(), rs->Field(2).toTextOrEmpty()};
}

std::string RecordsSite::serverTime() {
  std::string time;
  return host->database()->GetServerTime(time);
}

void RecordsSite::sql(const std::string& statement, const host::Values& values) {
  host->database()->ExecuteSql(statement, values, 0);
}

ado::Variant RecordsSite::value(const std::string& query, const host::Values& values) {
  com::Ref<ado::Recordset> rs = host->database()->OpenRecordset(query, values);
  if (rs->Eof()) return {};
  return rs->Field(0);
}

std::int64_t RecordsSite::sequenceLastValue() {
  return value("SELECT LAST_VALUE FROM MES_SEQUENCE WHERE NAME = 'MesGroupHisKey'").toInteger();
}

void RecordsSite::setNextSequenceValue(std::int64_t next) {
  // A fetch adds INCREMENT to LAST_VALUE: for next = 123 the row gets 122, and the first fetch
  // yields 123.
  sql("UPDATE MES_SEQUENCE SET LAST_VALUE = ?, INCREMENT = 1 WHERE NAME = 'MesGroupHisKey'", {next - 1});
}

std::vector<LogLine> RecordsSite::logLines() const {
  return station->logEntries();
}

std::vector<LogLine> RecordsSite::traceOf(const std::string& module, const std::string& procedure) const {
  const std::string head = "{" + module + "." + procedure + "} ";
  const std::string indent(module.size() + procedure.size() + 1, ' ');
  std::vector<LogLine> trace;
  bool inBlock = false;
  for (const LogLine& line : logLines()) {
    if (line.text.rfind(head, 0) == 0) {
      trace.push_back(line);
      // Only an error head opens a block. Indented lines count while it is open, and the first
      // line that is neither head nor indented closes it, so the details of another procedure's
      // block are not taken.
      inBlock = line.text == head + "Completed with Error...";
    } else if (inBlock && line.text.rfind(indent, 0) == 0) {
      trace.push_back(line);
    } else {
      inBlock = false;
    }
  }
  return trace;
}

std::optional<std::string> RecordsSite::lastErrorDetail(const std::string& module,
                                                        const std::string& procedure,
                                                        const std::string& label) const {
  const std::string prefix = std::string(module.size() + procedure.size() + 1, ' ') + label + "=";
  std::optional<std::string> found;
  // Goes on to the end instead of stopping at the first hit, so with several error blocks the
  // latest value wins.
  for (const LogLine& line : traceOf(module, procedure))
    if (line.text.rfind(prefix, 0) == 0) found = line.text.substr(prefix.size());
  return found;
}

std::optional<std::int32_t> RecordsSite::lastErrorLine(const std::string& module,
                                                       const std::string& procedure) const {
  const auto text = lastErrorDetail(module, procedure, "Error Line");
  if (!text) return std::nullopt;
  return std::stoi(*text);
}

std::optional<std::string> RecordsSite::lastErrorNumber(const std::string& module,
                                                        const std::string& procedure) const {
  return lastErrorDetail(module, procedure, "Error Number");
}

std::optional<std::string> RecordsSite::lastErrorDescription(const std::string& module,
                                                             const std::string& procedure) const {
  return lastErrorDetail(module, procedure, "Error Description");
}

}  // namespace records_test
