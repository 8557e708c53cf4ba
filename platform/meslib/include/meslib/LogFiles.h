// The log files of the process: one spdlog logger per file, shared by everything that writes to
// that file (the host's log and the library's own diagnostic lines), so that lines keep their
// order and the size rotation counts every line.
//
// Each line is "YYYY-MM-DD HH:MM:SS.mmm TEXT" (local time), written and flushed at once on a file
// opened for appending. The file rotates by size: when a line would take it past maxBytes,
// NAME.EXT becomes NAME.1.EXT (NAME.1.EXT becomes NAME.2.EXT, ...), keeping maxFiles old files.
// A line that cannot be written to the file goes to stderr after a line naming the file and the
// cause, so no line is lost.
//
// The registry keeps no file open by itself: a file is closed when the last logger reference goes.
#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>

namespace spdlog {
class logger;
}

namespace meslib {

struct LogRotation {
  std::size_t maxBytes = 10 * 1024 * 1024;
  std::size_t maxFiles = 5;
};

// The logger of the file at path, opened (with its folder) by the first caller with its rotation;
// later callers share it, whatever rotation they ask for. A file that cannot be opened throws the
// std::exception of the cause.
std::shared_ptr<spdlog::logger> sharedLogFile(const std::filesystem::path& path, LogRotation rotation = {});

}  // namespace meslib
