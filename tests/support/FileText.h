// Whole files as a test writes and reads them: bytes in, bytes out, nothing converted. A file that
// cannot be read or written throws std::runtime_error naming it.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace test_support {

std::string readFile(const std::filesystem::path& file);
void writeFile(const std::filesystem::path& file, const std::string& text);
// The lines of text, without their line ends ("\n"; a last line without one counts too).
std::vector<std::string> splitLines(const std::string& text);
inline bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

}  // namespace test_support
