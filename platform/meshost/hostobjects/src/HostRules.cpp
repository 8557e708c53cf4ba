#include "hostobjects/HostRules.h"

#include "com/Failure.h"
#include "hostobjects/HostRule.h"
#include "sitestore/HostFailures.h"

namespace meshost {

HostRules::HostRules(const std::vector<std::string>& names) {
  for (const auto& name : names) m_rules.push_back(com::make<HostRule>(name));
}

std::int32_t HostRules::Count() {
  return static_cast<std::int32_t>(m_rules.size());
}

com::Ref<host::FwRule> HostRules::Item(std::int32_t position) {
  if (position < 1 || position > Count())
    com::raise(failures::SubscriptOutOfRange, "Subscript out of range: rule position " +
                                                  std::to_string(position) + " of " +
                                                  std::to_string(Count()));
  return m_rules[static_cast<std::size_t>(position - 1)];
}

}  // namespace meshost
