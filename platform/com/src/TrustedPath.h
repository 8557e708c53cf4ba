// Whether the host may take code from a file: the registry (which names the modules) and the
// modules themselves. A file that someone other than root or the user running the program could
// have written is not trusted, as a secure shell server judges a user's key files:
//
// - the file, every folder above it up to "/", every symbolic link met on the way and every part
//   of the path a link leads to must be owned by root or by the program's (effective) user;
// - none of them may be writable by its group or by everyone (a link's own mode counts for
//   nothing), except a folder with the sticky bit, such as /tmp (mode 1777): there no one but an
//   entry's owner, the folder's owner and root can remove or rename an entry, and the entry below
//   it on the path is checked itself, so it stays the one that was checked.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace com {

struct PathTrust {
  bool missing = false;                // a part of the path does not exist: nothing there to trust yet
  std::optional<std::string> problem;  // "not trusted: folder /x is writable by everyone (mode 0777)"
};

// Walks the path from "/" (a relative path from the working folder), following its links, and
// judges each part that exists. A part that cannot be examined for another reason than its absence
// ends the walk without a problem: opening the file then fails with the system's reason.
PathTrust checkTrustedPath(const std::filesystem::path& path);

}  // namespace com
