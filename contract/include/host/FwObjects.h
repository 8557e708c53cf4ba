// The framework object set that the host hands a rule.
#pragma once

#include <cstdint>
#include <string>

#include "com/IUnknown.h"
#include "com/Ref.h"
#include "host/FwAttributes.h"
#include "host/FwClient.h"
#include "host/FwFactory.h"
#include "host/FwItem.h"
#include "host/FwLot.h"
#include "host/FwMessageBus.h"
#include "host/FwUserManager.h"

namespace host {

struct FwObjects : com::IUnknown {
  static constexpr com::Guid iid = com::Guid::of("{32D05A61-450D-551E-9007-9899080480F9}");

  virtual com::Ref<FwFactory> Factory() = 0;
  virtual com::Ref<FwUserManager> UserManager() = 0;
  // The host's message bus, or nothing when none is configured.
  virtual com::Ref<FwMessageBus> MessageBus() = 0;
  virtual com::Ref<FwClient> Client() = 0;
  // The lot selected in the host, or nothing; writing selects another (or none).
  virtual com::Ref<FwLot> SelectedLot() = 0;
  virtual void SetSelectedLot(const com::Ref<FwLot>& lot) = 0;
  virtual com::Ref<FwItem> SelectedItem() = 0;
  virtual void SetSelectedItem(const com::Ref<FwItem>& item) = 0;
  // The lot or item of that name, or nothing.
  virtual com::Ref<FwLot> LotByName(const std::string& name) = 0;
  virtual com::Ref<FwItem> ItemByName(const std::string& name) = 0;
  // The attribute set handed to the rule for this run.
  virtual com::Ref<FwAttributes> RuleAttributes() = 0;
};

}  // namespace host
