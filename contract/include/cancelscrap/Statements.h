// What the cancel-scrap rule writes to the site tables, and the host completes when a press was
// cut short: the names both sides use, and the statements both run, each with the order of its
// bound values. The rule runs them at the statements of its OK handler given below; the host's
// reconcile runs the same texts.
#pragma once

#include <string>

#include "host/MesDatabase.h"

namespace cancelscrap {

// The rule, as the host records its WIP history and as keys name it.
inline constexpr const char* RuleName = "OV_CancelScrap";
// The host transaction a press records, for the group history key.
inline constexpr const char* TransactionName = "LOGWIPHISTORY";
// The lot's scrap attribute in the host: "Y" while scrapped, "N" once the scrap is cancelled.
inline constexpr const char* LotScrapAttribute = "Lot_Scrap";
inline constexpr const char* Scrapped = "Y";
inline constexpr const char* NotScrapped = "N";

// (80) The selected lot's LOT_SCRAP as the site sees it now. Value: the lot id.
inline constexpr const char* ReadLotScrap = "SELECT LOT_SCRAP FROM LOTBROWSER WHERE LOTID = ?";

// (150, 160) The reason row of a press.
inline constexpr const char* InsertReasonRow =
    "INSERT INTO MES_TXN_REASON (GROUPHISTKEY, REASONCODE, COMMENTS) VALUES (?, ?, ?)";
struct ReasonRow {
  std::string groupHisKey;
  std::string reasonCode;
  std::string comments;
  host::Values values() const { return {groupHisKey, reasonCode, comments}; }
};

// (220, 230) The lot's scrap rows still active, cancelled under a press's key; rows cancelled
// earlier keep their key, time and user.
inline constexpr const char* CancelActiveScrapRows =
    "UPDATE MES_SCRAP SET DELETEFLAG = 'Y', GROUPHISTKEY_CANCEL = ?, CANCELDATE = ?, CANCELUSER = ?, "
    "MODIFYDATE = ?, MODIFYUSER = ? WHERE SCRAPLOTID = ? AND DELETEFLAG <> 'Y'";
struct ScrapCancellation {
  std::string groupHisKey;
  std::string cancelTime;
  std::string cancelUser;
  std::string modifyTime;
  std::string modifyUser;
  std::string lotId;
  host::Values values() const { return {groupHisKey, cancelTime, cancelUser, modifyTime, modifyUser, lotId}; }
};

// (740) The site lot status: the table, its columns and the condition (value: the lot id).
inline constexpr const char* SiteLotStatusTable = "MES_LOT_INFO";
inline constexpr const char* SiteLotStatusColumn = "OVLotStatus";
inline constexpr const char* SiteLotStatusTimeColumn = "ModifyDate";
inline constexpr const char* SiteLotStatusUserColumn = "ModifyUser";
inline constexpr const char* SiteLotStatusCondition = "LotId = ?";
struct SiteLotStatus {
  std::string letter;
  std::string modifyDate;
  std::string modifyUser;
  host::Assignments assignments() const {
    return {{SiteLotStatusColumn, letter},
            {SiteLotStatusTimeColumn, modifyDate},
            {SiteLotStatusUserColumn, modifyUser}};
  }
};

}  // namespace cancelscrap
