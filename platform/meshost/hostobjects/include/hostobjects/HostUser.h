// HostUser: the operator logged on to the host (host::FwUser).
#pragma once

#include <string>

#include "com/ComObject.h"
#include "host/FwUser.h"

namespace meshost {

class HostUser final : public com::ComObject<host::FwUser> {
 public:
  explicit HostUser(std::string userName) : m_userName(std::move(userName)) {}
  std::string UserName() override { return m_userName; }

 private:
  std::string m_userName;
};

}  // namespace meshost
