// Diagnostic lines of the library, appended to the log file the caller names.
//
// Each line is "YYYY-MM-DD HH:MM:SS.mmm [3] MesDatabase: text", written with one write() on a file
// opened with O_APPEND, so lines of several processes never interleave. Line breaks inside the text
// become spaces. With no file name, or when the file cannot be written, the line goes to stderr.
#pragma once

#include <string>
#include <string_view>

namespace meslib {

void appendDiagnostic(const std::string& logFileName, std::string_view text);

}  // namespace meslib
