#include "hostobjects/HostLot.h"

#include "com/Failure.h"
#include "hostobjects/HostAttribute.h"
#include "hostobjects/HostAttributes.h"
#include "hostobjects/HostStep.h"
#include "hostobjects/HostStepPosition.h"
#include "hostobjects/HostSteps.h"
#include "sitestore/HostFailures.h"

namespace meshost {

HostLot::HostLot(std::shared_ptr<LotStore> store, const std::string& lotId) : m_store(std::move(store)) {
  m_record.lotId = lotId;
  read();
}

HostLot::HostLot(std::shared_ptr<LotStore> store, LotRecord record)
    : m_store(std::move(store)), m_record(std::move(record)) {
  readAttributesAndSteps();
}

com::Ref<HostLot> HostLot::find(const std::shared_ptr<LotStore>& store, const std::string& lotId) {
  // The record found is the lot's: it is not read a second time.
  std::optional<LotRecord> record = store->findLot(lotId);
  if (!record) return {};
  return com::make<HostLot>(store, std::move(*record));
}

void HostLot::read() {
  std::optional<LotRecord> record = m_store->findLot(m_record.lotId);
  if (!record) com::raise(failures::LotNotFound, "lot " + m_record.lotId + " is not in the host");
  m_record = *record;
  readAttributesAndSteps();
}

void HostLot::readAttributesAndSteps() {
  m_attributes = HostAttributes::read(m_store->attributes(m_record.lotId));
  m_steps = m_store->steps(m_record.lotId);
}

com::Ref<host::FwAttributes> HostLot::Attributes() {
  return m_attributes;
}

void HostLot::LogWipHistory(const std::string& ruleName, const std::string& user,
                            const std::string& groupHisKey, const com::Ref<host::FwComment>& comment) {
  WipHistoryRecord record;
  record.lotId = m_record.lotId;
  record.ruleName = ruleName;
  record.userName = user;
  record.groupHisKey = groupHisKey;
  if (comment) {
    record.reasonCode = comment->Code();
    record.description = comment->Description();
    record.comments = comment->Comment();
  }
  m_historyId = m_store->logWipHistory(record);
}

void HostLot::ModifyAttribute(const com::Ref<host::FwAttribute>& attribute, const std::string& user, bool) {
  if (!attribute) com::raise(com::failures::ObjectNotSet);
  // An attribute read from the host is changed only from the value it was read with.
  std::optional<std::string> expected;
  if (const auto* read = dynamic_cast<const HostAttribute*>(attribute.get())) expected = read->readValue();
  m_store->modifyAttribute(m_record.lotId, attribute->Name(), attribute->Value(), user, m_historyId,
                           expected);
}

void HostLot::Refresh() {
  read();
}

com::Ref<host::FwStepPosition> HostLot::StepPosition() {
  std::vector<com::Ref<host::FwStep>> steps;
  for (const StepRecord& step : m_steps)
    steps.push_back(com::make<HostStep>(step.name, step.rules, step.ruleIndex));
  return com::make<HostStepPosition>(m_record.stepSelector, com::make<HostSteps>(std::move(steps)));
}

std::string HostLot::currentStepName() const {
  const std::int32_t selector = m_record.stepSelector;
  if (selector >= 1 && selector <= static_cast<std::int32_t>(m_steps.size()))
    return m_steps[static_cast<std::size_t>(selector - 1)].name;
  return m_steps.empty() ? std::string() : m_steps.front().name;
}

}  // namespace meshost
