// HostObjects: the framework object set handed to rules (host::FwObjects).
//
// Holds the host's factory, user manager, client and message bus (nothing when none is
// configured), the selected lot and item, and the attribute set of the current rule run.
#pragma once

#include <memory>

#include "com/ComObject.h"
#include "host/FwObjects.h"

namespace meshost {

class LotStore;

class HostObjects final : public com::ComObject<host::FwObjects> {
 public:
  HostObjects(std::shared_ptr<LotStore> store, com::Ref<host::FwUserManager> userManager,
              com::Ref<host::FwMessageBus> messageBus, com::Ref<host::FwClient> client);

  com::Ref<host::FwFactory> Factory() override { return m_factory; }
  com::Ref<host::FwUserManager> UserManager() override { return m_userManager; }
  com::Ref<host::FwMessageBus> MessageBus() override { return m_messageBus; }
  com::Ref<host::FwClient> Client() override { return m_client; }
  com::Ref<host::FwLot> SelectedLot() override { return m_selectedLot; }
  void SetSelectedLot(const com::Ref<host::FwLot>& lot) override { m_selectedLot = lot; }
  com::Ref<host::FwItem> SelectedItem() override { return m_selectedItem; }
  void SetSelectedItem(const com::Ref<host::FwItem>& item) override { m_selectedItem = item; }
  // A lot's name is its id. Nothing when the store has no such lot or item.
  com::Ref<host::FwLot> LotByName(const std::string& name) override;
  com::Ref<host::FwItem> ItemByName(const std::string& name) override;
  // The set given with SetRuleAttributes (an empty set before the first run).
  com::Ref<host::FwAttributes> RuleAttributes() override { return m_ruleAttributes; }
  void SetRuleAttributes(com::Ref<host::FwAttributes> attributes);

 private:
  std::shared_ptr<LotStore> m_store;
  com::Ref<host::FwFactory> m_factory;
  com::Ref<host::FwUserManager> m_userManager;
  com::Ref<host::FwMessageBus> m_messageBus;
  com::Ref<host::FwClient> m_client;
  com::Ref<host::FwLot> m_selectedLot;
  com::Ref<host::FwItem> m_selectedItem;
  com::Ref<host::FwAttributes> m_ruleAttributes;
};

}  // namespace meshost
