#include "ReleaseSite.h"

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "FileText.h"

namespace test_support {

const std::vector<EarlierRelease>& earlierReleases() {
  static const std::vector<EarlierRelease> releases = {
      {"first-release", 1, "schema version 1 (the first release)"},
      {"1.2.0.4", 2, "schema version 2 (release 1.2.0.4)"},
  };
  return releases;
}

void loadReleaseSite(SiteDatabaseFile& site, const EarlierRelease& release) {
  const std::string folder = std::string(MES_RELEASES_DIR) + "/" + release.folder + "/";
  const bool server = SiteDatabaseFile::onPostgresql();
  std::string script = readFile(folder + (server ? "schema-postgresql.sql" : "schema.sql"));
  for (const char* data : {"demo.sql", "cancellation.sql"}) script += "\n" + readFile(folder + data);
  if (server) {
    // In one transaction of psql's; the embedded engine's settings are not the server's.
    std::string lines;
    std::istringstream in(script);
    for (std::string line; std::getline(in, line);)
      if (line != "BEGIN;" && line != "COMMIT;" && line.rfind("PRAGMA ", 0) != 0) lines += line + "\n";
    script = "BEGIN;\n" + lines + "COMMIT;\n";
  }
  site.runScript(script);
}

std::vector<std::pair<std::string, std::string>> upgradeStepFiles() {
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(std::string(MES_DATA_DIR) + "/upgrade"))
    if (entry.path().extension() == ".sql") files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  std::vector<std::pair<std::string, std::string>> steps;
  for (const auto& file : files) steps.emplace_back(file.filename().string(), readFile(file.string()));
  return steps;
}

}  // namespace test_support
