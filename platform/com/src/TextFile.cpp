/*
 * Reads a regular file whole and returns its bytes only when they are UTF-8 text without a NUL.
 * Opening, examining and reading share one descriptor, and the content is checked after that is
 * closed. Each refusal leaves as a failure whose text begins with the path.
 */
#include "com/TextFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "com/Failure.h"
#include "com/Strings.h"

namespace com {

namespace {

[[noreturn]] void refuse(std::int32_t number, const std::filesystem::path& path, const std::string& cause) {
  raise(number, path.string() + ": " + cause);
}

}  // namespace

std::string readTextFile(const std::filesystem::path& path) {
  // O_NONBLOCK: opening a named pipe must not wait for a writer; it is refused below.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    const int error = errno;
    if (error == ENOENT) refuse(failures::FileNotFound, path, "no such file");
    refuse(failures::FileAccessError, path, std::string("cannot be opened: ") + std::strerror(error));
  }
  std::string content;
  struct stat info {};
  int error = 0;
  const char* cause = nullptr;
  // Examines the open descriptor, not the path, so the type checked is that of the very file read
  // below.
  if (::fstat(fd, &info) != 0) {
    error = errno;
    cause = "cannot be examined: ";
  } else if (S_ISDIR(info.st_mode)) {
    cause = "is a folder, not a file";
  } else if (!S_ISREG(info.st_mode)) {
    cause = "is not a regular file";
  } else {
    char buffer[16384];
    for (;;) {
      const ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        error = errno;
        cause = "cannot be read: ";
        break;
      }
      if (n == 0) break;
      content.append(buffer, static_cast<std::size_t>(n));
    }
  }
  ::close(fd);
  // error stays 0 where cause is complete by itself, as for a folder. errno was saved before
  // close, which may change it.
  if (cause)
    refuse(failures::FileAccessError, path, std::string(cause) + (error ? std::strerror(error) : ""));

  // NUL is valid UTF-8, so it needs its own test. Positions count from 0: for a, b, NUL the
  // message says byte 2.
  if (const std::size_t nul = content.find('\0'); nul != std::string::npos)
    refuse(failures::InvalidArgument, path,
           "is not a text file (a NUL byte at byte " + std::to_string(nul) + ")");
  if (const std::size_t bad = text::firstInvalidUtf8(content); bad != std::string::npos)
    refuse(failures::InvalidArgument, path, "is not UTF-8 text (at byte " + std::to_string(bad) + ")");
  return content;
}

}  // namespace com
