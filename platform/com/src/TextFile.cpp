#include "com/TextFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "FileDescriptor.h"
#include "com/Failure.h"
#include "com/Strings.h"

namespace com {

namespace {

[[noreturn]] void refuse(std::int32_t number, const std::filesystem::path& path, const std::string& cause) {
  raise(number, path.string() + ": " + cause);
}

// "16777216 bytes (16 MiB)"
std::string limitText() {
  return std::to_string(MaxTextFileBytes) + " bytes (" + std::to_string(MaxTextFileBytes >> 20) + " MiB)";
}

}  // namespace

std::string readFileContent(const std::filesystem::path& path) {
  // O_NONBLOCK: opening a named pipe must not wait for a writer; it is refused below.
  const FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (fd.get() < 0) {
    const int error = errno;
    if (error == ENOENT) refuse(failures::FileNotFound, path, "no such file");
    refuse(failures::FileAccessError, path, std::string("cannot be opened: ") + std::strerror(error));
  }
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0)
    refuse(failures::FileAccessError, path, std::string("cannot be examined: ") + std::strerror(errno));
  if (S_ISDIR(info.st_mode)) refuse(failures::FileAccessError, path, "is a folder, not a file");
  if (!S_ISREG(info.st_mode)) refuse(failures::FileAccessError, path, "is not a regular file");
  if (static_cast<std::uintmax_t>(info.st_size) > MaxTextFileBytes)
    refuse(failures::InvalidArgument, path,
           "is " + std::to_string(info.st_size) + " bytes; a text file may hold at most " + limitText());

  // The size examined is only what the file held then: the reading stops within a buffer past the
  // limit however much the file has grown since (or a file of the system's kind, which tells no
  // size, gives).
  std::string content;
  content.reserve(static_cast<std::size_t>(info.st_size));
  char buffer[16384];
  for (;;) {
    const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0)
      refuse(failures::FileAccessError, path, std::string("cannot be read: ") + std::strerror(errno));
    if (n == 0) break;
    content.append(buffer, static_cast<std::size_t>(n));
    if (content.size() > MaxTextFileBytes)
      refuse(failures::InvalidArgument, path,
             "grew past " + limitText() + " while it was read (" + std::to_string(info.st_size) +
                 " bytes when opened); a text file may hold at most that");
  }
  return content;
}

std::string readTextFile(const std::filesystem::path& path) {
  const std::string content = readFileContent(path);
  if (const std::size_t nul = content.find('\0'); nul != std::string::npos)
    refuse(failures::InvalidArgument, path,
           "is not a text file (a NUL byte at byte " + std::to_string(nul) + ")");
  if (const std::size_t bad = text::firstInvalidUtf8(content); bad != std::string::npos)
    refuse(failures::InvalidArgument, path, "is not UTF-8 text (at byte " + std::to_string(bad) + ")");
  return content;
}

}  // namespace com
