// HostClient: the workstation (host::FwClient). ExecuteRule hands the run to the host (Host wires
// it to its rule engine and its built-in windows).
//
// The workstation's ClientId goes into the client field of every group history key a rule builds
// (cancelscrap/GroupHisKey.h), so the host takes only one that field can hold: an INI's ClientId
// is checked with unusableClientId when the host starts, and without one the host builds one that
// always fits (defaultClientId).
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "com/ComObject.h"
#include "host/FwClient.h"

namespace meshost {

class HostClient final : public com::ComObject<host::FwClient> {
 public:
  using RuleRunner =
      std::function<void(const std::string& ruleName, const std::string& user, com::Ref<host::FwLot>& lot,
                         com::Ref<host::FwItem>& item, com::Ref<host::FwAttributes>& attributes)>;

  // clientId as it is; "" is the empty id.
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

// Why clientId cannot be a workstation's ClientId, naming the value and the limits; nothing when
// it can. Refused: what the key's client field cannot hold (more than 20 characters before the
// first ".", more than 5 after it, more than 5 in all without a ".") and any "+", the field's
// padding, which would read back as another workstation.
std::optional<std::string> unusableClientId(std::string_view clientId);

// The ClientId of a workstation whose INI names none: the short host name cut to its first 20
// characters ("+" made "-"), ".", and a number of at most 5 digits taken from the INI file's
// absolute path, so that the workstations of one host (one INI each) differ. It always fits.
std::string defaultClientId(std::string_view hostName, const std::filesystem::path& iniPath);
// The same on this machine's host name.
std::string defaultClientId(const std::filesystem::path& iniPath);

}  // namespace meshost
