// HostStep: one step of a lot's route (host::FwStep): its name, its rules and the 0-based index of
// the rule at which the lot stands.
#pragma once

#include <string>
#include <vector>

#include "com/ComObject.h"
#include "host/FwStep.h"

namespace meshost {

class HostStep final : public com::ComObject<host::FwStep> {
 public:
  HostStep(std::string name, std::vector<std::string> rules, std::int32_t ruleIndex);

  std::string Name() override { return m_name; }
  com::Ref<host::FwRules> Rules() override { return m_rules; }
  // The entry at RuleIndex() + 1 of Rules(); an index outside the rules raises failure 9.
  com::Ref<host::FwRule> CurrentRule() override;
  std::int32_t RuleIndex() override { return m_ruleIndex; }

 private:
  std::string m_name;
  com::Ref<host::FwRules> m_rules;
  std::int32_t m_ruleIndex;
};

}  // namespace meshost
