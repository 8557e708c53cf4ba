#include "TrustedPath.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <vector>

namespace com {

namespace fs = std::filesystem;

namespace {

// Links followed on one path before it is refused, as the system's own limit (ELOOP).
constexpr int MaxLinks = 40;

// "nobody (uid 65534)", or "uid 1234" for a user the system has no name for.
std::string ownerText(uid_t uid) {
  passwd entry{};
  passwd* found = nullptr;
  std::vector<char> buffer(16384);
  const std::string number = "uid " + std::to_string(uid);
  if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found)
    return std::string(found->pw_name) + " (" + number + ")";
  return number;
}

std::string modeText(mode_t mode) {
  char text[8];
  std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
  return text;
}

const char* kindOf(const struct stat& info) {
  if (S_ISLNK(info.st_mode)) return "link";
  if (S_ISDIR(info.st_mode)) return "folder";
  return "file";
}

// Why this part of the path is not trusted, or nothing.
std::optional<std::string> judge(const fs::path& part, const struct stat& info) {
  const std::string what = std::string("not trusted: ") + kindOf(info) + " " + part.string() + " ";
  if (info.st_uid != 0 && info.st_uid != ::geteuid())
    return what + "is owned by " + ownerText(info.st_uid) +
           ", neither root nor the user running this program";
  if (S_ISLNK(info.st_mode)) return std::nullopt;
  if ((info.st_mode & (S_IWGRP | S_IWOTH)) == 0) return std::nullopt;
  if (S_ISDIR(info.st_mode) && (info.st_mode & S_ISVTX)) return std::nullopt;
  return what + "is writable by " + ((info.st_mode & S_IWOTH) ? "everyone" : "its group") + " (mode " +
         modeText(info.st_mode) + ")";
}

// The parts of a path below its root, in order ("" and "." left out).
std::vector<std::string> partsOf(const fs::path& path) {
  std::vector<std::string> parts;
  for (const fs::path& part : path.relative_path()) {
    const std::string name = part.string();
    if (!name.empty() && name != ".") parts.push_back(name);
  }
  return parts;
}

}  // namespace

PathTrust checkTrustedPath(const fs::path& given) {
  std::error_code error;
  const fs::path absolute = given.is_absolute() ? given : fs::absolute(given, error);
  if (error) return {};
  fs::path at("/");
  struct stat info {};
  if (::lstat(at.c_str(), &info) != 0) return {};
  if (auto problem = judge(at, info)) return {false, std::move(problem)};

  const std::vector<std::string> initial = partsOf(absolute);
  std::deque<std::string> rest(initial.begin(), initial.end());
  int links = 0;
  while (!rest.empty()) {
    const std::string name = std::move(rest.front());
    rest.pop_front();
    if (name == "..") {
      at = at.parent_path();  // at is a folder reached without links, so this is its real parent
      continue;
    }
    const fs::path next = at / name;
    if (::lstat(next.c_str(), &info) != 0) return {errno == ENOENT, std::nullopt};
    if (auto problem = judge(next, info)) return {false, std::move(problem)};
    if (S_ISLNK(info.st_mode)) {
      if (++links > MaxLinks)
        return {false, "not trusted: " + given.string() + " leads through more than " +
                           std::to_string(MaxLinks) + " symbolic links"};
      std::vector<char> target(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 255) + 1);
      const ssize_t length = ::readlink(next.c_str(), target.data(), target.size());
      if (length < 0 || static_cast<std::size_t>(length) >= target.size()) return {};
      const fs::path leadsTo(std::string(target.data(), static_cast<std::size_t>(length)));
      if (leadsTo.is_absolute()) at = "/";
      const std::vector<std::string> parts = partsOf(leadsTo);
      rest.insert(rest.begin(), parts.begin(), parts.end());
      continue;
    }
    // A part that is no folder with more path below it: opening fails with "Not a directory".
    if (!S_ISDIR(info.st_mode) && !rest.empty()) return {};
    at = next;
  }
  return {};
}

}  // namespace com
