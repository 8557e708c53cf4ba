// LogFile: the host's log, offered to rules as host::LogWriter.
//
// One line per WriteLog, flushed at once:  YYYY-MM-DD HH:MM:SS.mmm [L] TEXT
// with L the level as given and TEXT exactly as given (leading spaces kept); a CR or LF inside TEXT
// is written as a space, so one call is always one line. The file is rotated by size: when it
// would pass maxBytes, host.log becomes host.1.log (host.1.log becomes host.2.log, ...), keeping
// maxFiles old files. The file's writer is the one the process shares among all writers of that
// file (meslib/LogFiles.h: the site database's diagnostic lines go there too), so the lines keep
// their order, the rotation counts them all, and the first writer's maxBytes and maxFiles hold.
// A line the file does not take (a full disk) goes to stderr.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "com/ComObject.h"
#include "host/LogWriter.h"

namespace spdlog {
class logger;
}

namespace meshost {

class LogFile final : public com::ComObject<host::LogWriter> {
 public:
  static constexpr std::size_t DefaultMaxBytes = 10 * 1024 * 1024;
  static constexpr std::size_t DefaultMaxFiles = 5;

  // Opens (appends to) the file, creating its folder when needed. A file that cannot be opened
  // raises failure 75 naming the path and the cause.
  explicit LogFile(std::filesystem::path path, std::size_t maxBytes = DefaultMaxBytes,
                   std::size_t maxFiles = DefaultMaxFiles);
  ~LogFile() override;

  const std::filesystem::path& path() const noexcept { return m_path; }

  std::string LogFileName() override;
  void WriteLog(std::int32_t level, const std::string& text) override;

  // The text as it is written into a line: CR and LF as spaces.
  static std::string oneLine(const std::string& text);

 private:
  std::filesystem::path m_path;
  std::shared_ptr<spdlog::logger> m_logger;
};

}  // namespace meshost
