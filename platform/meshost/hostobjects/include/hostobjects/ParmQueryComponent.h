// ParmQueryComponent: the host's parameter query, created by ProgID host::ParmQueryProgId.
// Init shows the lot's parameters (ParmQueryForm) modally and returns when the operator closes
// the window; the database argument is left as it came.
#pragma once

#include <memory>

#include "com/ComObject.h"
#include "host/ParmQuery.h"

namespace meshost {

class LotStore;

class ParmQueryComponent final : public com::ComObject<host::ParmQuery> {
 public:
  explicit ParmQueryComponent(std::shared_ptr<LotStore> store) : m_store(std::move(store)) {}

  // A lot the host does not hold raises failures::LotNotFound naming it.
  void Init(com::Ref<com::IUnknown>& database, const std::string& lotId) override;

 private:
  std::shared_ptr<LotStore> m_store;
};

}  // namespace meshost
