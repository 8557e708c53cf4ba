/*
 * Makes blank comments and loaded lots; LotById raises for an unknown lot instead of returning an
 * empty reference.
 */
#include "meshost/HostFactory.h"

#include "meshost/HostComment.h"
#include "meshost/HostLot.h"

namespace meshost {

com::Ref<host::FwComment> HostFactory::CreateFwComment() {
  return com::make<HostComment>();
}

com::Ref<host::FwLot> HostFactory::LotById(const std::string& lotId) {
  return com::make<HostLot>(m_store, lotId);
}

}  // namespace meshost
