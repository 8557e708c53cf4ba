#include "hostobjects/HostClient.h"

#include <unistd.h>

#include "com/Failure.h"

namespace meshost {

HostClient::HostClient(const std::string& clientId, RuleRunner runner)
    : m_clientId(clientId.empty() ? shortHostName() : clientId), m_runner(std::move(runner)) {}

void HostClient::ExecuteRule(const std::string& ruleName, const std::string& user, com::Ref<host::FwLot>& lot,
                             com::Ref<host::FwItem>& item, com::Ref<host::FwAttributes>& attributes) {
  if (!m_runner) com::raise(com::failures::AutomationError, "the host is closed; cannot run " + ruleName);
  m_runner(ruleName, user, lot, item, attributes);
}

std::string HostClient::shortHostName() {
  char name[256] = {};
  if (::gethostname(name, sizeof name - 1) != 0) return {};
  std::string host(name);
  return host.substr(0, host.find('.'));
}

}  // namespace meshost
