// HostUserManager: the host's users (host::FwUserManager); one active user per host.
#pragma once

#include <string>

#include "com/ComObject.h"
#include "host/FwUserManager.h"

namespace meshost {

class HostUserManager final : public com::ComObject<host::FwUserManager> {
 public:
  // userName empty: the login name of the process.
  explicit HostUserManager(const std::string& userName);

  com::Ref<host::FwUser> ActiveUser() override { return m_activeUser; }

  // The login name of the process ($USER, else the password entry), "" when there is none.
  static std::string loginName();

 private:
  com::Ref<host::FwUser> m_activeUser;
};

}  // namespace meshost
