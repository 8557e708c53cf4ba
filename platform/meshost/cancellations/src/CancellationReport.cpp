#include "cancellations/CancellationReport.h"

#include <QDateTime>
#include <QString>

#include <algorithm>
#include <map>

#include "ado/Recordset.h"
#include "cancellations/CancellationCheck.h"
#include "cancellations/CancellationCompleteness.h"
#include "cancelscrap/GroupHisKey.h"
#include "cancelscrap/Statements.h"

namespace meshost {

namespace {

constexpr const char* TimeFormat = "yyyy-MM-dd HH:mm:ss";

std::string text(const ado::Recordset& rs, const char* field) {
  return rs.Field(field).toTextOrEmpty();
}

std::optional<std::int64_t> number(const ado::Recordset& rs, const char* field) {
  const ado::Variant& v = rs.Field(field);
  if (v.isNull() || v.isEmpty()) return std::nullopt;
  return v.toInteger();
}

// A date with an optional time, and to which unit it was given. The times are the site's local
// texts: the arithmetic is done on the calendar alone (UTC), so that no daylight-saving gap or
// overlap refuses or shifts a bound.
enum class Precision { Day, Minute, Second };

std::optional<std::pair<QDateTime, Precision>> parseDate(const std::string& date) {
  QString s = QString::fromStdString(date).trimmed();
  if (s.size() > 10 && s[10] == 'T') s[10] = ' ';
  const QDate day = QDate::fromString(s.left(10), QStringLiteral("yyyy-MM-dd"));
  if (!day.isValid()) return std::nullopt;
  const std::pair<const char*, Precision> forms[] = {
      {"", Precision::Day}, {" HH:mm", Precision::Minute}, {" HH:mm:ss", Precision::Second}};
  for (const auto& [form, precision] : forms) {
    const QString f = QString::fromLatin1(form);
    if (s.size() - 10 != f.size()) continue;
    const QTime time = precision == Precision::Day ? QTime(0, 0) : QTime::fromString(s.mid(10), f);
    if (time.isValid()) return std::pair{QDateTime(day, time, Qt::UTC), precision};
  }
  return std::nullopt;
}

std::string timeText(const QDateTime& t) {
  return t.toString(QString::fromLatin1(TimeFormat)).toStdString();
}

// The anchor's conditions on the WIP history (alias w), their values appended to values.
std::string wipConditions(const ReportFilter& filter, host::Values& values) {
  std::string where = "w.RULE_NAME = ?";
  values.emplace_back(cancelscrap::RuleName);
  if (filter.from) {
    where += " AND w.TXN_TIME >= ?";
    values.emplace_back(*filter.from);
  }
  if (filter.until) {
    where += " AND w.TXN_TIME < ?";
    values.emplace_back(*filter.until);
  }
  if (filter.user) {
    where += " AND w.USER_NAME = ?";
    values.emplace_back(*filter.user);
  }
  if (filter.lotId) {
    where += " AND w.LOTID = ?";
    values.emplace_back(*filter.lotId);
  }
  return where;
}

// The Lot_Scrap change to "N" made in the WIP history transaction w.
constexpr const char* LotScrapChangeOfW =
    "(SELECT MIN(a2.ID) FROM FW_ATTRIBUTE_HISTORY a2"
    " WHERE a2.HISTORY_ID = w.HISTORY_ID AND a2.NAME = 'Lot_Scrap' AND a2.NEW_VALUE = 'N')";

struct Descriptions {
  std::string english, chinese;
};

std::map<std::string, Descriptions> catalogue(host::MesDatabase& db) {
  std::map<std::string, Descriptions> codes;
  auto rs = db.OpenRecordset(
      "SELECT ReasonCode, Description_Eng, Description_Chi FROM MES_Reason_Code WHERE ReasonCategory = ? "
      "ORDER BY REASON_ID",
      {cancelscrap::RuleName});
  for (; !rs->Eof(); rs->MoveNext())
    codes.try_emplace(text(*rs, "ReasonCode"),
                      Descriptions{text(*rs, "Description_Eng"), text(*rs, "Description_Chi")});
  return codes;
}

CancelledScrap scrapOf(const ado::Recordset& rs) {
  return {number(rs, "SCRAP_ID").value_or(0), text(rs, "SCRAPDATE"), text(rs, "SCRAPUSER"),
          number(rs, "SCRAPQTY"), text(rs, "REASONCODE")};
}

// Cancellations recorded in the host's WIP history, by HISTORY_ID.
std::vector<std::pair<std::int64_t, Cancellation>> hostCancellations(host::MesDatabase& db,
                                                                     const ReportFilter& filter) {
  host::Values values;
  std::string where = wipConditions(filter, values);
  if (filter.reasonCode) {
    where += " AND COALESCE(r.REASONCODE, w.REASON_CODE) = ?";
    values.emplace_back(*filter.reasonCode);
  }
  auto rs = db.OpenRecordset(
      std::string("SELECT w.HISTORY_ID, w.TXN_TIME, w.LOTID, w.USER_NAME, w.GROUPHISTKEY,"
                  " w.REASON_CODE AS WIP_REASON, w.COMMENTS AS WIP_COMMENTS,"
                  " r.TXN_REASON_ID, r.REASONCODE, r.COMMENTS, a.ID AS CHANGE_ID"
                  " FROM FW_WIP_HISTORY w"
                  " LEFT JOIN MES_TXN_REASON r ON r.TXN_REASON_ID = (SELECT MIN(r2.TXN_REASON_ID)"
                  " FROM MES_TXN_REASON r2 WHERE r2.GROUPHISTKEY = w.GROUPHISTKEY AND w.GROUPHISTKEY <> '')"
                  " LEFT JOIN FW_ATTRIBUTE_HISTORY a ON a.ID = ") +
          LotScrapChangeOfW + " WHERE " + where + " ORDER BY w.TXN_TIME, w.HISTORY_ID",
      values);
  std::vector<std::pair<std::int64_t, Cancellation>> rows;
  for (; !rs->Eof(); rs->MoveNext()) {
    Cancellation c;
    c.historyId = number(*rs, "HISTORY_ID").value_or(0);
    c.time = text(*rs, "TXN_TIME");
    c.lotId = text(*rs, "LOTID");
    c.userName = text(*rs, "USER_NAME");
    c.groupHisKey = text(*rs, "GROUPHISTKEY");
    c.hasWipHistory = true;
    c.hasReasonRow = !rs->Field("TXN_REASON_ID").isNull();
    c.hasLotScrapChange = !rs->Field("CHANGE_ID").isNull();
    // The reason row is the site's record of code and comment; the host's comment stands in for it.
    c.reasonCode = c.hasReasonRow ? text(*rs, "REASONCODE") : text(*rs, "WIP_REASON");
    c.comment = c.hasReasonRow ? text(*rs, "COMMENTS") : text(*rs, "WIP_COMMENTS");
    rows.emplace_back(number(*rs, "HISTORY_ID").value_or(0), std::move(c));
  }
  if (rows.empty()) return rows;

  host::Values scrapValues;
  const std::string scrapWhere = wipConditions(filter, scrapValues);
  auto scraps = db.OpenRecordset(
      "SELECT w.HISTORY_ID, s.SCRAP_ID, s.SCRAPDATE, s.SCRAPUSER, s.SCRAPQTY, s.REASONCODE"
      // CROSS JOIN keeps the history outside (an engine may otherwise walk every cancelled scrap).
      " FROM FW_WIP_HISTORY w CROSS JOIN MES_SCRAP s"
      " WHERE " +
          scrapWhere +
          " AND w.GROUPHISTKEY <> '' AND s.GROUPHISTKEY_CANCEL = w.GROUPHISTKEY AND s.DELETEFLAG = 'Y'"
          " ORDER BY w.HISTORY_ID, s.SCRAP_ID",
      scrapValues);
  std::map<std::int64_t, Cancellation*> byId;
  for (auto& [id, c] : rows) byId[id] = &c;
  for (; !scraps->Eof(); scraps->MoveNext()) {
    const auto it = byId.find(number(*scraps, "HISTORY_ID").value_or(0));
    if (it != byId.end()) it->second->scraps.push_back(scrapOf(*scraps));
  }
  return rows;
}

// Keys on cancelled MES_SCRAP rows that no WIP history record of the rule carries.
std::vector<Cancellation> siteOnlyCancellations(host::MesDatabase& db, const ReportFilter& filter) {
  host::Values values{cancelscrap::RuleName};
  std::string where =
      "s.DELETEFLAG = 'Y' AND s.GROUPHISTKEY_CANCEL <> ''"
      " AND NOT EXISTS (SELECT 1 FROM FW_WIP_HISTORY w WHERE w.GROUPHISTKEY = s.GROUPHISTKEY_CANCEL"
      " AND w.RULE_NAME = ?)";
  if (filter.from) {
    where += " AND s.CANCELDATE >= ?";
    values.emplace_back(*filter.from);
  }
  if (filter.until) {
    where += " AND s.CANCELDATE < ?";
    values.emplace_back(*filter.until);
  }
  if (filter.user) {
    where += " AND s.CANCELUSER = ?";
    values.emplace_back(*filter.user);
  }
  if (filter.lotId) {
    where += " AND s.SCRAPLOTID = ?";
    values.emplace_back(*filter.lotId);
  }
  // The key's reason row (its first) comes with each of its scraps.
  auto rs = db.OpenRecordset(
      "SELECT s.GROUPHISTKEY_CANCEL, s.SCRAPLOTID, s.CANCELDATE, s.CANCELUSER, s.SCRAP_ID, s.SCRAPDATE,"
      " s.SCRAPUSER, s.SCRAPQTY, s.REASONCODE, r.TXN_REASON_ID, r.REASONCODE AS TXN_REASONCODE,"
      " r.COMMENTS AS TXN_COMMENTS FROM MES_SCRAP s"
      " LEFT JOIN MES_TXN_REASON r ON r.TXN_REASON_ID = (SELECT MIN(r2.TXN_REASON_ID) FROM MES_TXN_REASON r2"
      " WHERE r2.GROUPHISTKEY = s.GROUPHISTKEY_CANCEL) WHERE " +
          where + " ORDER BY s.CANCELDATE, s.SCRAP_ID",
      values);
  std::vector<Cancellation> rows;
  for (; !rs->Eof(); rs->MoveNext()) {
    const std::string key = text(*rs, "GROUPHISTKEY_CANCEL");
    auto it =
        std::find_if(rows.begin(), rows.end(), [&](const Cancellation& c) { return c.groupHisKey == key; });
    if (it == rows.end()) {
      Cancellation c;
      c.groupHisKey = key;
      c.time = text(*rs, "CANCELDATE");
      c.lotId = text(*rs, "SCRAPLOTID");
      c.userName = text(*rs, "CANCELUSER");
      c.hasReasonRow = !rs->Field("TXN_REASON_ID").isNull();
      c.reasonCode = text(*rs, "TXN_REASONCODE");
      c.comment = text(*rs, "TXN_COMMENTS");
      rows.push_back(std::move(c));
      it = rows.end() - 1;
    }
    it->scraps.push_back(scrapOf(*rs));
  }
  if (filter.reasonCode)
    std::erase_if(rows, [&](const Cancellation& c) { return c.reasonCode != *filter.reasonCode; });
  return rows;
}

}  // namespace

std::optional<std::string> lowerTimeBound(const std::string& date) {
  const auto parsed = parseDate(date);
  if (!parsed) return std::nullopt;
  return timeText(parsed->first);
}

std::optional<std::string> upperTimeBound(const std::string& date) {
  const auto parsed = parseDate(date);
  if (!parsed) return std::nullopt;
  const auto& [t, precision] = *parsed;
  switch (precision) {
    case Precision::Day:
      return timeText(t.addDays(1));
    case Precision::Minute:
      return timeText(t.addSecs(60));
    case Precision::Second:
      break;
  }
  return timeText(t.addSecs(1));
}

const char* recordName(CancellationRecord record) {
  switch (record) {
    case CancellationRecord::WipHistory:
      return "WIP history";
    case CancellationRecord::ReasonRow:
      return "MES_TXN_REASON";
    case CancellationRecord::LotScrapChange:
      return "Lot_Scrap";
    case CancellationRecord::ScrapRows:
      return "MES_SCRAP";
  }
  return "?";
}

std::string workstationOfKey(const std::string& key) {
  const std::optional<cancelscrap::GroupHisKeyParts> parts = cancelscrap::parseGroupHisKey(key);
  return parts ? parts->clientId : std::string();
}

std::vector<Cancellation> cancellationReport(const LotStore& store, const ReportFilter& filter) {
  host::MesDatabase& db = store.database();
  std::vector<Cancellation> rows;
  for (auto& [id, c] : hostCancellations(db, filter)) rows.push_back(std::move(c));
  const std::size_t hostRows = rows.size();
  for (Cancellation& c : siteOnlyCancellations(db, filter)) rows.push_back(std::move(c));
  // Both parts are in time order already; the site's own rows join them where their time falls.
  std::inplace_merge(rows.begin(), rows.begin() + static_cast<std::ptrdiff_t>(hostRows), rows.end(),
                     [](const Cancellation& a, const Cancellation& b) { return a.time < b.time; });

  const auto codes = catalogue(db);
  std::vector<std::string> lotIds;
  for (const Cancellation& c : rows) lotIds.push_back(c.lotId);
  const auto lots = checkLotCancellations(store, lotIds);  // the checks of every lot reported, at once
  for (Cancellation& c : rows) {
    c.workstation = workstationOfKey(c.groupHisKey);
    if (const auto it = codes.find(c.reasonCode); it != codes.end()) {
      c.descriptionEng = it->second.english;
      c.descriptionChi = it->second.chinese;
    }
    c.missing = missingRecords(c);
    const PressVerdict verdict = verdictOf(lots.at(c.lotId), c);
    c.consistent = verdict.consistent;
    c.state = verdict.state;
  }
  return rows;
}

}  // namespace meshost
