#include "com/Registry.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "com/Failure.h"

namespace com {

namespace fs = std::filesystem;

namespace {

// The runtime's "Path/File access error", for files that cannot be read or written.
constexpr std::int32_t FileAccessError = 75;

bool sameProgId(std::string_view a, std::string_view b) {
  // ProgIDs compare without regard to ASCII case, as integration engineers are used to.
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return lower(x) == lower(y);
  });
}

std::string_view trimmed(std::string_view s) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

[[noreturn]] void malformed(const fs::path& path, std::size_t line, const std::string& what) {
  raise(failures::InvalidArgument,
        "registry " + path.string() + ": line " + std::to_string(line) + ": " + what);
}

[[noreturn]] void accessFailure(const fs::path& path, const std::string& what, int error) {
  raise(FileAccessError, "registry " + path.string() + ": " + what + ": " + std::strerror(error));
}

std::vector<ClassEntry> parse(const fs::path& path, std::string_view content) {
  if (content.starts_with("\xEF\xBB\xBF")) content.remove_prefix(3);

  std::vector<ClassEntry> entries;
  std::vector<std::size_t> sectionLines;
  struct Section {
    ClassEntry entry;
    std::size_t line = 0;
    std::vector<std::string> keys;
  };
  std::optional<Section> current;

  auto finish = [&] {
    if (!current) return;
    const Section& s = *current;
    const std::string name = "[" + s.entry.progId + "]";
    const auto has = [&](const char* key) { return std::ranges::find(s.keys, key) != s.keys.end(); };
    if (!has("clsid")) malformed(path, s.line, "section " + name + " has no clsid");
    if (!has("module")) malformed(path, s.line, "section " + name + " has no module");
    for (std::size_t i = 0; i < entries.size(); ++i) {
      if (sameProgId(entries[i].progId, s.entry.progId))
        malformed(path, s.line,
                  "ProgID " + s.entry.progId + " already named on line " + std::to_string(sectionLines[i]));
      if (entries[i].clsid == s.entry.clsid)
        malformed(path, s.line,
                  "CLSID " + s.entry.clsid.toString() + " already named on line " +
                      std::to_string(sectionLines[i]));
    }
    entries.push_back(s.entry);
    sectionLines.push_back(s.line);
    current.reset();
  };

  std::size_t lineNo = 0;
  std::size_t start = 0;
  while (start <= content.size()) {
    const std::size_t end = std::min(content.find('\n', start), content.size());
    const std::string_view line = trimmed(content.substr(start, end - start));
    ++lineNo;
    start = end + 1;
    if (line.empty() || line.front() == '#' || line.front() == ';') continue;

    if (line.front() == '[') {
      if (line.back() != ']') malformed(path, lineNo, "section header without closing ']'");
      const std::string_view name = trimmed(line.substr(1, line.size() - 2));
      if (name.empty()) malformed(path, lineNo, "empty ProgID in section header");
      finish();
      current = Section{};
      current->entry.progId = std::string(name);
      current->line = lineNo;
      continue;
    }

    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) malformed(path, lineNo, "expected [ProgID] or key=value");
    if (!current) malformed(path, lineNo, "key=value before the first [ProgID] section");
    const std::string key(trimmed(line.substr(0, eq)));
    const std::string_view value = trimmed(line.substr(eq + 1));
    if (std::ranges::find(current->keys, key) != current->keys.end())
      malformed(path, lineNo, "key \"" + key + "\" given twice");
    current->keys.push_back(key);

    ClassEntry& e = current->entry;
    if (key == "clsid" || key == "typelib") {
      const std::optional<Guid> guid = Guid::parse(value);
      if (!guid) malformed(path, lineNo, key + " is not a braced GUID: " + std::string(value));
      (key == "clsid" ? e.clsid : e.typeLibId.emplace()) = *guid;
    } else if (key == "module") {
      if (value.empty()) malformed(path, lineNo, "empty module path");
      e.modulePath = fs::path(std::string(value));
    } else if (key == "version") {
      e.typeLibVersion = std::string(value);
    } else {
      malformed(path, lineNo, "unknown key \"" + key + "\"");
    }
  }
  finish();
  return entries;
}

std::vector<ClassEntry> readFile(const fs::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return {};
    accessFailure(path, "cannot open", errno);
  }
  std::string content;
  char buffer[8192];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int error = errno;
      ::close(fd);
      accessFailure(path, "cannot read", error);
    }
    if (n == 0) break;
    content.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return parse(path, content);
}

std::string format(const std::vector<ClassEntry>& entries) {
  std::string out =
      "# Classes and the modules that serve them, one [ProgID] section each.\n"
      "# Written by module registration; keys: clsid, module, typelib, version.\n";
  for (const ClassEntry& e : entries) {
    out += "\n[" + e.progId + "]\n";
    out += "clsid=" + e.clsid.toString() + "\n";
    out += "module=" + e.modulePath.string() + "\n";
    if (e.typeLibId) out += "typelib=" + e.typeLibId->toString() + "\n";
    if (!e.typeLibVersion.empty()) out += "version=" + e.typeLibVersion + "\n";
  }
  return out;
}

// A value must come back from the file as it went in: no line breaks or other control characters
// (they would forge lines), no blanks at either end (the reader trims them).
void checkValue(const ClassEntry& entry, const char* what, std::string_view value, bool required) {
  const auto refuse = [&](const std::string& why) {
    raise(failures::InvalidArgument, "cannot register \"" + entry.progId + "\": " + what + " " + why);
  };
  if (required && value.empty()) refuse("is empty");
  if (std::ranges::any_of(value, [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }))
    refuse("contains a control character");
  if (trimmed(value) != value) refuse("begins or ends with a blank");
}

void validate(const ClassEntry& e) {
  checkValue(e, "ProgID", e.progId, true);
  if (e.progId.find_first_of("[]") != std::string::npos || e.progId.front() == '#' || e.progId.front() == ';')
    raise(failures::InvalidArgument,
          "cannot register \"" + e.progId + "\": ProgID contains [ ] or starts with # ;");
  checkValue(e, "module path", e.modulePath.string(), true);
  if (!e.modulePath.is_absolute())
    raise(failures::InvalidArgument,
          "cannot register \"" + e.progId + "\": module path " + e.modulePath.string() + " is not absolute");
  checkValue(e, "type library version", e.typeLibVersion, false);
}

fs::path directoryOf(const fs::path& path) {
  return path.has_parent_path() ? path.parent_path() : fs::path(".");
}

// Serialises writers of one registry folder across processes, so that two registrations at the same
// time both end up in the file.
class DirectoryLock {
 public:
  explicit DirectoryLock(const fs::path& directory) {
    m_fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_fd < 0) accessFailure(directory, "cannot open the folder", errno);
    while (::flock(m_fd, LOCK_EX) != 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      ::close(m_fd);
      accessFailure(directory, "cannot lock the folder", error);
    }
  }
  DirectoryLock(const DirectoryLock&) = delete;
  DirectoryLock& operator=(const DirectoryLock&) = delete;
  ~DirectoryLock() { ::close(m_fd); }

 private:
  int m_fd = -1;
};

// Writes a temporary file beside the target, flushes it to disk and renames it over the target, so
// the file is always either the old or the new registry.
void writeAtomically(const fs::path& path, const std::string& content) {
  const fs::path directory = directoryOf(path);
  std::string temp = (directory / ("." + path.filename().string() + ".tmp.XXXXXX")).string();
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) accessFailure(path, "cannot create a temporary file in " + directory.string(), errno);
  const auto fail = [&](const char* what) {
    const int error = errno;
    ::close(fd);
    ::unlink(temp.c_str());
    accessFailure(path, what, error);
  };
  if (::fchmod(fd, 0644) != 0) fail("cannot set the mode of the temporary file");
  std::size_t written = 0;
  while (written < content.size()) {
    const ssize_t n = ::write(fd, content.data() + written, content.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) fail("cannot write the temporary file");
    written += static_cast<std::size_t>(n);
  }
  if (::fsync(fd) != 0) fail("cannot flush the temporary file");
  if (::close(fd) != 0) {
    const int error = errno;
    ::unlink(temp.c_str());
    accessFailure(path, "cannot close the temporary file", error);
  }
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    const int error = errno;
    ::unlink(temp.c_str());
    accessFailure(path, "cannot replace the file", error);
  }
  // The rename itself is durable once the folder is flushed.
  const int dirFd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd >= 0) {
    ::fsync(dirFd);
    ::close(dirFd);
  }
}

}  // namespace

fs::path Registry::defaultPath() {
  // A relative path would take the registry, and so the modules it names, from whatever folder the
  // program happens to run in: MES_REGISTRY must be absolute, and relative folders are ignored.
  if (const char* p = std::getenv("MES_REGISTRY"); p && *p) {
    if (p[0] != '/')
      raise(failures::InvalidArgument,
            std::string("registry: MES_REGISTRY must be an absolute path, not \"") + p + "\"");
    return fs::path(p);
  }
  if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && x[0] == '/')
    return fs::path(x) / "mes" / "registry";
  const char* home = std::getenv("HOME");
  if (!home || home[0] != '/') {
    const passwd* pw = ::getpwuid(::getuid());
    home = pw ? pw->pw_dir : nullptr;
  }
  if (!home || home[0] != '/')
    raise(failures::InvalidArgument,
          "registry: no absolute home folder to keep it in; set MES_REGISTRY to its absolute path");
  return fs::path(home) / ".config" / "mes" / "registry";
}

Registry::Registry(fs::path path) : m_path(std::move(path)), m_entries(readFile(m_path)) {}

std::optional<ClassEntry> Registry::findProgId(const std::string& progId) const {
  for (const ClassEntry& e : m_entries)
    if (sameProgId(e.progId, progId)) return e;
  return std::nullopt;
}

std::optional<ClassEntry> Registry::findClsid(const Guid& clsid) const {
  for (const ClassEntry& e : m_entries)
    if (e.clsid == clsid) return e;
  return std::nullopt;
}

void Registry::registerClass(const ClassEntry& entry) {
  validate(entry);
  const fs::path directory = directoryOf(m_path);
  std::error_code ec;
  fs::create_directories(directory, ec);
  if (ec)
    raise(FileAccessError,
          "registry " + m_path.string() + ": cannot create " + directory.string() + ": " + ec.message());
  DirectoryLock lock(directory);
  // Start from the file as it is now, so that entries other processes wrote meanwhile are kept.
  std::vector<ClassEntry> entries = readFile(m_path);
  std::erase_if(entries, [&](const ClassEntry& e) {
    return e.clsid == entry.clsid || sameProgId(e.progId, entry.progId);
  });
  entries.push_back(entry);
  writeAtomically(m_path, format(entries));
  m_entries = std::move(entries);
}

bool Registry::unregisterClass(const Guid& clsid) {
  const fs::path directory = directoryOf(m_path);
  if (!fs::is_directory(directory)) {
    m_entries.clear();
    return false;
  }
  DirectoryLock lock(directory);
  std::vector<ClassEntry> entries = readFile(m_path);
  const bool found = std::erase_if(entries, [&](const ClassEntry& e) { return e.clsid == clsid; }) > 0;
  if (found) writeAtomically(m_path, format(entries));
  m_entries = std::move(entries);
  return found;
}

}  // namespace com
