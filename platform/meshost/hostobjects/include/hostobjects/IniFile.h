// IniFile: the host's INI file, offered to rules as host::IniReader.
//
// The whole file is read when the object is made (com::IniText: SimpleIni's reading, section and
// key names without regard to case); reads come from memory. WriteValue saves the file at once,
// changing only the key's line (or adding one), so comments, unknown lines, byte-order marks and
// line endings stay as they were, through a temporary file beside the target renamed over it
// (a symbolic link is followed; mode, owner and group are kept), so a crash never leaves half a
// file. Values are UTF-8 and kept as written (a "; ..." after a value belongs to the value).
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "com/ComObject.h"
#include "host/IniReader.h"

namespace meshost {

class IniFile final : public com::ComObject<host::IniReader> {
 public:
  // Where a failed save is reported (the host's log once it exists); stderr until one is set.
  using FailureSink = std::function<void(const std::string& text)>;

  // Reads the file at path. A missing file raises failure 53, a folder or an unreadable file 75,
  // a binary file or one that is no INI file 5, each naming the path and the cause.
  explicit IniFile(std::filesystem::path path);
  ~IniFile() override;
  static com::Ref<IniFile> open(const std::filesystem::path& path);

  const std::filesystem::path& path() const noexcept { return m_path; }
  void setFailureSink(FailureSink sink) { m_failureSink = std::move(sink); }

  // [Host] RootPath and [Host] Environment.
  std::string RootPath() override;
  std::string Environment() override;
  std::string ReadValue(const std::string& section, const std::string& key) override;
  // The key's value, nothing when the file has no such key (ReadValue gives "" for both).
  std::optional<std::string> value(const std::string& section, const std::string& key) const;
  // False when the file could not be saved or the value would not read back as given (a line
  // break in it, blanks at either end); the value is then not kept in memory either, and the
  // reason goes to the failure sink.
  bool WriteValue(const std::string& section, const std::string& key, const std::string& value) override;

 private:
  struct Data;
  void reportFailure(const std::string& text) const;

  std::filesystem::path m_path;
  std::unique_ptr<Data> m_data;
  FailureSink m_failureSink;
};

}  // namespace meshost
