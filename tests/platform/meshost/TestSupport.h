// Helpers of the host's tests: a temporary folder, a site database made from data/schema.sql, a
// free TCP endpoint on 127.0.0.1, and running the host's programs.
#pragma once

#include <QStringList>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace meshost_test {

// A fresh folder, removed with everything in it when the object goes.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::filesystem::path& path() const noexcept { return m_path; }
  std::filesystem::path operator/(const std::string& name) const { return m_path / name; }

 private:
  std::filesystem::path m_path;
};

std::string readFile(const std::filesystem::path& file);
void writeFile(const std::filesystem::path& file, const std::string& text);
std::vector<std::string> lines(const std::string& text);
inline bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Creates site.db in folder with the schema (and the demo data when asked), sets MES_DATABASE to
// it for this process and returns the setting.
std::string createSite(const std::filesystem::path& folder, bool demo = false);

// "tcp://127.0.0.1:PORT" with a port nobody listens on right now.
std::string freeTcpEndpoint();

struct ProgramRun {
  int exitCode = -1;
  std::string out;
  std::string err;
};

// Runs program with args in workingDir, with the extra environment (an empty value unsets the
// variable), and waits for it to end (at most a minute).
ProgramRun runProgram(const std::string& program, const QStringList& args,
                      const std::filesystem::path& workingDir,
                      const std::map<std::string, std::string>& environment = {});

}  // namespace meshost_test
