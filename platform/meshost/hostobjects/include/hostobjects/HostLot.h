// HostLot: a lot of the host store (host::FwLot).
//
// The object reads the lot (row, attributes, steps) when it is made and keeps what it read;
// Refresh reads it again. LogWipHistory and ModifyAttribute are host transactions, committed in
// the host store before they return. All three raise failures::LotNotFound, naming the lot, when
// the lot is no longer in the store. An attribute change is recorded as part of the WIP history
// transaction that this lot object recorded last (none before its first one).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "com/ComObject.h"
#include "host/FwLot.h"
#include "sitestore/LotStore.h"

namespace meshost {

class HostAttributes;

class HostLot final : public com::ComObject<host::FwLot> {
 public:
  // Reads the lot; raises failures::LotNotFound when the store does not hold it.
  HostLot(std::shared_ptr<LotStore> store, const std::string& lotId);
  // The lot of a record just read from the store; its attributes and steps are read with it.
  HostLot(std::shared_ptr<LotStore> store, LotRecord record);
  // Nothing when the store does not hold the lot.
  static com::Ref<HostLot> find(const std::shared_ptr<LotStore>& store, const std::string& lotId);

  std::string LotId() override { return m_record.lotId; }
  std::string Status() override { return m_record.status; }
  const LotRecord& record() const noexcept { return m_record; }
  // The attributes as last read; the same set on every call until the next Refresh.
  com::Ref<host::FwAttributes> Attributes() override;
  // The comment may be nothing: the transaction then carries an empty comment.
  void LogWipHistory(const std::string& ruleName, const std::string& user, const std::string& groupHisKey,
                     const com::Ref<host::FwComment>& comment) override;
  // Stores the attribute's name and value on the lot. An attribute this host read is changed only
  // from the value it was read with: when another user changed it since, the change is refused
  // (failures::ChangedByAnotherUser) and nothing is written. The host runs no rules of its own on
  // an attribute change, so triggerRules changes nothing. An attribute that is nothing raises 91.
  void ModifyAttribute(const com::Ref<host::FwAttribute>& attribute, const std::string& user,
                       bool triggerRules) override;
  void Refresh() override;
  // Step selector and steps as last read.
  com::Ref<host::FwStepPosition> StepPosition() override;

  // Name of the lot's current step: the step at the selector, else the first step, else "".
  std::string currentStepName() const;

 private:
  void read();
  void readAttributesAndSteps();

  std::shared_ptr<LotStore> m_store;
  LotRecord m_record;
  com::Ref<HostAttributes> m_attributes;
  std::vector<StepRecord> m_steps;
  std::optional<std::int64_t> m_historyId;  // the WIP history record this object wrote last
};

}  // namespace meshost
