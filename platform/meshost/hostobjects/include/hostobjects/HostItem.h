// HostItem: the host's second selectable item kind (host::FwItem).
#pragma once

#include <string>

#include "com/ComObject.h"
#include "host/FwItem.h"

namespace meshost {

class HostItem final : public com::ComObject<host::FwItem> {
 public:
  HostItem(std::string itemId, std::string name) : m_itemId(std::move(itemId)), m_name(std::move(name)) {}

  std::string ItemId() override { return m_itemId; }
  const std::string& name() const noexcept { return m_name; }

 private:
  std::string m_itemId;
  std::string m_name;
};

}  // namespace meshost
