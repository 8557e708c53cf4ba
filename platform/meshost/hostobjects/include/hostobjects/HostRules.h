// HostRules: a step's rules in their order (host::FwRules), positions from 1.
#pragma once

#include <string>
#include <vector>

#include "com/ComObject.h"
#include "host/FwRules.h"

namespace meshost {

class HostRules final : public com::ComObject<host::FwRules> {
 public:
  explicit HostRules(const std::vector<std::string>& names);

  std::int32_t Count() override;
  // A position outside 1..Count raises failure 9.
  com::Ref<host::FwRule> Item(std::int32_t position) override;
  std::vector<com::Ref<host::FwRule>> Enumerate() override { return m_rules; }

 private:
  std::vector<com::Ref<host::FwRule>> m_rules;
};

}  // namespace meshost
