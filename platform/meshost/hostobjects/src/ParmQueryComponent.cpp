#include "hostobjects/ParmQueryComponent.h"

#include "com/Failure.h"
#include "hostobjects/ParmQueryForm.h"
#include "sitestore/HostFailures.h"
#include "sitestore/LotStore.h"

namespace meshost {

void ParmQueryComponent::Init(com::Ref<com::IUnknown>&, const std::string& lotId) {
  std::optional<LotRecord> lot = m_store->findLot(lotId);
  if (!lot) com::raise(failures::LotNotFound, "lot " + lotId + " is not in the host");
  auto form = com::make<ParmQueryForm>(*lot, m_store->attributes(lotId), m_store->steps(lotId));
  form->ShowModal();
  form->Unload();
}

}  // namespace meshost
