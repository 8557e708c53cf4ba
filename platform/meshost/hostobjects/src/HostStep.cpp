#include "hostobjects/HostStep.h"

#include "hostobjects/HostRules.h"

namespace meshost {

HostStep::HostStep(std::string name, std::vector<std::string> rules, std::int32_t ruleIndex)
    : m_name(std::move(name)), m_rules(com::make<HostRules>(rules)), m_ruleIndex(ruleIndex) {}

com::Ref<host::FwRule> HostStep::CurrentRule() {
  return m_rules->Item(m_ruleIndex + 1);
}

}  // namespace meshost
