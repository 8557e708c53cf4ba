#include "hostobjects/HostObjects.h"

#include "hostobjects/HostAttributes.h"
#include "hostobjects/HostFactory.h"
#include "hostobjects/HostItem.h"
#include "hostobjects/HostLot.h"
#include "sitestore/LotStore.h"

namespace meshost {

HostObjects::HostObjects(std::shared_ptr<LotStore> store, com::Ref<host::FwUserManager> userManager,
                         com::Ref<host::FwMessageBus> messageBus, com::Ref<host::FwClient> client)
    : m_store(std::move(store)),
      m_factory(com::make<HostFactory>(m_store)),
      m_userManager(std::move(userManager)),
      m_messageBus(std::move(messageBus)),
      m_client(std::move(client)),
      m_ruleAttributes(com::make<HostAttributes>()) {}

com::Ref<host::FwLot> HostObjects::LotByName(const std::string& name) {
  return HostLot::find(m_store, name);
}

com::Ref<host::FwItem> HostObjects::ItemByName(const std::string& name) {
  std::optional<ItemRecord> record = m_store->findItemByName(name);
  if (!record) return {};
  return com::make<HostItem>(record->itemId, record->itemName);
}

void HostObjects::SetRuleAttributes(com::Ref<host::FwAttributes> attributes) {
  m_ruleAttributes = attributes ? std::move(attributes) : com::make<HostAttributes>();
}

}  // namespace meshost
