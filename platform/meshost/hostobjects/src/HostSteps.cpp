#include "hostobjects/HostSteps.h"

#include "com/Failure.h"
#include "sitestore/HostFailures.h"

namespace meshost {

com::Ref<host::FwStep> HostSteps::Item(std::int32_t position) {
  if (position < 1 || position > Count())
    com::raise(failures::SubscriptOutOfRange, "Subscript out of range: step position " +
                                                  std::to_string(position) + " of " +
                                                  std::to_string(Count()));
  return m_steps[static_cast<std::size_t>(position - 1)];
}

}  // namespace meshost
