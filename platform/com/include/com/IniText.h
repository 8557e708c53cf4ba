// IniText: the text of an INI file, read with SimpleIni, and changed one line at a time.
//
// Reading follows SimpleIni exactly (UTF-8, section and key names without regard to ASCII case,
// the last of duplicate keys wins, values trimmed, a "; ..." after a value belongs to the value,
// lines that are no section, key or comment ignored); a byte-order mark at the start of any line
// is read as a blank. A change gives a new text in which only the line of the changed key (or the
// lines added for a new key or section) differ: comments, unknown lines, byte-order marks and line
// endings stay byte for byte.
//
//   com::IniText ini = com::IniText::read(path);           // failures name the path
//   ini.value("Language", "Language")                        // std::optional<std::string>
//   com::writeFileAtomically(path, ini.withValue("Language", "Language", "1"));
#pragma once

#include <cstddef>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace com {

class IniText {
 public:
  // One line of the text as the reader sees it (lines end at LF, CR LF or a lone CR).
  struct Line {
    enum class Kind { Blank, Comment, Section, Key, Ignored };
    Kind kind = Kind::Blank;
    std::size_t number = 0;  // from 1
    std::string section;     // Section: its name; Key: the section it lies in ("" before any)
    std::string key;         // Key: the name
    std::string value;       // Key: the value as written on this line
    std::string content;     // the line as written, without its line break
  };

  IniText() = default;
  explicit IniText(std::string text);
  // readTextFile(path), then the text; failures as readTextFile's.
  static IniText read(const std::filesystem::path& path);

  const std::string& text() const noexcept { return m_text; }
  const std::vector<Line>& lines() const noexcept { return m_lines; }

  // The value SimpleIni reads for the key, nothing when there is no such key.
  std::optional<std::string> value(std::string_view section, std::string_view key) const;
  bool hasSection(std::string_view section) const;

  // The text with the key set to value: its last line rewritten after the "=", else a line added
  // after the last key of the section, else the section added before the comments that end the
  // file. A section, key or value that would not read back as given (line breaks or other control
  // characters, blanks at either end, "=" or "]" in a name, a name starting with ";", "#" or "[")
  // raises failure 5, and so does any change whose text would not read back with exactly the
  // values meant (every change is read back before it is given out).
  std::string withValue(std::string_view section, std::string_view key, std::string_view value) const;
  // The text without the section's header and the lines up to the next header (every section of
  // that name); the text as it is when there is none.
  std::string withoutSection(std::string_view section) const;
  // The text with a new section of these keys and values added at its end, checked as withValue.
  std::string withSection(std::string_view section,
                          const std::vector<std::pair<std::string, std::string>>& entries) const;

 private:
  struct Span {
    std::size_t begin = 0;       // first byte of the line
    std::size_t end = 0;         // byte after the line's content (its line break excluded)
    std::size_t next = 0;        // first byte of the next line
    std::size_t valueBegin = 0;  // Key: where the value starts
  };
  std::string lineBreak() const;
  std::string changedValue(std::string_view section, std::string_view key, std::string_view value) const;
  std::string droppedSection(std::string_view section) const;
  std::string addedSection(std::string_view section,
                           const std::vector<std::pair<std::string, std::string>>& entries) const;
  std::map<std::string, std::string> values() const;
  std::string verified(std::string text, std::map<std::string, std::string> expected) const;

  std::string m_text;
  std::vector<Line> m_lines;
  std::vector<Span> m_spans;
  std::vector<std::pair<std::string, std::string>> m_values;  // (section/key folded, value), last wins
};

// Writes content to a temporary file beside path's target (a symbolic link is followed), with the
// target's mode, owner and group where it exists (else with newFileMode, whatever the umask),
// flushes it and renames it over the target: a crash at any moment leaves the old file or the new
// one. Raises failure 75 naming the path and the cause.
void writeFileAtomically(const std::filesystem::path& path, std::string_view content,
                         unsigned newFileMode = 0644);

}  // namespace com
