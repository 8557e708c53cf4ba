#include "DiagnosticLog.h"

#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

#include "meslib/LogFiles.h"

namespace meslib {

namespace {

// The same line on stderr, for a caller that names no file or one that cannot be opened.
std::shared_ptr<spdlog::logger> stderrLog() {
  static const std::shared_ptr<spdlog::logger> logger = [] {
    auto created = std::make_shared<spdlog::logger>("diagnostics-stderr",
                                                    std::make_shared<spdlog::sinks::stderr_sink_mt>());
    created->set_pattern("%Y-%m-%d %H:%M:%S.%e %v");
    created->set_level(spdlog::level::trace);
    created->flush_on(spdlog::level::trace);
    return created;
  }();
  return logger;
}

}  // namespace

void appendDiagnostic(const std::string& logFileName, std::string_view text) {
  std::string line = "[3] MesDatabase: ";
  for (char c : text) line += (c == '\n' || c == '\r') ? ' ' : c;

  std::shared_ptr<spdlog::logger> logger;
  if (!logFileName.empty()) {
    try {
      logger = sharedLogFile(logFileName);
    } catch (const std::exception&) {
      // Reported with the line itself, on stderr.
    }
  }
  (logger ? logger : stderrLog())->info("{}", line);
}

}  // namespace meslib
