// HostFactory: creates comments and finds lots (host::FwFactory).
#pragma once

#include <memory>

#include "com/ComObject.h"
#include "host/FwFactory.h"

namespace meshost {

class LotStore;

class HostFactory final : public com::ComObject<host::FwFactory> {
 public:
  explicit HostFactory(std::shared_ptr<LotStore> store) : m_store(std::move(store)) {}

  com::Ref<host::FwComment> CreateFwComment() override;
  // A lot the store does not hold raises failures::LotNotFound naming it.
  com::Ref<host::FwLot> LotById(const std::string& lotId) override;

 private:
  std::shared_ptr<LotStore> m_store;
};

}  // namespace meshost
