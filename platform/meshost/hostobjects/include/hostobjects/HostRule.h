// HostRule: one rule of a step (host::FwRule).
#pragma once

#include <string>

#include "com/ComObject.h"
#include "host/FwRule.h"

namespace meshost {

class HostRule final : public com::ComObject<host::FwRule> {
 public:
  explicit HostRule(std::string name) : m_name(std::move(name)) {}
  std::string Name() override { return m_name; }

 private:
  std::string m_name;
};

}  // namespace meshost
