// IncludeOrder: checks a source tree against its declared include order. The order is a table in
// a Markdown file (docs/DESIGN.md): after the line holding "<!-- include order", one row per
// folder, "| `folder` | its job | `folder`, `folder`, ... |", the last cell naming the folders it
// may include. A folder's public headers lie in FOLDER/include/PREFIX/ and are included as
// "PREFIX/File.h"; an include of such a header from a file of another folder must be allowed by
// that folder's row.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace layout {

struct DeclaredFolder {
  std::string path;                     // relative to the tree's root, "src/records"
  std::vector<std::string> mayInclude;  // paths of other declared folders
};

// The rows of the table in markdown; nothing when it holds no table.
std::vector<DeclaredFolder> readIncludeOrder(const std::string& markdown);

// What is wrong with the declaration itself: a folder named in a row but declared by none, and
// every circle (a folder that may include, through other folders, itself). One line each.
std::vector<std::string> declarationFaults(const std::vector<DeclaredFolder>& folders);

// Every include in the tree below root that runs against the declaration, one line each
// ("src/records/modOrvane.cpp:12: includes dialog/frmMain.h of src/dialog, which src/records may
// not include"), and every C++ file under one of the roots of the declared folders (their first
// path component: "src", "platform", ...) that lies in no declared folder.
std::vector<std::string> includeFaults(const std::filesystem::path& root,
                                       const std::vector<DeclaredFolder>& folders);

}  // namespace layout
