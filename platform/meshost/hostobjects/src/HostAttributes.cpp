#include "hostobjects/HostAttributes.h"

#include "com/Failure.h"
#include "hostobjects/HostAttribute.h"
#include "sitestore/HostFailures.h"

namespace meshost {

HostAttributes::HostAttributes(const Entries& entries) {
  for (const auto& [name, value] : entries) set(name, value);
}

com::Ref<HostAttributes> HostAttributes::create(const Entries& entries) {
  return com::make<HostAttributes>(entries);
}

com::Ref<HostAttributes> HostAttributes::read(const Entries& entries) {
  com::Ref<HostAttributes> attributes = com::make<HostAttributes>();
  for (const auto& [name, value] : entries) attributes->m_items.push_back(HostAttribute::read(name, value));
  return attributes;
}

void HostAttributes::set(const std::string& name, const std::string& value) {
  if (auto existing = Item(name)) {
    existing->SetValue(value);
    return;
  }
  m_items.push_back(com::make<HostAttribute>(name, value));
}

com::Ref<host::FwAttribute> HostAttributes::Item(const std::string& name) {
  for (const auto& item : m_items)
    if (item->Name() == name) return item;
  return {};
}

std::int32_t HostAttributes::Count() {
  return static_cast<std::int32_t>(m_items.size());
}

std::string HostAttributes::NameAt(std::int32_t position) {
  return at(position)->Name();
}

com::Ref<host::FwAttribute> HostAttributes::ItemAt(std::int32_t position) {
  return at(position);
}

const com::Ref<host::FwAttribute>& HostAttributes::at(std::int32_t position) const {
  if (position < 1 || position > static_cast<std::int32_t>(m_items.size()))
    com::raise(failures::SubscriptOutOfRange, "Subscript out of range: attribute position " +
                                                  std::to_string(position) + " of " +
                                                  std::to_string(m_items.size()));
  return m_items[static_cast<std::size_t>(position - 1)];
}

}  // namespace meshost
