#include "hostobjects/LogFile.h"

#include <spdlog/spdlog.h>

#include "com/Failure.h"
#include "meslib/LogFiles.h"

namespace meshost {

namespace {

constexpr std::int32_t PathFileAccessError = 75;

}  // namespace

LogFile::LogFile(std::filesystem::path path, std::size_t maxBytes, std::size_t maxFiles)
    : m_path(std::filesystem::absolute(path)) {
  try {
    // The file's one logger in the process, shared with the library's diagnostic lines.
    m_logger = meslib::sharedLogFile(m_path, {maxBytes, maxFiles});
  } catch (const std::exception& e) {
    com::raise(PathFileAccessError, "log file cannot be opened: " + m_path.string() + ": " + e.what());
  }
}

LogFile::~LogFile() {
  if (m_logger) m_logger->flush();
}

std::string LogFile::LogFileName() {
  return m_path.string();
}

void LogFile::WriteLog(std::int32_t level, const std::string& text) {
  m_logger->info("[{}] {}", level, oneLine(text));
}

std::string LogFile::oneLine(const std::string& text) {
  std::string line = text;
  for (char& c : line)
    if (c == '\r' || c == '\n') c = ' ';
  return line;
}

}  // namespace meshost
