// Checks a plug-in module file before it is handed to the dynamic loader. The loader maps the
// file's segments into memory; a segment that lies past the end of a truncated file is mapped all
// the same and reading it kills the process with SIGBUS, so a file that is cut, is not a shared
// object of this machine, or is no regular file is refused beforehand, with the cause.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace com {

// Nothing when the file is a complete ELF shared object for this process's machine, else why not
// ("not an ELF file", "segment 2 ends past the end of the file (at byte N of M)", ...).
std::optional<std::string> moduleFileProblem(const std::filesystem::path& path);

}  // namespace com
