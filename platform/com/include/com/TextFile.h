// Reading a file that must hold UTF-8 text (an INI file, an operator script, a caption file, the
// registry), so that a folder, a binary file, a file that cannot be read or one far larger than
// any such file is named in a clear failure instead of being taken for an empty or a garbled text
// (or filling the memory).
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace com {

// The most a text file the programs read may hold. No real INI file, script, caption file or
// registry comes near it; a larger one is refused before it is read.
inline constexpr std::size_t MaxTextFileBytes = std::size_t{16} * 1024 * 1024;

// The whole content of a regular file of at most MaxTextFileBytes, byte for byte, without judging
// it. Raises a Failure whose description is "PATH: CAUSE": 53 when nothing is there, 75 when it is
// a folder or no regular file or cannot be read (with the system's reason), 5 when it is larger
// than the limit (with its size), also when it grows past the limit while it is read.
std::string readFileContent(const std::filesystem::path& path);

// readFileContent, and the content must be text: 5 when it holds a NUL byte or is not UTF-8 (with
// the byte's offset). A byte-order mark is kept.
std::string readTextFile(const std::filesystem::path& path);

}  // namespace com
