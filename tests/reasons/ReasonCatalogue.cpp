#include "ReasonCatalogue.h"

#include "RuleWorkstation.h"
#include "hostobjects/LogFile.h"
#include "module/ModuleReferences.h"

namespace reasons_test {

namespace {

ado::Variant valueOf(const std::optional<std::string>& value) {
  return value ? ado::Variant(*value) : ado::Variant::null();
}

}  // namespace

ReasonCatalogue::ReasonCatalogue() : m_logPath(m_site.folder() + "/host.log") {
  m_rows = std::make_unique<test_support::SiteSql>(m_site.setting());
  gRecordset = nullptr;
  gTranslator = nullptr;
  gLogFile = com::make<meshost::LogFile>(m_logPath);
  m_site.use();
  gMesDb = test_support::connectRuleDatabase(m_site.folder() + "/meslib.log");
}

ReasonCatalogue::~ReasonCatalogue() {
  gRecordset = nullptr;
  gTranslator = nullptr;
  gMesDb = nullptr;
  gLogFile = nullptr;
}

void ReasonCatalogue::add(const ReasonRow& row) {
  m_rows->execute(
      "INSERT INTO MES_Reason_Code (ReasonCategory, ReasonCode, Description_Chi, Description_Eng, "
      "CustomerFlag, DeleteFlag, ReasonClass, Station) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
      {valueOf(row.category), valueOf(row.code), valueOf(row.chinese), valueOf(row.english),
       valueOf(row.customerFlag), valueOf(row.deleteFlag), valueOf(row.reasonClass), valueOf(row.station)});
}

void ReasonCatalogue::add(const std::vector<ReasonRow>& rows) {
  for (const ReasonRow& row : rows) add(row);
}

std::vector<LogLine> ReasonCatalogue::log() const {
  return test_support::logEntries(m_logPath);
}

std::vector<LogLine> ReasonCatalogue::logSinceMark() const {
  std::vector<LogLine> lines = log();
  // With 4 lines marked and 6 in the file, the last 2 remain. The minimum keeps the erase in range
  // should the log hold fewer lines than were marked.
  lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(std::min(m_marked, lines.size())));
  return lines;
}

void ReasonCatalogue::mark() {
  m_marked = log().size();
}

std::vector<LogLine> completedNormally(const std::string& procedure) {
  return {{1, "{modMain." + procedure + "} Executing..."}, {1, "{modMain." + procedure + "} Completed..."}};
}

// Only the four listed columns are carried over; a row's category, delete flag, class and station
// are ignored. An empty optional becomes a null variant, while an empty string stays text.
com::Ref<ado::Recordset> reasonRecordset(const std::vector<ReasonRow>& rows) {
  std::vector<ado::Recordset::Row> values;
  for (const ReasonRow& row : rows)
    values.push_back(
        {valueOf(row.code), valueOf(row.chinese), valueOf(row.english), valueOf(row.customerFlag)});
  return ado::Recordset::create({"ReasonCode", "Description_Chi", "Description_Eng", "CustomerFlag"},
                                std::move(values));
}

}  // namespace reasons_test
