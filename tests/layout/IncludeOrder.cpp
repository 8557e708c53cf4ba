#include "IncludeOrder.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>

namespace fs = std::filesystem;

namespace layout {

namespace {

// The `quoted` names of one table cell.
std::vector<std::string> quotedNames(const std::string& cell) {
  std::vector<std::string> names;
  for (std::size_t open = cell.find('`'); open != std::string::npos; open = cell.find('`', open + 1)) {
    const std::size_t close = cell.find('`', open + 1);
    if (close == std::string::npos) break;
    names.push_back(cell.substr(open + 1, close - open - 1));
    open = close;
  }
  return names;
}

std::vector<std::string> cells(const std::string& row) {
  std::vector<std::string> out;
  std::stringstream in(row);
  std::string cell;
  while (std::getline(in, cell, '|')) out.push_back(cell);
  return out;
}

bool isSource(const fs::path& file) {
  static const std::set<std::string> extensions = {".h", ".hpp", ".cpp", ".cc", ".in"};
  return extensions.contains(file.extension().string());
}

std::string nameInTree(const fs::path& file, const fs::path& root) {
  return fs::relative(file, root).generic_string();
}

// The declared folder a file lies in: the longest declared path that is a prefix of its own.
const DeclaredFolder* folderOf(const std::string& file, const std::vector<DeclaredFolder>& folders) {
  const DeclaredFolder* best = nullptr;
  for (const DeclaredFolder& folder : folders)
    if (file.rfind(folder.path + "/", 0) == 0 && (!best || folder.path.size() > best->path.size()))
      best = &folder;
  return best;
}

}  // namespace

std::vector<DeclaredFolder> readIncludeOrder(const std::string& markdown) {
  std::vector<DeclaredFolder> folders;
  std::stringstream in(markdown);
  std::string line;
  bool inTable = false;
  int rowsSeen = 0;
  while (std::getline(in, line)) {
    if (!inTable) {
      inTable = line.find("<!-- include order") != std::string::npos;
      continue;
    }
    if (line.empty() || line[0] != '|') {
      if (rowsSeen > 0) break;
      continue;
    }
    // The header row and the separator row come first.
    if (++rowsSeen <= 2) continue;
    const std::vector<std::string> row = cells(line);
    if (row.size() < 4) continue;
    const std::vector<std::string> name = quotedNames(row[1]);
    if (name.size() != 1) continue;
    folders.push_back({name[0], quotedNames(row[3])});
  }
  return folders;
}

std::vector<std::string> declarationFaults(const std::vector<DeclaredFolder>& folders) {
  std::vector<std::string> faults;
  std::map<std::string, const DeclaredFolder*> byPath;
  for (const DeclaredFolder& folder : folders) byPath[folder.path] = &folder;
  for (const DeclaredFolder& folder : folders)
    for (const std::string& other : folder.mayInclude)
      if (!byPath.contains(other))
        faults.push_back(folder.path + " may include " + other + ", which no row declares");

  // Depth-first search; a folder met again while it is on the path closes a circle.
  enum class Mark { None, OnPath, Done };
  std::map<std::string, Mark> marks;
  std::vector<std::string> path;
  std::function<void(const std::string&)> visit = [&](const std::string& at) {
    marks[at] = Mark::OnPath;
    path.push_back(at);
    for (const std::string& next : byPath.at(at)->mayInclude) {
      if (!byPath.contains(next)) continue;
      if (marks[next] == Mark::OnPath) {
        std::string circle;
        for (auto it = std::find(path.begin(), path.end(), next); it != path.end(); ++it)
          circle += *it + " -> ";
        faults.push_back("a circle: " + circle + next);
      } else if (marks[next] == Mark::None) {
        visit(next);
      }
    }
    path.pop_back();
    marks[at] = Mark::Done;
  };
  for (const DeclaredFolder& folder : folders)
    if (marks[folder.path] == Mark::None) visit(folder.path);
  return faults;
}

std::vector<std::string> includeFaults(const fs::path& root, const std::vector<DeclaredFolder>& folders) {
  std::vector<std::string> faults;
  // Include prefixes: each folder's include/PREFIX/ folders.
  std::map<std::string, std::string> folderOfPrefix;
  std::set<std::string> roots;
  for (const DeclaredFolder& folder : folders) {
    roots.insert(folder.path.substr(0, folder.path.find('/')));
    const fs::path include = root / folder.path / "include";
    if (!fs::is_directory(include)) continue;
    for (const fs::directory_entry& entry : fs::directory_iterator(include)) {
      if (!entry.is_directory()) continue;
      const std::string prefix = entry.path().filename().string();
      const auto [it, fresh] = folderOfPrefix.emplace(prefix, folder.path);
      if (!fresh)
        faults.push_back("include prefix " + prefix + "/ is offered by both " + it->second + " and " +
                         folder.path);
    }
  }

  static const std::regex include(R"(^\s*#\s*include\s*["<]([^">]+)[">])");
  std::vector<fs::path> files;
  for (const std::string& top : roots) {
    if (!fs::is_directory(root / top)) continue;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root / top))
      if (entry.is_regular_file() && isSource(entry.path())) files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  for (const fs::path& file : files) {
    const std::string name = nameInTree(file, root);
    const DeclaredFolder* own = folderOf(name, folders);
    if (!own) {
      faults.push_back(name + ": lies in no folder of the include order");
      continue;
    }
    std::ifstream in(file);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
      std::smatch match;
      if (!std::regex_search(line, match, include)) continue;
      const std::string header = match[1];
      const std::size_t slash = header.find('/');
      if (slash == std::string::npos) continue;  // a header beside the file
      const auto it = folderOfPrefix.find(header.substr(0, slash));
      if (it == folderOfPrefix.end()) continue;  // not one of the project's
      const std::string& target = it->second;
      if (target == own->path) continue;
      if (std::find(own->mayInclude.begin(), own->mayInclude.end(), target) != own->mayInclude.end())
        continue;
      faults.push_back(name + ":" + std::to_string(number) + ": includes " + header + " of " + target +
                       ", which " + own->path + " may not include");
    }
  }
  return faults;
}

}  // namespace layout
