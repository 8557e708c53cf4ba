#include "meshost/LogFile.h"

#include <spdlog/sinks/rotating_file_sink.h>
#include <spdlog/spdlog.h>

#include <atomic>
#include <iostream>

#include "com/Failure.h"

namespace meshost {

namespace {

constexpr std::int32_t PathFileAccessError = 75;

std::string uniqueLoggerName() {
  static std::atomic<unsigned> counter{0};
  return "mes-host-log-" + std::to_string(++counter);
}

}  // namespace

LogFile::LogFile(std::filesystem::path path, std::size_t maxBytes, std::size_t maxFiles)
    : m_path(std::filesystem::absolute(path)) {
  try {
    if (m_path.has_parent_path()) std::filesystem::create_directories(m_path.parent_path());
    auto sink = std::make_shared<spdlog::sinks::rotating_file_sink_mt>(m_path.string(), maxBytes, maxFiles);
    // Not registered with spdlog's global registry: every LogFile owns its logger.
    m_logger = std::make_shared<spdlog::logger>(uniqueLoggerName(), std::move(sink));
    m_logger->set_pattern("%Y-%m-%d %H:%M:%S.%e %v");
    m_logger->set_level(spdlog::level::trace);
    m_logger->flush_on(spdlog::level::trace);
    m_logger->set_error_handler([path = m_path.string()](const std::string& message) {
      std::cerr << "host: log " << path << ": " << message << std::endl;
    });
  } catch (const std::exception& e) {
    com::raise(PathFileAccessError, "log file cannot be opened: " + m_path.string() + ": " + e.what());
  }
}

LogFile::~LogFile() {
  // Flushes without closing, since others may still hold the shared logger.
  if (m_logger) m_logger->flush();
}

std::string LogFile::LogFileName() {
  return m_path.string();
}

void LogFile::WriteLog(std::int32_t level, const std::string& text) {
  // The level is only printed, and spdlog sees each line as info: level 3 with a two-line text
  // "a", "b" gives "[3] a b".
  m_logger->info("[{}] {}", level, oneLine(text));
}

std::string LogFile::oneLine(const std::string& text) {
  std::string line = text;
  for (char& c : line)
    if (c == '\r' || c == '\n') c = ' ';
  return line;
}

}  // namespace meshost
