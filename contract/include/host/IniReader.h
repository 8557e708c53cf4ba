// The host's INI file.
#pragma once

#include <cstdint>
#include <string>

#include "com/IUnknown.h"
#include "com/Ref.h"

namespace host {

struct IniReader : com::IUnknown {
  static constexpr com::Guid iid = com::Guid::of("{CD5309F4-F448-58C8-97ED-B36032C678B6}");

  virtual std::string RootPath() = 0;
  virtual std::string Environment() = 0;
  // The value of key in section, or "" when there is none.
  virtual std::string ReadValue(const std::string& section, const std::string& key) = 0;
  // Stores the value and saves the file at once; false when it could not be saved.
  virtual bool WriteValue(const std::string& section, const std::string& key, const std::string& value) = 0;
};

}  // namespace host
