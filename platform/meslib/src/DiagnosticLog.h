// Diagnostic lines of the library, appended to the log file the caller names.
//
// Each line is "YYYY-MM-DD HH:MM:SS.mmm [3] MesDatabase: text", written through the file's shared
// logger (meslib/LogFiles.h), so it keeps its place among the host's own lines. Line breaks inside
// the text become spaces. With no file name, or when the file cannot be opened, the line goes to
// stderr.
#pragma once

#include <string>
#include <string_view>

namespace meslib {

void appendDiagnostic(const std::string& logFileName, std::string_view text);

}  // namespace meslib
