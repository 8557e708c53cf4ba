#include "HostLog.h"

#include <fstream>
#include <stdexcept>

namespace test_support {

namespace {

// "YYYY-MM-DD HH:MM:SS.mmm " before the level.
constexpr std::size_t TimeStampWidth = 24;

}  // namespace

std::vector<std::string> logLines(const std::filesystem::path& log) {
  std::vector<std::string> lines;
  std::ifstream in(log, std::ios::binary);
  for (std::string line; std::getline(in, line);)
    lines.push_back(line.size() > TimeStampWidth ? line.substr(TimeStampWidth) : line);
  return lines;
}

std::vector<LogLine> logEntries(const std::filesystem::path& log) {
  std::vector<LogLine> entries;
  std::ifstream in(log, std::ios::binary);
  for (std::string line; std::getline(in, line);) {
    const std::size_t open = line.find(" [");
    const std::size_t close = open == std::string::npos ? open : line.find("] ", open);
    if (close == std::string::npos) throw std::runtime_error("log line without a level: " + line);
    entries.push_back({std::stoi(line.substr(open + 2, close - open - 2)), line.substr(close + 2)});
  }
  return entries;
}

std::vector<std::string> grep(const std::vector<std::string>& lines, const std::string& needle) {
  std::vector<std::string> found;
  for (const auto& line : lines)
    if (line.find(needle) != std::string::npos) found.push_back(line);
  return found;
}

std::size_t countLines(const std::vector<std::string>& lines, const std::string& needle) {
  return grep(lines, needle).size();
}

}  // namespace test_support
