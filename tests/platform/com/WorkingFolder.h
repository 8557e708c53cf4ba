// WorkingFolder: makes folder the process's working folder for the life of the object, then goes
// back (the loader's tests of relative module paths).
#pragma once

#include <filesystem>

namespace comtest {

class WorkingFolder {
 public:
  explicit WorkingFolder(const std::filesystem::path& folder) : m_old(std::filesystem::current_path()) {
    std::filesystem::current_path(folder);
  }
  WorkingFolder(const WorkingFolder&) = delete;
  WorkingFolder& operator=(const WorkingFolder&) = delete;
  ~WorkingFolder() {
    std::error_code ec;
    std::filesystem::current_path(m_old, ec);
  }

 private:
  std::filesystem::path m_old;
};

}  // namespace comtest
