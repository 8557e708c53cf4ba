// HostAttribute: one named attribute (host::FwAttribute). Holds its own copy of the value:
// SetValue changes only this object, FwLot::ModifyAttribute stores it. An attribute read from the
// host store keeps the value it was read with, and the store changes it only from that value.
#pragma once

#include <optional>
#include <string>

#include "com/ComObject.h"
#include "host/FwAttribute.h"

namespace meshost {

class HostAttribute final : public com::ComObject<host::FwAttribute> {
 public:
  HostAttribute(std::string name, std::string value) : m_name(std::move(name)), m_value(std::move(value)) {}
  // An attribute as the host store holds it.
  static com::Ref<HostAttribute> read(std::string name, std::string value) {
    com::Ref<HostAttribute> attribute = com::make<HostAttribute>(std::move(name), std::move(value));
    attribute->m_readValue = attribute->m_value;
    return attribute;
  }

  std::string Name() override { return m_name; }
  std::string Value() override { return m_value; }
  void SetValue(const std::string& value) override { m_value = value; }

  // The value as the host store held it when the attribute was read; nothing for an attribute
  // made by a rule.
  const std::optional<std::string>& readValue() const noexcept { return m_readValue; }

 private:
  std::string m_name;
  std::string m_value;
  std::optional<std::string> m_readValue;
};

}  // namespace meshost
