#include "cancellations/CancellationReport.h"

#include <QDateTime>
#include <QString>

#include <map>
#include <utility>

#include "ado/Recordset.h"
#include "cancellations/CancellationCheck.h"
#include "cancellations/CancellationCompleteness.h"
#include "cancelscrap/GroupHisKey.h"
#include "cancelscrap/Statements.h"

namespace meshost {

namespace {

constexpr const char* TimeFormat = "yyyy-MM-dd HH:mm:ss";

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

// The conditions on the WIP history (as alias) that every limit of the filter but the reason sets,
// their values appended to values.
std::string wipConditions(const ReportFilter& filter, host::Values& values, const std::string& alias) {
  std::string where = alias + ".RULE_NAME = ?";
  values.emplace_back(cancelscrap::RuleName);
  const std::pair<const std::optional<std::string>&, const char*> limits[] = {{filter.from, ".TXN_TIME >= ?"},
                                                                              {filter.until, ".TXN_TIME < ?"},
                                                                              {filter.user, ".USER_NAME = ?"},
                                                                              {filter.lotId, ".LOTID = ?"}};
  for (const auto& [limit, condition] : limits)
    if (limit) {
      where += " AND " + alias + condition;
      values.emplace_back(*limit);
    }
  return where;
}

// The same on the cancelled scrap rows (alias s) of a cancellation that only the site holds.
std::string scrapConditions(const ReportFilter& filter, host::Values& values) {
  std::string where =
      "s.DELETEFLAG = 'Y' AND s.GROUPHISTKEY_CANCEL <> ''"
      " AND NOT EXISTS (SELECT 1 FROM FW_WIP_HISTORY w WHERE w.GROUPHISTKEY = s.GROUPHISTKEY_CANCEL"
      " AND w.RULE_NAME = ?)";
  values.emplace_back(cancelscrap::RuleName);
  const std::pair<const std::optional<std::string>&, const char*> limits[] = {
      {filter.from, " AND s.CANCELDATE >= ?"},
      {filter.until, " AND s.CANCELDATE < ?"},
      {filter.user, " AND s.CANCELUSER = ?"},
      {filter.lotId, " AND s.SCRAPLOTID = ?"}};
  for (const auto& [limit, condition] : limits)
    if (limit) {
      where += condition;
      values.emplace_back(*limit);
    }
  return where;
}

// The Lot_Scrap change to "N" made in the WIP history transaction w.
constexpr const char* LotScrapChangeOfW =
    "(SELECT MIN(a2.ID) FROM FW_ATTRIBUTE_HISTORY a2"
    " WHERE a2.HISTORY_ID = w.HISTORY_ID AND a2.NAME = 'Lot_Scrap' AND a2.NEW_VALUE = 'N')";

// The columns of the report's statement: one row per cancelled scrap of a cancellation (one row for
// a WIP history record without any), the rows of one cancellation together, in the report's order.
enum Column : std::size_t {
  Time,        // of the WIP history record (for the site's own: of its first scrap cancellation)
  Part,        // 0: a cancellation the WIP history records, 1: one only the site holds
  Id,          // the WIP history record (for the site's own: its first scrap)
  ScrapOrder,  // for the site's own: the scrap's cancellation time
  ScrapId,     // of the cancelled scrap; NULL for none
  LotId,
  UserName,
  Key,
  ReasonRowId,  // the key's first MES_TXN_REASON row; NULL for none
  ReasonCode,   // the reason row's (the WIP history's without one)
  Comment,
  ChangeId,  // the Lot_Scrap change tied to the WIP history record; NULL for none
  ScrapDate,
  ScrapUser,
  ScrapQuantity,
  ScrapReason,
  ScrapLot,
  LotChecks,  // the checks of the lot (LotChecksColumns), for a cancellation the WIP history records
};

constexpr const char* FirstReasonRow =
    "(SELECT MIN(r2.TXN_REASON_ID) FROM MES_TXN_REASON r2 WHERE r2.GROUPHISTKEY = ";

// The statement, its values appended to values. The two parts are in time order each; the site's
// own cancellations join the others where their time falls, after those of the same time. A
// cancellation only the site holds takes its place, lot and user from its first scrap cancellation.
std::string reportStatement(const ReportFilter& filter, host::Values& values) {
  values.emplace_back(cancelscrap::RuleName);  // lotChecksTable's own, then those of the lots
  const std::string lotIds =
      "SELECT q.LOTID FROM FW_WIP_HISTORY q WHERE " + wipConditions(filter, values, "q");
  std::string host =
      std::string(
          "SELECT w.TXN_TIME AS SORT_TIME, 0 AS PART, w.HISTORY_ID AS SORT_ID, NULL AS SCRAP_ORDER,"
          " s.SCRAP_ID, w.LOTID, w.USER_NAME, w.GROUPHISTKEY, r.TXN_REASON_ID,"
          // The reason row is the site's record of code and comment; the host's stands in for it.
          " CASE WHEN r.TXN_REASON_ID IS NULL THEN w.REASON_CODE ELSE r.REASONCODE END AS REASONCODE,"
          " CASE WHEN r.TXN_REASON_ID IS NULL THEN w.COMMENTS ELSE r.COMMENTS END AS COMMENTS,"
          " a.ID AS CHANGE_ID, s.SCRAPDATE, s.SCRAPUSER, s.SCRAPQTY, s.REASONCODE AS SCRAP_REASON,"
          " s.SCRAPLOTID, l.* FROM FW_WIP_HISTORY w LEFT JOIN MES_TXN_REASON r ON r.TXN_REASON_ID = ") +
      FirstReasonRow + "w.GROUPHISTKEY AND w.GROUPHISTKEY <> '')" +
      " LEFT JOIN FW_ATTRIBUTE_HISTORY a ON a.ID = " + LotScrapChangeOfW +
      " LEFT JOIN MES_SCRAP s ON w.GROUPHISTKEY <> '' AND s.GROUPHISTKEY_CANCEL = w.GROUPHISTKEY"
      " AND s.DELETEFLAG = 'Y'"
      // CROSS JOIN keeps the history outside, read in the order of its index (rule, time).
      " CROSS JOIN " +
      lotChecksTable(lotIds) + " l WHERE " + wipConditions(filter, values, "w") + " AND l.LC_LOT = w.LOTID";
  if (filter.reasonCode) {
    host += " AND COALESCE(r.REASONCODE, w.REASON_CODE) = ?";
    values.emplace_back(*filter.reasonCode);
  }
  const std::string firstCancelled =
      " OVER (PARTITION BY s.GROUPHISTKEY_CANCEL ORDER BY s.CANCELDATE, s.SCRAP_ID)";
  std::string site =
      "SELECT COALESCE(FIRST_VALUE(s.CANCELDATE)" + firstCancelled + ", ''), 1, FIRST_VALUE(s.SCRAP_ID)" +
      firstCancelled +
      ", s.CANCELDATE, s.SCRAP_ID, s.SCRAPLOTID, s.CANCELUSER, s.GROUPHISTKEY_CANCEL, r.TXN_REASON_ID,"
      " r.REASONCODE, r.COMMENTS, NULL, s.SCRAPDATE, s.SCRAPUSER, s.SCRAPQTY, s.REASONCODE, s.SCRAPLOTID";
  for (std::size_t i = 0; i < LotChecksColumns; ++i) site += ", NULL";
  site += std::string(" FROM MES_SCRAP s LEFT JOIN MES_TXN_REASON r ON r.TXN_REASON_ID = ") + FirstReasonRow +
          "s.GROUPHISTKEY_CANCEL) WHERE " + scrapConditions(filter, values);
  if (filter.reasonCode) {
    site += " AND COALESCE(r.REASONCODE, '') = ?";
    values.emplace_back(*filter.reasonCode);
  }
  return host + " UNION ALL " + site + " ORDER BY 1, 2, 3, 4, 5";
}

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
    codes.try_emplace(rs->Field("ReasonCode").toTextOrEmpty(),
                      Descriptions{rs->Field("Description_Eng").toTextOrEmpty(),
                                   rs->Field("Description_Chi").toTextOrEmpty()});
  return codes;
}

std::optional<std::int64_t> number(const ado::Variant& v) {
  if (v.isNull() || v.isEmpty()) return std::nullopt;
  return v.toInteger();
}

// Gathers the statement's rows into cancellations and hands each on when its last row is read.
class Gatherer {
 public:
  Gatherer(std::map<std::string, Descriptions> codes, const CancellationReader& onRow)
      : m_codes(std::move(codes)), m_onRow(onRow) {}

  void add(const ado::Recordset::Row& row) {
    const std::int64_t part = row[Part].toInteger(), id = row[Id].toInteger();
    if (!m_open || part != m_part || id != m_id) {
      finish();
      start(row, part, id);
    }
    if (row[ScrapId].isNull()) return;
    m_current.scraps.push_back({row[ScrapId].toInteger(), row[ScrapDate].toTextOrEmpty(),
                                row[ScrapUser].toTextOrEmpty(), number(row[ScrapQuantity]),
                                row[ScrapReason].toTextOrEmpty()});
    if (row[ScrapLot].toTextOrEmpty() == m_current.lotId) ++m_rowsOfLot;
  }

  void finish() {
    if (!m_open) return;
    m_open = false;
    Cancellation& c = m_current;
    c.workstation = workstationOfKey(c.groupHisKey);
    if (const auto it = m_codes.find(c.reasonCode); it != m_codes.end()) {
      c.descriptionEng = it->second.english;
      c.descriptionChi = it->second.chinese;
    }
    c.missing = missingRecords(c);
    PressVerdict verdict;
    if (c.hasWipHistory) {
      CancelPress press;
      press.history = {c.historyId, c.lotId, cancelscrap::RuleName, c.userName, c.groupHisKey, {}, {},
                       {},          c.time};
      press.reasonRow = c.hasReasonRow;
      press.lotScrapChanged = c.hasLotScrapChange && !c.groupHisKey.empty();
      press.scrapRowsCancelled = m_rowsOfLot;
      verdict = verdictOf(lotChecksOf(m_first, LotChecks, std::move(press)), c);
    } else {
      verdict = verdictOf(LotCancellation{}, c);
    }
    c.consistent = verdict.consistent;
    c.state = std::move(verdict.state);
    m_onRow(c);
  }

 private:
  void start(const ado::Recordset::Row& row, std::int64_t part, std::int64_t id) {
    m_open = true;
    m_part = part;
    m_id = id;
    m_rowsOfLot = 0;
    m_current = Cancellation{};
    Cancellation& c = m_current;
    c.time = row[Time].toTextOrEmpty();
    c.lotId = row[LotId].toTextOrEmpty();
    c.userName = row[UserName].toTextOrEmpty();
    c.groupHisKey = row[Key].toTextOrEmpty();
    c.hasReasonRow = !row[ReasonRowId].isNull();
    c.reasonCode = row[ReasonCode].toTextOrEmpty();
    c.comment = row[Comment].toTextOrEmpty();
    if (part == 0) {
      c.historyId = id;
      c.hasWipHistory = true;
      c.hasLotScrapChange = !row[ChangeId].isNull();
      m_first = row;  // the lot's checks, for the verdict
    }
  }

  const std::map<std::string, Descriptions> m_codes;
  const CancellationReader& m_onRow;
  bool m_open = false;
  std::int64_t m_part = 0, m_id = 0;
  int m_rowsOfLot = 0;  // scrap rows of the cancellation's lot cancelled under its key
  Cancellation m_current;
  ado::Recordset::Row m_first;
};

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

void readCancellations(const LotStore& store, const ReportFilter& filter, const CancellationReader& onRow) {
  host::MesDatabase& db = store.database();
  Gatherer gatherer(catalogue(db), onRow);
  host::Values values;
  const std::string statement = reportStatement(filter, values);
  db.ReadRows(statement, values, [&](const ado::Recordset::Row& row) { gatherer.add(row); });
  gatherer.finish();
}

std::vector<Cancellation> cancellationReport(const LotStore& store, const ReportFilter& filter) {
  std::vector<Cancellation> rows;
  readCancellations(store, filter, [&](const Cancellation& c) { rows.push_back(c); });
  return rows;
}

}  // namespace meshost
