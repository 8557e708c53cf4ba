// What a cancel-scrap run leaves of a lot in the host store and the site tables, read from the
// site database after mes-host has ended, and the cmdOK_Click lines of the host log.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "SystemSite.h"

namespace system_test {

// The key a run at the demo site builds: sequence value 121 (the demo sequence stands at 120), the
// client field of "WS01.1234", and the counter ("0001" for the first key after loading).
inline std::string demoKey(const std::string& counter) {
  return "051.0000000000000000000000000121.021." + counter + ".++++++++++++++++WS01.1234+";
}

struct WipRow {
  std::string key, rule, user, code, description, comments;
  friend bool operator==(const WipRow&, const WipRow&) = default;
};

struct AttributeChange {
  std::string oldValue, newValue, user;
  friend bool operator==(const AttributeChange&, const AttributeChange&) = default;
};

struct ReasonRow {
  std::string key, code, comments;
  friend bool operator==(const ReasonRow&, const ReasonRow&) = default;
};

struct ScrapRow {
  std::string deleteFlag, cancelKey, cancelDate, cancelUser, modifyDate, modifyUser;
  friend bool operator==(const ScrapRow&, const ScrapRow&) = default;
};

// Readable in test failures.
inline std::ostream& operator<<(std::ostream& o, const WipRow& r) {
  return o << "{" << r.key << ", " << r.rule << ", " << r.user << ", " << r.code << ", " << r.description
           << ", " << r.comments << "}";
}
inline std::ostream& operator<<(std::ostream& o, const AttributeChange& r) {
  return o << "{" << r.oldValue << " -> " << r.newValue << " by " << r.user << "}";
}
inline std::ostream& operator<<(std::ostream& o, const ReasonRow& r) {
  return o << "{" << r.key << ", " << r.code << ", " << r.comments << "}";
}
inline std::ostream& operator<<(std::ostream& o, const ScrapRow& r) {
  return o << "{" << r.deleteFlag << ", " << r.cancelKey << ", " << r.cancelDate << ", " << r.cancelUser
           << ", " << r.modifyDate << ", " << r.modifyUser << "}";
}

struct LotRecords {
  std::vector<WipRow> wip;                       // FW_WIP_HISTORY of the lot, in order
  std::vector<AttributeChange> lotScrapChanges;  // FW_ATTRIBUTE_HISTORY of Lot_Scrap
  std::string lotScrap;                          // FW_LOT_ATTRIBUTE value, "(none)" without one
  std::vector<ReasonRow> reasons;                // MES_TXN_REASON rows not in the demo data
  std::vector<ScrapRow> scraps;                  // MES_SCRAP rows of the lot, by SCRAP_ID
  std::vector<std::string> lotInfo;              // MES_LOT_INFO OVLotStatus, ModifyDate, ModifyUser
};

inline std::string text(const ado::Variant& v) {
  return v.isNull() ? "(null)" : v.toTextOrEmpty();
}

inline LotRecords lotRecords(SystemSite& site, const std::string& lotId) {
  LotRecords r;
  for (const auto& row :
       site.query("SELECT GROUPHISTKEY, RULE_NAME, USER_NAME, REASON_CODE, DESCRIPTION, COMMENTS "
                  "FROM FW_WIP_HISTORY WHERE LOTID = ? ORDER BY HISTORY_ID",
                  {lotId}))
    r.wip.push_back({text(row[0]), text(row[1]), text(row[2]), text(row[3]), text(row[4]), text(row[5])});
  for (const auto& row : site.query("SELECT OLD_VALUE, NEW_VALUE, USER_NAME FROM FW_ATTRIBUTE_HISTORY "
                                    "WHERE LOTID = ? AND NAME = 'Lot_Scrap' ORDER BY ID",
                                    {lotId}))
    r.lotScrapChanges.push_back({text(row[0]), text(row[1]), text(row[2])});
  const auto scrap =
      site.query("SELECT VALUE FROM FW_LOT_ATTRIBUTE WHERE LOTID = ? AND NAME = 'Lot_Scrap'", {lotId});
  r.lotScrap = scrap.empty() ? "(none)" : text(scrap[0][0]);
  for (const auto& row : site.query("SELECT GROUPHISTKEY, REASONCODE, COMMENTS FROM MES_TXN_REASON "
                                    "WHERE TXN_REASON_ID > 1 ORDER BY TXN_REASON_ID"))
    r.reasons.push_back({text(row[0]), text(row[1]), text(row[2])});
  for (const auto& row :
       site.query("SELECT DELETEFLAG, GROUPHISTKEY_CANCEL, CANCELDATE, CANCELUSER, MODIFYDATE, "
                  "MODIFYUSER FROM MES_SCRAP WHERE SCRAPLOTID = ? ORDER BY SCRAP_ID",
                  {lotId}))
    r.scraps.push_back({text(row[0]), text(row[1]), text(row[2]), text(row[3]), text(row[4]), text(row[5])});
  const auto info =
      site.query("SELECT OVLotStatus, ModifyDate, ModifyUser FROM MES_LOT_INFO WHERE LotId = ?", {lotId});
  if (!info.empty()) r.lotInfo = {text(info[0][0]), text(info[0][1]), text(info[0][2])};
  return r;
}

// The "Error Line=" value of each error block a procedure wrote, in order.
inline std::vector<std::string> errorLines(const std::vector<std::string>& log,
                                           const std::string& procedure) {
  std::vector<std::string> lines;
  const std::string head = "[3] {" + procedure + "} Completed with Error...";
  for (std::size_t i = 0; i + 2 < log.size(); ++i)
    if (log[i] == head) {
      const std::string& line = log[i + 2];
      const auto at = line.find("Error Line=");
      lines.push_back(at == std::string::npos ? line : line.substr(at + 11));
    }
  return lines;
}

// The detail line of a procedure's last error block that starts with label ("Error Number=", ...).
inline std::string lastErrorDetail(const std::vector<std::string>& log, const std::string& procedure,
                                   const std::string& label) {
  const std::string head = "[3] {" + procedure + "} Completed with Error...";
  std::string found = "(no error block)";
  for (std::size_t i = 0; i + 4 < log.size(); ++i)
    if (log[i] == head)
      for (std::size_t j = i + 1; j <= i + 4; ++j)
        if (const auto at = log[j].find(label); at != std::string::npos)
          found = log[j].substr(at + label.size());
  return found;
}

}  // namespace system_test
