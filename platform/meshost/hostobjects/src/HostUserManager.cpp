#include "hostobjects/HostUserManager.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

#include "hostobjects/HostUser.h"

namespace meshost {

HostUserManager::HostUserManager(const std::string& userName)
    : m_activeUser(com::make<HostUser>(userName.empty() ? loginName() : userName)) {}

std::string HostUserManager::loginName() {
  if (const char* user = std::getenv("USER"); user && *user) return user;
  if (const passwd* entry = ::getpwuid(::geteuid()); entry && entry->pw_name) return entry->pw_name;
  return {};
}

}  // namespace meshost
