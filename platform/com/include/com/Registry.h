// The registry file: which ProgID names which class, and which module serves a class.
//
// A UTF-8 text file; its path comes from MES_REGISTRY, else $XDG_CONFIG_HOME/mes/registry, else
// ~/.config/mes/registry. ProgIDs compare without regard to ASCII case. Every change is written to a
// temporary file and renamed over the old one, so a crash never leaves half a registry.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "com/Guid.h"

namespace com {

struct ClassEntry {
  std::string progId;
  Guid clsid;
  std::filesystem::path modulePath;
  std::optional<Guid> typeLibId;  // the type library the class belongs to, when it names one
  std::string typeLibVersion;     // "1.0"
};

class Registry {
 public:
  static std::filesystem::path defaultPath();

  // Reads the file at path; a missing file is an empty registry. A malformed file raises a Failure
  // that names the path and the line; a file that someone other than root or this user could have
  // written (it, a folder above it or a link on the way) raises failure 429 naming the part and why.
  explicit Registry(std::filesystem::path path = defaultPath());

  const std::filesystem::path& path() const noexcept { return m_path; }
  std::optional<ClassEntry> findProgId(const std::string& progId) const;
  std::optional<ClassEntry> findClsid(const Guid& clsid) const;
  const std::vector<ClassEntry>& entries() const noexcept { return m_entries; }

  // Adds or replaces the class (by CLSID and by ProgID) and saves at once. Both start from the file
  // as it is on disk (writers are serialised by a lock on its folder), so entries others wrote since
  // this object read it are kept; afterwards entries() is the file as saved. The folders are created
  // when missing, mode 0700 whatever the umask, and a new file gets mode 0600 (an existing one keeps
  // its own, once it passed the trust check). A ProgID, path or version that cannot be written back as it is
  // (control characters, blanks at either end, brackets in the ProgID) raises failure 5.
  void registerClass(const ClassEntry& entry);
  // Removes the class with that CLSID (and its ProgID) and saves at once; false when absent.
  bool unregisterClass(const Guid& clsid);

 private:
  std::filesystem::path m_path;
  std::vector<ClassEntry> m_entries;
};

}  // namespace com
