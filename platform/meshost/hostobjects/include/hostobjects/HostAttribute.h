// HostAttribute: one named attribute (host::FwAttribute). Holds its own copy of the value:
// SetValue changes only this object, FwLot::ModifyAttribute stores it.
#pragma once

#include <string>

#include "com/ComObject.h"
#include "host/FwAttribute.h"

namespace meshost {

class HostAttribute final : public com::ComObject<host::FwAttribute> {
 public:
  HostAttribute(std::string name, std::string value) : m_name(std::move(name)), m_value(std::move(value)) {}

  std::string Name() override { return m_name; }
  std::string Value() override { return m_value; }
  void SetValue(const std::string& value) override { m_value = value; }

 private:
  std::string m_name;
  std::string m_value;
};

}  // namespace meshost
