// HostAttributes: an ordered set of attributes (host::FwAttributes), by name (case-sensitive) or by
// position from 1.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "com/ComObject.h"
#include "host/FwAttributes.h"

namespace meshost {

class HostAttributes final : public com::ComObject<host::FwAttributes> {
 public:
  using Entries = std::vector<std::pair<std::string, std::string>>;  // name, value, in order

  HostAttributes() = default;
  explicit HostAttributes(const Entries& entries);
  static com::Ref<HostAttributes> create(const Entries& entries);
  // A lot's attributes as the host store holds them: each is changed only from the value read.
  static com::Ref<HostAttributes> read(const Entries& entries);

  // Adds an entry, or gives an existing one of that name the value.
  void set(const std::string& name, const std::string& value);

  com::Ref<host::FwAttribute> Item(const std::string& name) override;
  std::int32_t Count() override;
  // A position outside 1..Count raises failure 9.
  std::string NameAt(std::int32_t position) override;
  com::Ref<host::FwAttribute> ItemAt(std::int32_t position) override;

 private:
  const com::Ref<host::FwAttribute>& at(std::int32_t position) const;
  std::vector<com::Ref<host::FwAttribute>> m_items;
};

}  // namespace meshost
