// LotStore: the host store, the host's own tables in the site database, read and written through
// the host's own MesDatabase connection.
//
//   FW_LOT                lots: id, status, step selector, product, quantity
//   FW_LOT_ATTRIBUTE      a lot's attributes, name and value, in the order they were added
//   FW_LOT_STEP           a lot's steps by position, with the index of the current rule
//   FW_STEP_RULE          the rules of each step, by position
//   FW_ITEM               the host's second item kind
//   FW_WIP_HISTORY        WIP history transactions (one row each)
//   FW_ATTRIBUTE_HISTORY  attribute changes (old and new value), each tied to the WIP history
//                         record of the transaction it was made in (HISTORY_ID)
//
// Every write is one transaction on this connection, committed before the call returns, so a
// host transaction never becomes part of a transaction that a rule holds on its own connection.
// A write for a lot that is not in FW_LOT raises failures::LotNotFound naming the lot; database
// errors raise the database's own failure.
//
// Besides the reads and the two transactions the host objects use, the store offers the set-up
// calls that tests and the demo use to put lots into the host (addLot, setAttribute, addStep,
// addItem, deleteLot, ...). They write plainly, without history.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "com/Ref.h"
#include "host/MesDatabase.h"

namespace meshost {

struct LotRecord {
  std::string lotId;
  std::string status;
  std::int32_t stepSelector = 0;  // position (from 1) of the current step; 0: the first step
  std::string product;
  std::int64_t quantity = 0;
};

struct StepRecord {
  std::string name;
  std::int32_t ruleIndex = 0;  // 0-based index of the current rule in rules
  std::vector<std::string> rules;
};

struct ItemRecord {
  std::string itemId;
  std::string itemName;
};

struct WipHistoryRecord {
  std::int64_t id = 0;  // set by the store, in the order of recording
  std::string lotId;
  std::string ruleName;
  std::string userName;
  std::string groupHisKey;
  std::string reasonCode;   // the comment's code
  std::string description;  // the comment's description
  std::string comments;     // the comment's text
  std::string time;         // set by the store
};

struct AttributeChangeRecord {
  std::int64_t id = 0;  // in the order of recording
  std::string lotId;
  std::string name;
  std::string oldValue;
  std::string newValue;
  std::string userName;
  std::string time;
  std::optional<std::int64_t> historyId;  // the WIP history record it belongs to, if any
};

class LotStore {
 public:
  using Attributes = std::vector<std::pair<std::string, std::string>>;  // name, value

  // database: a connected MesDatabase of the host's own.
  explicit LotStore(com::Ref<host::MesDatabase> database);

  host::MesDatabase& database() const { return *m_database; }

  // --- reads
  std::optional<LotRecord> findLot(const std::string& lotId) const;
  Attributes attributes(const std::string& lotId) const;  // in the order they were added
  std::optional<std::string> attribute(const std::string& lotId, const std::string& name) const;
  std::vector<StepRecord> steps(const std::string& lotId) const;  // by position
  std::optional<ItemRecord> findItemByName(const std::string& itemName) const;
  std::vector<WipHistoryRecord> wipHistory(const std::string& lotId) const;             // oldest first
  std::vector<AttributeChangeRecord> attributeChanges(const std::string& lotId) const;  // oldest first

  // --- host transactions
  // Records all but id and time; returns the new record's id.
  std::int64_t logWipHistory(const WipHistoryRecord& record);
  // Stores value (insert or update) and records the change with the old value ("" when new), tied
  // to the WIP history record historyId when one is given. The lot's row is written first, so the
  // old value is read under the lot's lock: it is the value the change replaces. With expected,
  // the change is made only from that value (a compare-and-set): another stored value raises
  // failures::ChangedByAnotherUser and nothing is written.
  void modifyAttribute(const std::string& lotId, const std::string& name, const std::string& value,
                       const std::string& userName, std::optional<std::int64_t> historyId = std::nullopt,
                       const std::optional<std::string>& expected = std::nullopt);

  // --- setting lots up (tests, demo data)
  void addLot(const std::string& lotId, const std::string& status, std::int32_t stepSelector = 0,
              const std::string& product = {}, std::int64_t quantity = 0);
  void setLotStatus(const std::string& lotId, const std::string& status);
  void setStepSelector(const std::string& lotId, std::int32_t stepSelector);
  void setAttribute(const std::string& lotId, const std::string& name, const std::string& value);
  // Appends a step with its rules after the lot's existing steps.
  void addStep(const std::string& lotId, const std::string& stepName, std::int32_t ruleIndex,
               const std::vector<std::string>& rules);
  void addItem(const std::string& itemId, const std::string& itemName);
  // Removes the lot with its attributes, steps and rules; its history stays.
  void deleteLot(const std::string& lotId);

 private:
  void requireLot(const std::string& lotId) const;
  template <class Body>
  void inTransaction(Body&& body);

  com::Ref<host::MesDatabase> m_database;
};

}  // namespace meshost
