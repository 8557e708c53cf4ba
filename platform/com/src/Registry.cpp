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

#include "TrustedPath.h"
#include "com/Failure.h"
#include "com/IniText.h"
#include "com/Strings.h"

namespace com {

namespace fs = std::filesystem;

namespace {

bool sameProgId(std::string_view a, std::string_view b) {
  // ProgIDs compare without regard to ASCII case, as integration engineers are used to.
  return com::text::equalsIgnoringCase(a, b);
}

// The result is a view into the caller's characters and must not outlive them. Blanks inside the
// text stay.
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

// Takes the error number as an argument, so a caller can save errno before a further call changes
// it.
[[noreturn]] void accessFailure(const fs::path& path, const std::string& what, int error) {
  raise(failures::FileAccessError, "registry " + path.string() + ": " + what + ": " + std::strerror(error));
}

// The entries of the file, read as com::IniText reads INI files, and checked strictly: the file
// names the modules whose code the host runs, so anything the reader would skip is an error.
std::vector<ClassEntry> parse(const fs::path& path, const IniText& ini) {
  using Kind = IniText::Line::Kind;
  std::vector<ClassEntry> entries;
  // Runs parallel to entries: entries[i] was opened on line sectionLines[i]. Both are appended
  // together in finish.
  std::vector<std::size_t> sectionLines;
  struct Section {
    ClassEntry entry;
    std::size_t line = 0;
    // The keys seen so far, which reveal a repeated key and also a missing one; an entry's default
    // values could not show that clsid was never given.
    std::vector<std::string> keys;
  };
  std::optional<Section> current;

  // Completes the open section, if there is one: required keys first, then uniqueness, then
  // storage. Errors carry the line of the section header, since the fault belongs to no single
  // key.
  auto finish = [&] {
    if (!current) return;
    const Section& s = *current;
    const std::string name = "[" + s.entry.progId + "]";
    const auto has = [&](const char* key) { return std::ranges::find(s.keys, key) != s.keys.end(); };
    if (!has("clsid")) malformed(path, s.line, "section " + name + " has no clsid");
    if (!has("module")) malformed(path, s.line, "section " + name + " has no module");
    // ProgID and CLSID must each be unique, so that a lookup by either has one answer.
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

  for (const IniText::Line& line : ini.lines()) {
    const std::size_t lineNo = line.number;
    switch (line.kind) {
      case Kind::Blank:
      case Kind::Comment:
        continue;
      case Kind::Ignored:
        // "[Acme.Pump" is reported as an unclosed header, "module /x" as a line of neither form.
        malformed(path, lineNo,
                  trimmed(line.content).starts_with('[') ? "section header without closing ']'"
                                                         : "expected [ProgID] or key=value");
      case Kind::Section:
        if (line.section.empty()) malformed(path, lineNo, "empty ProgID in section header");
        // The previous section is complete only now that the next one begins, so it is checked
        // before current is overwritten.
        finish();
        current = Section{};
        current->entry.progId = line.section;
        current->line = lineNo;
        continue;
      case Kind::Key:
        // Leaves the switch only; the key is handled below. The other cases either go on to the
        // next line or raise.
        break;
    }
    if (!current) malformed(path, lineNo, "key=value before the first [ProgID] section");
    const std::string& key = line.key;
    if (std::ranges::find(current->keys, key) != current->keys.end())
      malformed(path, lineNo, "key \"" + key + "\" given twice");
    current->keys.push_back(key);
    // Uses what IniText's own lookup answers for this key, and the line's value only if it finds
    // nothing.
    const std::string value = ini.value(line.section, key).value_or(line.value);

    ClassEntry& e = current->entry;
    if (key == "clsid" || key == "typelib") {
      // Both keys share one parse. typeLibId gets a value only when the key is present, so an
      // entry without a type library stays distinguishable.
      const std::optional<Guid> guid = Guid::parse(value);
      if (!guid) malformed(path, lineNo, key + " is not a braced GUID: " + value);
      (key == "clsid" ? e.clsid : e.typeLibId.emplace()) = *guid;
    } else if (key == "module") {
      if (value.empty()) malformed(path, lineNo, "empty module path");
      // A relative path is accepted here; loadModule refuses it when the class is created.
      e.modulePath = fs::path(value);
    } else if (key == "version") {
      e.typeLibVersion = value;
    } else {
      malformed(path, lineNo, "unknown key \"" + key + "\"");
    }
  }
  // No header follows the last section, so it is completed here.
  finish();
  return entries;
}

// Refuses a registry that someone other than root or this user could have written (failure 429,
// as the loader refuses a module): its entries say whose code the host runs.
PathTrust trusted(const fs::path& path) {
  PathTrust trust = checkTrustedPath(path);
  if (trust.problem) raise(failures::CannotCreateObject, "registry " + path.string() + ": " + *trust.problem);
  return trust;
}

// The file's text; a missing file is an empty text.
IniText readText(const fs::path& path) {
  // Judged before it is read; a file missing then is empty even if it appears before the read.
  if (trusted(path).missing) return IniText();
  try {
    return IniText::read(path);
  } catch (const Failure& failure) {
    if (failure.number() == failures::FileNotFound) return IniText();
    raise(failure.number(), "registry " + failure.description());
  }
}

constexpr const char* Header =
    "# Classes and the modules that serve them, one [ProgID] section each.\n"
    "# Written by module registration; keys: clsid, module, typelib, version.\n";

// The text with the class's section added at the end; every other line stays as it was.
std::string withEntry(const IniText& ini, const ClassEntry& e) {
  std::vector<std::pair<std::string, std::string>> keys{{"clsid", e.clsid.toString()},
                                                        {"module", e.modulePath.string()}};
  // Optional keys are written only when set, so that parsing the text gives back an equal entry.
  if (e.typeLibId) keys.emplace_back("typelib", e.typeLibId->toString());
  if (!e.typeLibVersion.empty()) keys.emplace_back("version", e.typeLibVersion);
  // The explanatory header goes only into an empty text; an existing file keeps its own comments.
  return (ini.text().empty() ? IniText(Header) : ini).withSection(e.progId, keys);
}

// A value must come back from the file as it went in: no line breaks or other control characters
// (they would forge lines), no blanks at either end (the reader trims them).
void checkValue(const ClassEntry& entry, const char* what, std::string_view value, bool required) {
  const auto refuse = [&](const std::string& why) {
    raise(failures::InvalidArgument, "cannot register \"" + entry.progId + "\": " + what + " " + why);
  };
  if (required && value.empty()) refuse("is empty");
  // Without the cast, a UTF-8 byte such as 0xC3 would be -61 where char is signed, and would
  // wrongly count as a control character.
  if (std::ranges::any_of(value, [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }))
    refuse("contains a control character");
  if (trimmed(value) != value) refuse("begins or ends with a blank");
}

void validate(const ClassEntry& e) {
  // Has to come first: it refuses an empty ProgID, on which the calls to front() below would be
  // undefined.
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

// A bare file name has an empty parent, which cannot be opened as a folder; "." stands in for it.
fs::path directoryOf(const fs::path& path) {
  return path.has_parent_path() ? path.parent_path() : fs::path(".");
}

// Makes the registry's folder and the missing folders above it, each 0700 whatever the umask.
void createFolders(const fs::path& registry, const fs::path& directory) {
  const auto fail = [&](int error) {
    raise(failures::FileAccessError, "registry " + registry.string() + ": cannot create " +
                                         directory.string() + ": " + std::strerror(error));
  };
  std::vector<fs::path> missing;
  std::error_code ec;
  for (fs::path folder = directory; !fs::exists(folder, ec); folder = folder.parent_path()) {
    missing.push_back(folder);
    if (folder == folder.parent_path()) break;
  }
  if (missing.empty() && !fs::is_directory(directory, ec)) fail(ENOTDIR);
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    const fs::path& folder = *it;
    if (::mkdir(folder.c_str(), 0700) != 0) {
      const int error = errno;
      if (error == EEXIST && fs::is_directory(folder, ec)) continue;  // another registration made it
      fail(error);
    }
    if (::chmod(folder.c_str(), 0700) != 0) fail(errno);
  }
}

// Serialises writers of one registry folder across processes, so that two registrations at the same
// time both end up in the file.
class DirectoryLock {
 public:
  explicit DirectoryLock(const fs::path& directory) {
    // The folder is locked because the registry file may not exist yet. The lock is advisory: it
    // holds back only those who take it too, and they wait until it is free.
    m_fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_fd < 0) accessFailure(directory, "cannot open the folder", errno);
    while (::flock(m_fd, LOCK_EX) != 0) {
      if (errno == EINTR) continue;
      // Saved because close may change errno. The descriptor is closed by hand, as the destructor
      // does not run when a constructor throws.
      const int error = errno;
      ::close(m_fd);
      accessFailure(directory, "cannot lock the folder", error);
    }
  }
  DirectoryLock(const DirectoryLock&) = delete;
  DirectoryLock& operator=(const DirectoryLock&) = delete;
  // Closing the descriptor also gives up the lock.
  ~DirectoryLock() { ::close(m_fd); }

 private:
  int m_fd = -1;
};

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
  // With XDG_CONFIG_HOME set to /cfg the result is /cfg/mes/registry.
  if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && x[0] == '/')
    return fs::path(x) / "mes" / "registry";
  const char* home = std::getenv("HOME");
  if (!home || home[0] != '/') {
    // The record lies in storage that a later call may overwrite; the folder name is copied into a
    // path before returning.
    const passwd* pw = ::getpwuid(::getuid());
    home = pw ? pw->pw_dir : nullptr;
  }
  if (!home || home[0] != '/')
    raise(failures::InvalidArgument,
          "registry: no absolute home folder to keep it in; set MES_REGISTRY to its absolute path");
  return fs::path(home) / ".config" / "mes" / "registry";
}

// Members are initialised in the order of their declaration, so m_path must be declared before
// m_entries, whose initialiser reads it.
Registry::Registry(fs::path path) : m_path(std::move(path)), m_entries(parse(m_path, readText(m_path))) {}

// Answers from the entries as last read or changed through this object; what other processes wrote
// since is not seen. The result is a copy.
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
  trusted(m_path);  // before anything is made under a folder that is not
  createFolders(m_path, directory);
  DirectoryLock lock(directory);
  // Start from the file as it is now, so that entries other processes wrote meanwhile are kept.
  IniText ini = readText(m_path);
  std::vector<ClassEntry> entries = parse(m_path, ini);
  for (const ClassEntry& e : entries)
    if (e.clsid == entry.clsid || sameProgId(e.progId, entry.progId))
      ini = IniText(ini.withoutSection(e.progId));
  IniText saved(withEntry(ini, entry));
  entries = parse(m_path, saved);
  writeFileAtomically(m_path, saved.text(), 0600);
  m_entries = std::move(entries);
}

bool Registry::unregisterClass(const Guid& clsid) {
  const fs::path directory = directoryOf(m_path);
  // Without the folder there can be no entry to remove, and it is not created just to be locked.
  if (!fs::is_directory(directory)) {
    m_entries.clear();
    return false;
  }
  DirectoryLock lock(directory);
  IniText ini = readText(m_path);
  std::vector<ClassEntry> entries = parse(m_path, ini);
  const auto it = std::ranges::find_if(entries, [&](const ClassEntry& e) { return e.clsid == clsid; });
  if (it == entries.end()) {
    // Even when nothing is removed, this object takes over the file's current entries.
    m_entries = std::move(entries);
    return false;
  }
  // Must come before the next assignment to entries, which invalidates the iterator.
  const IniText saved(ini.withoutSection(it->progId));
  entries = parse(m_path, saved);
  writeFileAtomically(m_path, saved.text());
  m_entries = std::move(entries);
  return true;
}

}  // namespace com
