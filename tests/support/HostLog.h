// The host's log file read back by a test. Every line the host, the rule and the MES library write
// there is "YYYY-MM-DD HH:MM:SS.mmm [L] TEXT" (one spdlog logger per file, meslib/LogFiles.h); a test
// compares what follows the time stamp. A log that does not exist yet reads as no lines.
#pragma once

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace test_support {

struct LogLine {
  std::int32_t level = 0;
  std::string text;
  friend bool operator==(const LogLine&, const LogLine&) = default;
};

// Readable in test failures: "[L] TEXT", as the line stands in the file.
inline void PrintTo(const LogLine& line, std::ostream* out) {
  *out << "[" << line.level << "] " << line.text;
}

// The log's lines without their time stamps: "[L] TEXT".
std::vector<std::string> logLines(const std::filesystem::path& log);
// The log's lines as level and text; a line without a level after its time stamp throws.
std::vector<LogLine> logEntries(const std::filesystem::path& log);

// The lines that contain needle, in order, and how many there are.
std::vector<std::string> grep(const std::vector<std::string>& lines, const std::string& needle);
std::size_t countLines(const std::vector<std::string>& lines, const std::string& needle);

}  // namespace test_support
