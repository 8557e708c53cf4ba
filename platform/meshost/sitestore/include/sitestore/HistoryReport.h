// HistoryReport: everything recorded about a lot, grouped by group history key, so that one
// transaction's records (the host's WIP history and attribute changes, the site's reason rows and
// scrap cancellations) are seen together, and after them the lot's scraps that are still active
// (what a cancel-scrap would undo). What `mes-host history LOTID` prints.
//
// Ties: WIP history rows and MES_SCRAP cancellations carry the key; MES_TXN_REASON rows are found
// by the keys of the lot's records; an attribute change belongs to the WIP history record it is
// tied to in the host store (HISTORY_ID), or to no key when it is tied to none.
#pragma once

#include <string>
#include <vector>

#include "sitestore/LotStore.h"

namespace meshost {

struct ReasonRecord {
  std::string groupHisKey;
  std::string reasonCode;
  std::string comments;
  std::string time;
};

struct ScrapCancelRecord {
  std::int64_t scrapId = 0;
  std::string scrapDate;
  std::string scrapUser;
  std::string reasonCode;
  std::string cancelKey;
  std::string cancelDate;
  std::string cancelUser;
};

struct HistoryGroup {
  std::string groupHisKey;  // "" for records without a key
  std::vector<WipHistoryRecord> wip;
  std::vector<AttributeChangeRecord> attributes;
  std::vector<ReasonRecord> reasons;
  std::vector<ScrapCancelRecord> scrapCancels;
};

class HistoryReport {
 public:
  // Reads the lot's records through the store's connection. The lot need not exist any more.
  HistoryReport(const LotStore& store, const std::string& lotId);

  const std::vector<HistoryGroup>& groups() const noexcept { return m_groups; }
  // The MES_SCRAP rows of the lot not cancelled (DELETEFLAG other than 'Y'), by SCRAP_ID; their
  // cancel fields are empty.
  const std::vector<ScrapCancelRecord>& activeScraps() const noexcept { return m_activeScraps; }
  bool empty() const noexcept { return m_groups.empty() && m_activeScraps.empty(); }
  // The report as printed: a heading for the lot, then one block per group in the order the
  // groups began, each record on its own line.
  std::string text() const;

 private:
  HistoryGroup& group(const std::string& key);

  std::string m_lotId;
  std::vector<HistoryGroup> m_groups;
  std::vector<ScrapCancelRecord> m_activeScraps;
};

}  // namespace meshost
