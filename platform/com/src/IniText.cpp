#include "com/IniText.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>

#define SI_NO_CONVERSION
#include <SimpleIni.h>

#include "com/Failure.h"
#include "com/Strings.h"
#include "com/TextFile.h"

namespace com {

namespace {

constexpr std::string_view Bom = "\xEF\xBB\xBF";

bool isBlank(char c) {
  return c == ' ' || c == '\t';
}

std::string keyOf(std::string_view section, std::string_view key) {
  return com::text::lower(section) + '\n' + com::text::lower(key);
}

// A name or value that the reader would give back as it is.
void checkWritable(std::string_view what, std::string_view text, bool name) {
  const auto refuse = [&](const char* why) {
    raise(failures::InvalidArgument, "INI " + std::string(what) + " \"" + std::string(text) + "\" " + why);
  };
  // Without the cast, the bytes of UTF-8 characters from 0x80 up would be negative where char is
  // signed, and would count as control characters.
  if (std::ranges::any_of(text, [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }))
    refuse("contains a line break or another control character");
  if (text::trimmedView(text, text::SpacesAndTabs) != text) refuse("begins or ends with a blank");
  if (!name) return;
  if (text.empty()) refuse("is empty");
  // One rule serves sections and keys: the key "a=b" would read back as "a", and the section "x]y"
  // as "x".
  if (text.find_first_of("=]") != std::string_view::npos) refuse("contains \"=\" or \"]\"");
  if (text.front() == ';' || text.front() == '#' || text.front() == '[')
    refuse("starts with \";\", \"#\" or \"[\"");
}

}  // namespace

IniText::IniText(std::string text) : m_text(std::move(text)) {
  // A byte-order mark at the start of a line (the file's first, or one left by joining files) is
  // read as blanks of the same length, so that offsets stay those of the text.
  std::string forReading = m_text;
  // A mark that follows only blanks, or marks already turned into blanks, still counts as the
  // start of a line, so two marks in a row are both replaced.
  for (std::size_t at = 0; (at = forReading.find(Bom, at)) != std::string::npos; at += Bom.size()) {
    std::size_t lineStart = at;
    while (lineStart > 0 && isBlank(forReading[lineStart - 1])) --lineStart;
    if (lineStart == 0 || forReading[lineStart - 1] == '\n' || forReading[lineStart - 1] == '\r')
      forReading.replace(at, Bom.size(), "   ");
  }

  // The values, as SimpleIni reads them.
  CSimpleIniA ini(true, false, false);  // UTF-8, no duplicate keys, no multi-line values
  ini.SetSpaces(false);
  if (ini.LoadData(forReading) < 0) raise(failures::InvalidArgument, "INI text cannot be read");
  CSimpleIniA::TNamesDepend sections;
  ini.GetAllSections(sections);
  std::map<std::string, std::string> values;
  for (const auto& section : sections) {
    CSimpleIniA::TNamesDepend keys;
    ini.GetAllKeys(section.pItem, keys);
    for (const auto& key : keys)
      if (const char* value = ini.GetValue(section.pItem, key.pItem, nullptr))
        values[keyOf(section.pItem, key.pItem)] = value;
  }
  // The map yields its pairs in key order, which the binary search in value() depends on.
  m_values.assign(values.begin(), values.end());

  // The lines, classified as SimpleIni's reader classifies them, for changes.
  std::string section;
  std::size_t at = 0;
  std::size_t number = 0;
  while (at < forReading.size()) {
    Span span;
    span.begin = at;
    span.end = forReading.find_first_of("\r\n", at);
    if (span.end == std::string::npos) span.end = forReading.size();
    span.next = span.end;
    // CR LF is one break, so next moves by 2; a lone CR or LF moves it by 1. At the end of the
    // text next stays equal to end, which later tells that the line has no break.
    if (span.next < forReading.size()) span.next += forReading.compare(span.next, 2, "\r\n") == 0 ? 2 : 1;
    at = span.next;

    Line line;
    line.number = ++number;
    const std::string_view content = std::string_view(forReading).substr(span.begin, span.end - span.begin);
    // Cut from m_text and not from the reading copy, so a byte-order mark stays in the content.
    line.content = m_text.substr(span.begin, span.end - span.begin);
    const std::string_view body = text::trimmedView(content, text::SpacesAndTabs);
    if (body.empty()) {
      line.kind = Line::Kind::Blank;
    } else if (body.front() == ';' || body.front() == '#') {
      line.kind = Line::Kind::Comment;
    } else if (body.front() == '[') {
      const std::size_t close = body.find(']');
      if (close == std::string_view::npos) {
        // SimpleIni files the keys that follow under a name no one can ask for.
        line.kind = Line::Kind::Ignored;
        // checkWritable refuses control characters in names, so no change to a key can match the
        // lines filed under this one.
        section = "\n";
      } else {
        line.kind = Line::Kind::Section;
        section = std::string(text::trimmedView(body.substr(1, close - 1), text::SpacesAndTabs));
        line.section = section;
      }
    } else if (const std::size_t eq = body.find('='); eq == std::string_view::npos || eq == 0) {
      // Either there is no "=", or nothing stands before it: "=5" names no key.
      line.kind = Line::Kind::Ignored;
    } else {
      line.kind = Line::Kind::Key;
      line.section = section;
      line.key = std::string(text::trimmedView(body.substr(0, eq), text::SpacesAndTabs));
      // body is a view into forReading, so the pointer difference is its offset in the whole text.
      // For "  Key = 5" at offset 0, body starts at 2 and eq is 4, so equals is 6 and valueBegin
      // moves from 7 to 8.
      const std::size_t equals = static_cast<std::size_t>(body.data() - forReading.data()) + eq;
      span.valueBegin = equals + 1;
      while (span.valueBegin < span.end && isBlank(forReading[span.valueBegin])) ++span.valueBegin;
      line.value = std::string(
          text::trimmedView(std::string_view(forReading).substr(span.valueBegin, span.end - span.valueBegin),
                            text::SpacesAndTabs));
    }
    // Both vectors grow together: index i is the same line in m_lines and m_spans.
    m_lines.push_back(std::move(line));
    m_spans.push_back(span);
  }
}

IniText IniText::read(const std::filesystem::path& path) {
  return IniText(readTextFile(path));
}

std::optional<std::string> IniText::value(std::string_view section, std::string_view key) const {
  const std::string wanted = keyOf(section, key);
  const auto it = std::ranges::lower_bound(m_values, wanted, {}, &std::pair<std::string, std::string>::first);
  // lower_bound gives the first entry not less than wanted, which may be a different key, so
  // equality is still checked.
  if (it == m_values.end() || it->first != wanted) return std::nullopt;
  return it->second;
}

bool IniText::hasSection(std::string_view section) const {
  const std::string wanted = com::text::lower(section);
  return std::ranges::any_of(m_lines, [&](const Line& l) {
    return l.kind == Line::Kind::Section && com::text::lower(l.section) == wanted;
  });
}

// The first line that has a break decides for all added lines; a text without one gets LF.
std::string IniText::lineBreak() const {
  for (const Span& s : m_spans)
    if (s.next > s.end) return m_text.substr(s.end, s.next - s.end);
  return "\n";
}

std::string IniText::changedValue(std::string_view section, std::string_view key,
                                  std::string_view value) const {
  checkWritable("section", section, true);
  checkWritable("key", key, true);
  checkWritable("value", value, false);
  const std::string wantedSection = com::text::lower(section);
  const std::string wantedKey = com::text::lower(key);

  // The key's last line: the one whose value the reader keeps.
  std::optional<std::size_t> keyLine;
  std::optional<std::size_t> sectionEnd;  // the line after which a new key goes
  for (std::size_t i = 0; i < m_lines.size(); ++i) {
    const Line& l = m_lines[i];
    if (l.kind == Line::Kind::Section && com::text::lower(l.section) == wantedSection) sectionEnd = i;
    if (l.kind == Line::Kind::Key && com::text::lower(l.section) == wantedSection) {
      sectionEnd = i;
      if (com::text::lower(l.key) == wantedKey) keyLine = i;
    }
  }
  std::string out = m_text;
  if (keyLine) {
    const Span& s = m_spans[*keyLine];
    std::size_t valueEnd = s.end;
    while (valueEnd > s.valueBegin && isBlank(out[valueEnd - 1])) --valueEnd;
    out.replace(s.valueBegin, valueEnd - s.valueBegin, value);
    return out;
  }
  const std::string eol = lineBreak();
  const std::string entry = std::string(key) + "=" + std::string(value);
  if (sectionEnd) {
    const Span& s = m_spans[*sectionEnd];
    if (s.next == s.end)  // the file's last line, without a line break
      out.insert(s.end, eol + entry);
    else
      out.insert(s.next, entry + eol);
    return out;
  }
  // A new section goes before the comments and blank lines that end the file.
  std::size_t first = m_lines.size();
  while (first > 0 &&
         (m_lines[first - 1].kind == Line::Kind::Blank || m_lines[first - 1].kind == Line::Kind::Comment))
    --first;
  const bool trailerHasComment =
      std::any_of(m_lines.begin() + static_cast<std::ptrdiff_t>(first), m_lines.end(),
                  [](const Line& l) { return l.kind == Line::Kind::Comment; });
  const std::string block = "[" + std::string(section) + "]" + eol + entry + eol;
  if (trailerHasComment && first > 0) {
    out.insert(m_spans[first].begin, block);
    return out;
  }
  if (!out.empty() && out.back() != '\n' && out.back() != '\r') out += eol;
  return out + block;
}

std::string IniText::droppedSection(std::string_view section) const {
  // Comments and blank lines between a dropped section's last key and the next header are that
  // header's, and so are kept; so are those that end the file.
  const std::string wanted = com::text::lower(section);
  std::string out;
  std::string pending;
  bool dropping = false;
  for (std::size_t i = 0; i < m_lines.size(); ++i) {
    const Line& l = m_lines[i];
    const std::string_view bytes =
        std::string_view(m_text).substr(m_spans[i].begin, m_spans[i].next - m_spans[i].begin);
    if (l.kind == Line::Kind::Section) {
      out += pending;
      pending.clear();
      dropping = com::text::lower(l.section) == wanted;
    }
    if (!dropping) {
      out += bytes;
    } else if (l.kind == Line::Kind::Blank || l.kind == Line::Kind::Comment) {
      pending += bytes;
    } else {
      pending.clear();
    }
  }
  return out + pending;
}

// Does not look for an existing section of that name; a second header is then written, and for
// keys present in both the new values win on reading.
std::string IniText::addedSection(std::string_view section,
                                  const std::vector<std::pair<std::string, std::string>>& entries) const {
  checkWritable("section", section, true);
  const std::string eol = lineBreak();
  std::string block = "[" + std::string(section) + "]" + eol;
  for (const auto& [key, value] : entries) {
    checkWritable("key", key, true);
    checkWritable("value", value, false);
    block += key + "=" + value + eol;
  }
  std::string out = m_text;
  if (!out.empty() && out.back() != '\n' && out.back() != '\r') out += eol;
  // An empty line sets the new section apart; an empty text starts with the header itself.
  if (!out.empty()) out += eol;
  return out + block;
}

// Every change is read back: the text must hold exactly the values expected, so that a layout the
// line model does not foresee (SimpleIni has a few quirks) is refused instead of saved wrong.
std::string IniText::verified(std::string text, std::map<std::string, std::string> expected) const {
  const IniText changed(text);
  const std::map<std::string, std::string> got(changed.m_values.begin(), changed.m_values.end());
  // The whole maps are compared, so a value lost, added or altered anywhere is noticed, not only
  // in the section being changed. Comments, blank lines and headers without keys have no entry and
  // play no part.
  if (got != expected)
    raise(failures::InvalidArgument,
          "INI text: the change would read back otherwise than meant (an unusual layout); not made");
  return text;
}

std::map<std::string, std::string> IniText::values() const {
  return {m_values.begin(), m_values.end()};
}

// The expected values come from the old ones and the arguments, not from the edited text, so a
// wrong edit cannot confirm itself. The other two changes work the same way.
std::string IniText::withValue(std::string_view section, std::string_view key, std::string_view value) const {
  std::map<std::string, std::string> expected = values();
  std::string text = changedValue(section, key, value);
  expected[keyOf(section, key)] = std::string(value);
  return verified(std::move(text), std::move(expected));
}

std::string IniText::withoutSection(std::string_view section) const {
  std::map<std::string, std::string> expected = values();
  const std::string prefix = com::text::lower(section) + '\n';
  std::erase_if(expected, [&](const auto& entry) { return entry.first.starts_with(prefix); });
  return verified(droppedSection(section), std::move(expected));
}

std::string IniText::withSection(std::string_view section,
                                 const std::vector<std::pair<std::string, std::string>>& entries) const {
  std::map<std::string, std::string> expected = values();
  std::string text = addedSection(section, entries);
  // When entries repeats a key, the later value overwrites the earlier one, as it does on reading.
  for (const auto& [key, value] : entries) expected[keyOf(section, key)] = value;
  return verified(std::move(text), std::move(expected));
}

void writeFileAtomically(const std::filesystem::path& path, std::string_view content, unsigned newFileMode) {
  const auto fail = [&](const std::string& what, int error) {
    raise(failures::FileAccessError, path.string() + ": " + what + ": " + std::strerror(error));
  };
  // A symbolic link stays a link: the file it leads to is replaced.
  std::filesystem::path target = path;
  struct stat info {};
  const bool exists = ::stat(path.c_str(), &info) == 0;
  if (exists) {
    char resolved[PATH_MAX];
    if (!::realpath(path.c_str(), resolved)) fail("cannot resolve the path", errno);
    target = resolved;
  }
  const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
  std::string temp = (folder / ("." + target.filename().string() + ".tmp.XXXXXX")).string();
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) fail("cannot create a temporary file in " + folder.string(), errno);
  const auto abandon = [&](const char* what) {
    const int error = errno;
    ::close(fd);
    ::unlink(temp.c_str());
    fail(what, error);
  };
  if (exists) {
    // The owner can be kept by root only; a writer of the file's group keeps at least the group.
    if (::fchown(fd, info.st_uid, info.st_gid) != 0 &&
        ::fchown(fd, static_cast<uid_t>(-1), info.st_gid) != 0 && errno != EPERM)
      abandon("cannot give the temporary file the file's group");
  }
  if (::fchmod(fd, exists ? (info.st_mode & 07777) : static_cast<mode_t>(newFileMode & 07777)) != 0)
    abandon("cannot set the temporary file's mode");
  std::size_t written = 0;
  while (written < content.size()) {
    const ssize_t n = ::write(fd, content.data() + written, content.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) abandon("cannot write the temporary file");
    written += static_cast<std::size_t>(n);
  }
  if (::fsync(fd) != 0) abandon("cannot flush the temporary file");
  if (::close(fd) != 0) {
    const int error = errno;
    ::unlink(temp.c_str());
    fail("cannot close the temporary file", error);
  }
  if (::rename(temp.c_str(), target.c_str()) != 0) {
    const int error = errno;
    ::unlink(temp.c_str());
    fail("cannot replace the file", error);
  }
  // The rename itself lasts once the folder is flushed.
  if (const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
}

}  // namespace com
