// A real host lot with one of its calls failing, for the faults the host store cannot be made to
// produce (a Refresh or a StepPosition read that fails). Every other call goes to the real lot.
#pragma once

#include "com/ComObject.h"
#include "com/Failure.h"
#include "host/FwLot.h"

namespace records_test {

class LotWithFailingCall final : public com::ComObject<host::FwLot> {
 public:
  enum class Call { Refresh, StepPosition };
  static constexpr std::int32_t kFailure = 3001;

  LotWithFailingCall(com::Ref<host::FwLot> real, Call failing)
      : m_real(std::move(real)), m_failing(failing) {}

  std::string LotId() override { return m_real->LotId(); }
  std::string Status() override { return m_real->Status(); }
  com::Ref<host::FwAttributes> Attributes() override { return m_real->Attributes(); }
  void LogWipHistory(const std::string& ruleName, const std::string& user, const std::string& groupHisKey,
                     const com::Ref<host::FwComment>& comment) override {
    m_real->LogWipHistory(ruleName, user, groupHisKey, comment);
  }
  void ModifyAttribute(const com::Ref<host::FwAttribute>& attribute, const std::string& user,
                       bool triggerRules) override {
    m_real->ModifyAttribute(attribute, user, triggerRules);
  }
  void Refresh() override {
    ++refreshCalls;
    if (m_failing == Call::Refresh) com::raise(kFailure, "Refresh failed");
    m_real->Refresh();
  }
  com::Ref<host::FwStepPosition> StepPosition() override {
    if (m_failing == Call::StepPosition) com::raise(kFailure, "StepPosition failed");
    return m_real->StepPosition();
  }

  int refreshCalls = 0;

 private:
  com::Ref<host::FwLot> m_real;
  Call m_failing;
};

}  // namespace records_test
