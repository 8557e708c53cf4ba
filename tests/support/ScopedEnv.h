// ScopedEnv: sets (or, given no value, unsets) one environment variable of the test process for
// the life of the object, then puts back what was there before.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

namespace test_support {

class ScopedEnv {
 public:
  ScopedEnv(const std::string& name, const char* value) : m_name(name) {
    if (const char* old = std::getenv(name.c_str())) m_old = old;
    set(value);
  }
  ScopedEnv(const std::string& name, const std::string& value) : ScopedEnv(name, value.c_str()) {}
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;
  ~ScopedEnv() { set(m_old ? m_old->c_str() : nullptr); }

  // Another value while the object lives; the destructor still restores the first one's.
  void set(const char* value) {
    if (value)
      ::setenv(m_name.c_str(), value, 1);
    else
      ::unsetenv(m_name.c_str());
  }

 private:
  std::string m_name;
  std::optional<std::string> m_old;
};

}  // namespace test_support
