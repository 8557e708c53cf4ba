#include "ModuleFile.h"

#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "FileDescriptor.h"

namespace com {

namespace {

#if defined(__LP64__)
using Ehdr = Elf64_Ehdr;
using Phdr = Elf64_Phdr;
constexpr unsigned char OwnClass = ELFCLASS64;
#else
using Ehdr = Elf32_Ehdr;
using Phdr = Elf32_Phdr;
constexpr unsigned char OwnClass = ELFCLASS32;
#endif

#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
constexpr unsigned char OwnData = ELFDATA2LSB;
#else
constexpr unsigned char OwnData = ELFDATA2MSB;
#endif

#if defined(__x86_64__)
constexpr int OwnMachine = EM_X86_64;
#elif defined(__aarch64__)
constexpr int OwnMachine = EM_AARCH64;
#elif defined(__i386__)
constexpr int OwnMachine = EM_386;
#elif defined(__arm__)
constexpr int OwnMachine = EM_ARM;
#else
constexpr int OwnMachine = -1;  // not checked here; the loader refuses a foreign machine itself
#endif

// Reads exactly size bytes at offset; false at the end of the file or on an error (errno set).
bool readAt(int fd, void* out, std::size_t size, off_t offset) {
  // pread may deliver less than asked, so the loop goes on from where it stopped: of 64 bytes
  // wanted and 40 received, the next call asks for 24 at offset + 40.
  auto* bytes = static_cast<char*>(out);
  while (size > 0) {
    const ssize_t n = ::pread(fd, bytes, size, offset);
    // A signal arrived before any byte was read; the same request is repeated.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes += n;
    size -= static_cast<std::size_t>(n);
    offset += n;
  }
  return true;
}

std::string bytesPast(std::uint64_t end, std::uint64_t size) {
  return "(at byte " + std::to_string(end) + " of " + std::to_string(size) + ")";
}

}  // namespace

std::optional<std::string> moduleFileProblem(const std::filesystem::path& path) {
  // O_NONBLOCK keeps the open from waiting on a named pipe that has no writer, and O_NOCTTY keeps
  // a terminal from becoming the controlling one. Both kinds are then refused as not regular
  // files.
  const FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (fd.get() < 0) return std::string("cannot be opened: ") + std::strerror(errno);
  struct stat info {};
  // Examines the open descriptor, not the path, so the size belongs to the same file as the bytes
  // read below.
  if (::fstat(fd.get(), &info) != 0) return std::string("cannot be examined: ") + std::strerror(errno);
  if (!S_ISREG(info.st_mode))
    return std::string(S_ISDIR(info.st_mode) ? "is a folder" : "is not a regular file");
  const auto size = static_cast<std::uint64_t>(info.st_size);

  Ehdr header{};
  if (size < sizeof header || !readAt(fd.get(), &header, sizeof header, 0))
    return "not an ELF file (" + std::to_string(size) + " bytes, shorter than an ELF header)";
  if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0) return std::string("not an ELF file");
  // Tested before any multi-byte field is used: with another word size or byte order, the fields
  // of Ehdr would hold nonsense.
  if (header.e_ident[EI_CLASS] != OwnClass || header.e_ident[EI_DATA] != OwnData)
    return std::string("an ELF file of another word size or byte order than this program");
  if (header.e_type != ET_DYN) return std::string("an ELF file but not a shared object");
  if (OwnMachine >= 0 && header.e_machine != OwnMachine)
    return "an ELF shared object for another machine (" + std::to_string(header.e_machine) + ")";
  // Equal entry sizes allow the table to be read straight into an array of Phdr.
  if (header.e_phnum == 0 || header.e_phentsize != sizeof(Phdr))
    return std::string("an ELF shared object without a usable program header table");

  // For example, 9 headers of 56 bytes starting at byte 64 end at 568. e_phoff is also tested
  // alone, because a huge one could make the sum wrap round to a small number. Passing both tests
  // bounds the allocation and the read that follow.
  const std::uint64_t tableEnd =
      static_cast<std::uint64_t>(header.e_phoff) + std::uint64_t{header.e_phnum} * sizeof(Phdr);
  if (header.e_phoff > size || tableEnd > size)
    return "cut short: the program header table ends past the end of the file " + bytesPast(tableEnd, size);
  std::vector<Phdr> segments(header.e_phnum);
  if (!readAt(fd.get(), segments.data(), segments.size() * sizeof(Phdr), static_cast<off_t>(header.e_phoff)))
    return std::string("the program header table cannot be read: ") + std::strerror(errno);

  bool anyLoadable = false;
  for (std::size_t i = 0; i < segments.size(); ++i) {
    const Phdr& segment = segments[i];
    const bool loadable = segment.p_type == PT_LOAD;
    anyLoadable = anyLoadable || loadable;
    // A segment with no bytes in the file, such as purely zero-filled data, has no extent to
    // check, but it has already counted as loadable above.
    if (segment.p_filesz == 0) continue;
    const std::uint64_t offset = segment.p_offset;
    const std::uint64_t end = offset + segment.p_filesz;
    // The middle test catches a sum that wrapped: offset 4096 with a size of 2^64 - 96 gives end
    // 4000, which looks harmless but is below the offset.
    if (offset > size || end < offset || end > size)
      return std::string("cut short: ") + (loadable ? "loadable segment " : "segment ") + std::to_string(i) +
             " ends past the end of the file " + bytesPast(end, size);
    // Memory beyond the file's bytes is filled with zeros; the reverse, more file than memory, is
    // not valid ELF.
    if (loadable && segment.p_filesz > segment.p_memsz)
      return "loadable segment " + std::to_string(i) + " is larger in the file than in memory";
  }
  if (!anyLoadable) return std::string("an ELF shared object with no loadable segment");
  // Position-independent programs are ET_DYN too and pass the type test above; their request for
  // an interpreter gives them away.
  if (std::ranges::any_of(segments, [](const Phdr& segment) { return segment.p_type == PT_INTERP; }))
    return std::string("an ELF program, not a shared object");

  // The loader needs no section headers, but a complete module has them at its very end: a file cut
  // anywhere is refused, not only one cut inside a segment.
  if (header.e_shnum > 0) {
    // For example, 30 headers of 64 bytes at 15000 end at 16920, so a file of 16384 bytes is
    // refused as cut short.
    const std::uint64_t sectionsEnd =
        static_cast<std::uint64_t>(header.e_shoff) + std::uint64_t{header.e_shnum} * header.e_shentsize;
    if (header.e_shoff > size || sectionsEnd > size)
      return "cut short: the section header table ends past the end of the file " +
             bytesPast(sectionsEnd, size);
  }
  return std::nullopt;
}

}  // namespace com
