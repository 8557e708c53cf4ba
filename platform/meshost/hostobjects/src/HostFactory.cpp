#include "hostobjects/HostFactory.h"

#include "hostobjects/HostComment.h"
#include "hostobjects/HostLot.h"

namespace meshost {

com::Ref<host::FwComment> HostFactory::CreateFwComment() {
  return com::make<HostComment>();
}

com::Ref<host::FwLot> HostFactory::LotById(const std::string& lotId) {
  return com::make<HostLot>(m_store, lotId);
}

}  // namespace meshost
