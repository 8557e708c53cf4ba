// Reading a file that must hold UTF-8 text (an INI file, an operator script, a caption file), so
// that a folder, a binary file or a file that cannot be read is named in a clear failure instead
// of being taken for an empty or a garbled text.
#pragma once

#include <filesystem>
#include <string>

namespace com {

// The whole content, byte for byte (a byte-order mark included). Raises a Failure whose
// description is "PATH: CAUSE": 53 when nothing is there, 75 when it is a folder or no regular
// file or cannot be read (with the system's reason), 5 when it holds a NUL byte or is not UTF-8
// (with the byte's offset).
std::string readTextFile(const std::filesystem::path& path);

}  // namespace com
