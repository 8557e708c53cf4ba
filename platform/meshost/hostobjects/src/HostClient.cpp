#include "hostobjects/HostClient.h"

#include <unistd.h>

#include <algorithm>
#include <cstdint>

#include "cancelscrap/GroupHisKey.h"
#include "com/Failure.h"
#include "com/Strings.h"

namespace meshost {

HostClient::HostClient(const std::string& clientId, RuleRunner runner)
    : m_clientId(clientId), m_runner(std::move(runner)) {}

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

std::optional<std::string> unusableClientId(std::string_view clientId) {
  using namespace cancelscrap;
  const std::string shown = "ClientId \"" + com::text::terminalSafe(std::string(clientId)) + "\"";
  if (clientId.find(ClientPadding) != std::string_view::npos)
    return shown + " holds \"" + std::string(1, ClientPadding) +
           "\", which the group history key uses as padding (it would read back as another workstation)";
  if (!clientIdFits(clientId))
    return shown + " does not fit the group history key: at most " + std::to_string(ClientBeforeDot) +
           " characters before its first \".\" and " + std::to_string(ClientAfterDot) + " after it, or " +
           std::to_string(ClientAfterDot) + " in all without a \".\"";
  return std::nullopt;
}

std::string defaultClientId(std::string_view hostName, const std::filesystem::path& iniPath) {
  std::string name = com::text::left(hostName.substr(0, hostName.find('.')), cancelscrap::ClientBeforeDot);
  std::replace(name.begin(), name.end(), cancelscrap::ClientPadding, '-');
  // FNV-1a of the INI's absolute path: the same workstation keeps its number from run to run.
  std::error_code ignored;
  const std::string path =
      std::filesystem::weakly_canonical(std::filesystem::absolute(iniPath), ignored).string();
  std::uint64_t hash = 14695981039346656037ull;
  for (const unsigned char c : path) hash = (hash ^ c) * 1099511628211ull;
  return name + "." + std::to_string(hash % 100000);
}

std::string defaultClientId(const std::filesystem::path& iniPath) {
  return defaultClientId(HostClient::shortHostName(), iniPath);
}

}  // namespace meshost
