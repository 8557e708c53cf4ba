/*
 * Hands out one spdlog logger per log file, shared by its writers. Each line goes through a sink
 * that writes to a rotating file and flushes at once, and falls back to stderr with the cause when
 * the file throws. A registry of weak pointers finds the open logger again without keeping it
 * alive, so the file closes with its last writer.
 */
#include "meslib/LogFiles.h"

#include <spdlog/sinks/base_sink.h>
#include <spdlog/sinks/rotating_file_sink.h>
#include <spdlog/spdlog.h>

#include <atomic>
#include <iostream>
#include <map>
#include <mutex>

namespace meslib {

namespace {

// The rotating file, and stderr for a line the file does not take.
class FileOrStderrSink final : public spdlog::sinks::base_sink<std::mutex> {
 public:
  // m_file is built from m_path, so m_path must stay declared before it. The single-threaded file
  // sink is enough because base_sink holds its mutex around the calls below.
  FileOrStderrSink(const std::filesystem::path& path, LogRotation rotation)
      : m_path(path.string()),
        m_file(std::make_unique<spdlog::sinks::rotating_file_sink_st>(m_path, rotation.maxBytes,
                                                                      rotation.maxFiles)) {}

 protected:
  void sink_it_(const spdlog::details::log_msg& message) override {
    std::string cause;
    try {
      m_file->log(message);
      m_file->flush();
      return;
    } catch (const std::exception& error) {
      cause = error.what();
    }
    spdlog::memory_buf_t line;
    formatter_->format(message, line);
    std::cerr << "log " << m_path << ": " << cause << "; the line it did not take:\n";
    std::cerr.write(line.data(), static_cast<std::streamsize>(line.size()));
    std::cerr.flush();
  }

  void flush_() override {}  // each line is flushed as it is written

  // Both formatters must change together: the file sink formats its own lines, and the inherited
  // one serves the stderr fallback.
  void set_pattern_(const std::string& pattern) override {
    base_sink::set_pattern_(pattern);
    m_file->set_pattern(pattern);
  }

  void set_formatter_(std::unique_ptr<spdlog::formatter> formatter) override {
    m_file->set_formatter(formatter->clone());
    base_sink::set_formatter_(std::move(formatter));
  }

 private:
  std::string m_path;
  std::unique_ptr<spdlog::sinks::rotating_file_sink_st> m_file;
};

std::string uniqueLoggerName() {
  static std::atomic<unsigned> counter{0};
  return "log-file-" + std::to_string(++counter);
}

}  // namespace

std::shared_ptr<spdlog::logger> sharedLogFile(const std::filesystem::path& path, LogRotation rotation) {
  static std::mutex mutex;
  static std::map<std::filesystem::path, std::weak_ptr<spdlog::logger>> open;

  // Makes different spellings of one path share a key: "logs/../a.log" and "a.log" meet in one
  // logger. Symbolic links are not resolved.
  const std::filesystem::path file = std::filesystem::absolute(path).lexically_normal();
  const std::lock_guard lock(mutex);
  std::erase_if(open, [](const auto& entry) { return entry.second.expired(); });
  // The rotation passed by a later caller is ignored while the logger lives. If creation below
  // throws, the empty entry left here counts as expired and the next call removes it.
  if (auto logger = open[file].lock()) return logger;

  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path());
  auto sink = std::make_shared<FileOrStderrSink>(file, rotation);
  // Not in spdlog's global registry: the loggers live as long as their writers.
  auto logger = std::make_shared<spdlog::logger>(uniqueLoggerName(), std::move(sink));
  logger->set_pattern("%Y-%m-%d %H:%M:%S.%e %v");
  logger->set_level(spdlog::level::trace);
  logger->flush_on(spdlog::level::trace);
  open[file] = logger;
  return logger;
}

}  // namespace meslib
