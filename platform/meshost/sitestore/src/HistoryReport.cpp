#include "sitestore/HistoryReport.h"

#include <algorithm>
#include <set>
#include <string_view>

#include "ado/Recordset.h"
#include "com/Strings.h"

namespace meshost {

namespace {

std::string field(const ado::Recordset& rs, const char* name) {
  return rs.Field(name).toTextOrEmpty();
}

std::string quoted(const std::string& s) {
  return "\"" + com::text::terminalSafe(s) + "\"";
}

}  // namespace

HistoryReport::HistoryReport(const LotStore& store, const std::string& lotId) : m_lotId(lotId) {
  host::MesDatabase& db = store.database();
  const std::vector<WipHistoryRecord> wip = store.wipHistory(lotId);
  for (const WipHistoryRecord& record : wip) group(record.groupHisKey).wip.push_back(record);

  for (const AttributeChangeRecord& change : store.attributeChanges(lotId)) {
    const auto owner = std::find_if(wip.begin(), wip.end(), [&](const WipHistoryRecord& record) {
      return change.historyId && record.id == *change.historyId;
    });
    group(owner != wip.end() ? owner->groupHisKey : std::string()).attributes.push_back(change);
  }

  auto scraps = db.OpenRecordset(
      "SELECT SCRAP_ID, SCRAPDATE, SCRAPUSER, REASONCODE, GROUPHISTKEY_CANCEL, CANCELDATE, CANCELUSER "
      "FROM MES_SCRAP WHERE SCRAPLOTID = ? AND (GROUPHISTKEY_CANCEL IS NOT NULL OR DELETEFLAG <> 'Y') "
      "ORDER BY SCRAP_ID",
      {lotId});
  for (; !scraps->Eof(); scraps->MoveNext()) {
    ScrapCancelRecord record{scraps->Field("SCRAP_ID").isNull() ? 0 : scraps->Field("SCRAP_ID").toInteger(),
                             field(*scraps, "SCRAPDATE"),
                             field(*scraps, "SCRAPUSER"),
                             field(*scraps, "REASONCODE"),
                             field(*scraps, "GROUPHISTKEY_CANCEL"),
                             field(*scraps, "CANCELDATE"),
                             field(*scraps, "CANCELUSER")};
    if (!scraps->Field("GROUPHISTKEY_CANCEL").isNull())
      group(record.cancelKey).scrapCancels.push_back(record);
    else
      m_activeScraps.push_back(record);
  }

  std::set<std::string> keys;
  for (const HistoryGroup& g : m_groups)
    if (!g.groupHisKey.empty()) keys.insert(g.groupHisKey);
  for (const std::string& key : keys) {
    auto reasons = db.OpenRecordset(
        "SELECT GROUPHISTKEY, REASONCODE, COMMENTS, CREATE_TIME FROM MES_TXN_REASON WHERE GROUPHISTKEY = ? "
        "ORDER BY TXN_REASON_ID",
        {key});
    for (; !reasons->Eof(); reasons->MoveNext())
      group(key).reasons.push_back({field(*reasons, "GROUPHISTKEY"), field(*reasons, "REASONCODE"),
                                    field(*reasons, "COMMENTS"), field(*reasons, "CREATE_TIME")});
  }
}

HistoryGroup& HistoryReport::group(const std::string& key) {
  auto it = std::find_if(m_groups.begin(), m_groups.end(),
                         [&](const HistoryGroup& g) { return g.groupHisKey == key; });
  if (it != m_groups.end()) return *it;
  m_groups.push_back(HistoryGroup{key, {}, {}, {}, {}});
  return m_groups.back();
}

std::string HistoryReport::text() const {
  const auto e = [](const std::string& s) { return com::text::terminalSafe(s); };
  std::string out = "History of lot " + e(m_lotId) + "\n";
  if (empty()) return out + "  (no records)\n";
  for (const HistoryGroup& g : m_groups) {
    out += "\nGroup history key " + (g.groupHisKey.empty() ? std::string("(none)") : e(g.groupHisKey)) + "\n";
    for (const WipHistoryRecord& r : g.wip)
      out += "  wip history     " + e(r.time) + "  " + e(r.ruleName) + " by " + e(r.userName) + "  code " +
             quoted(r.reasonCode) + "  description " + quoted(r.description) + "  comment " +
             quoted(r.comments) + "\n";
    for (const AttributeChangeRecord& r : g.attributes)
      out += "  attribute       " + e(r.time) + "  " + e(r.name) + " " + quoted(r.oldValue) + " -> " +
             quoted(r.newValue) + " by " + e(r.userName) + "\n";
    for (const ReasonRecord& r : g.reasons)
      out += "  reason          " + e(r.time) + "  code " + quoted(r.reasonCode) + "  comment " +
             quoted(r.comments) + "\n";
    for (const ScrapCancelRecord& r : g.scrapCancels)
      out += "  scrap cancelled " + e(r.cancelDate) + "  scrap " + std::to_string(r.scrapId) + " of " +
             e(r.scrapDate) + " (reason " + quoted(r.reasonCode) + ", by " + e(r.scrapUser) +
             ") cancelled by " + e(r.cancelUser) + "\n";
  }
  if (!m_activeScraps.empty()) out += "\nScraps not cancelled\n";
  for (const ScrapCancelRecord& r : m_activeScraps)
    out += "  scrap           " + e(r.scrapDate) + "  scrap " + std::to_string(r.scrapId) + " (reason " +
           quoted(r.reasonCode) + ", by " + e(r.scrapUser) + ")\n";
  return out;
}

}  // namespace meshost
