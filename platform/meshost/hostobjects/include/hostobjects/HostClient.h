// HostClient: the workstation (host::FwClient). ExecuteRule hands the run to the host (Host wires
// it to its rule engine and its built-in windows).
#pragma once

#include <functional>
#include <string>

#include "com/ComObject.h"
#include "host/FwClient.h"

namespace meshost {

class HostClient final : public com::ComObject<host::FwClient> {
 public:
  using RuleRunner =
      std::function<void(const std::string& ruleName, const std::string& user, com::Ref<host::FwLot>& lot,
                         com::Ref<host::FwItem>& item, com::Ref<host::FwAttributes>& attributes)>;

  // clientId empty: the machine's short host name.
  HostClient(const std::string& clientId, RuleRunner runner);

  std::string ClientId() override { return m_clientId; }
  void ExecuteRule(const std::string& ruleName, const std::string& user, com::Ref<host::FwLot>& lot,
                   com::Ref<host::FwItem>& item, com::Ref<host::FwAttributes>& attributes) override;

  // Stops handing runs to the host (the host is closing); ExecuteRule then raises 440.
  void detach() { m_runner = nullptr; }

  // The host name up to its first dot.
  static std::string shortHostName();

 private:
  std::string m_clientId;
  RuleRunner m_runner;
};

}  // namespace meshost
