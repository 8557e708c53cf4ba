#include "RecordsSite.h"

#include <fstream>
#include <sstream>

#include "hostobjects/HostClient.h"
#include "hostobjects/LogFile.h"
#include "meslib/MesLibrary.h"
#include "module/ModuleReferences.h"
#include "records/modGroupHisKey.h"

namespace records_test {

com::Ref<host::MesDatabase> connectRuleDatabase(const std::string& logPath) {
  com::Ref<host::MesDatabase> db = meslib::createMesDatabase();
  db->SetLogFileName(logPath);
  std::string message;
  if (!db->Connect(message, false))
    throw std::runtime_error("cannot connect the rule's database: " + message);
  return db;
}

void writeHostIni(const std::string& path, const std::string& clientId, const std::string& logPath) {
  std::ofstream ini(path, std::ios::binary | std::ios::trunc);
  ini << "[Host]\nClientId=" << clientId << "\nLogFile=" << logPath << "\nEnvironment=TEST\n";
  if (!ini) throw std::runtime_error("cannot write " + path);
}

void RecordsSite::SetUp() {
  site.use();
  logPath = site.folder() + "/host.log";
  const std::string iniPath = site.folder() + "/host.ini";
  writeHostIni(iniPath, kClientId, logPath);
  host = std::make_unique<meshost::Host>(
      meshost::HostOptions{.iniPath = iniPath, .user = kUser, .database = {}});

  // As PreExecute leaves them.
  gFWObjects = host->objects();
  gLogFile = host->log();
  gMesDb = connectRuleDatabase(logPath);
  initGroupHisKeyModule();
}

void RecordsSite::TearDown() {
  // As the release of the last RuleInstance leaves them.
  gFWObjects = nullptr;
  gLogFile = nullptr;
  gMesDb = nullptr;
  host.reset();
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
  sql("UPDATE MES_SEQUENCE SET LAST_VALUE = ?, INCREMENT = 1 WHERE NAME = 'MesGroupHisKey'", {next - 1});
}

std::vector<LogLine> RecordsSite::logLines() const {
  // "YYYY-MM-DD HH:MM:SS.mmm [L] TEXT"
  std::vector<LogLine> lines;
  std::ifstream in(logPath, std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    const std::size_t open = line.find(" [");
    const std::size_t close = open == std::string::npos ? open : line.find("] ", open);
    if (close == std::string::npos) continue;
    LogLine entry;
    entry.level = std::stoi(line.substr(open + 2, close - open - 2));
    entry.text = line.substr(close + 2);
    lines.push_back(std::move(entry));
  }
  return lines;
}

std::vector<LogLine> RecordsSite::traceOf(const std::string& module, const std::string& procedure) const {
  const std::string head = "{" + module + "." + procedure + "} ";
  const std::string indent(module.size() + procedure.size() + 1, ' ');
  std::vector<LogLine> trace;
  bool inBlock = false;
  for (const LogLine& line : logLines()) {
    if (line.text.rfind(head, 0) == 0) {
      trace.push_back(line);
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
