#include "RuleWorkstation.h"

#include <fstream>
#include <stdexcept>

#include "hostobjects/HostObjects.h"
#include "hostobjects/LogFile.h"
#include "meslib/MesLibrary.h"
#include "module/ModuleReferences.h"

namespace test_support {

namespace fs = std::filesystem;

RuleWorkstation::RuleWorkstation(WorkstationOptions options) : m_site(options.content) {
  m_site.use();
  std::ofstream ini(dir() / "host.ini");
  ini << "[Host]\nClientId=" << options.clientId << "\nLogFile=" << logPath().string() << "\n";
  if (options.captionFiles) {
    const fs::path captions = dir() / "home" / "TEST" / "INI";
    fs::create_directories(captions);
    for (const auto& entry : fs::directory_iterator(fs::path(MES_DATA_DIR) / "INI"))
      fs::copy_file(entry.path(), captions / entry.path().filename());
    ini << "RootPath=" << (dir() / "home").string() << "/\nEnvironment=TEST\n";
  }
  if (options.messageBus) ini << "[MessageBus]\nEndpoint=tcp://127.0.0.1:*\n";
  ini << options.iniExtra;
  ini.close();
  m_host = std::make_unique<meshost::Host>(
      meshost::HostOptions{.iniPath = dir() / "host.ini", .user = options.user, .database = {}});
}

RuleWorkstation::~RuleWorkstation() {
  if (m_supplied) {
    gMesDb = nullptr;
    gFWObjects = nullptr;
    gLogFile = nullptr;
  }
}

void RuleWorkstation::supplyRuleReferences() {
  gLogFile = m_host->log();
  gFWObjects = m_host->objects();
  gMesDb = meslib::createMesDatabase();
  gMesDb->SetLogFileName(logPath().string());
  std::string message;
  if (!gMesDb->Connect(message, true))
    throw std::runtime_error("cannot connect the rule's database: " + message);
  m_supplied = true;
}

std::vector<std::string> RuleWorkstation::logLines() const {
  std::vector<std::string> lines;
  std::ifstream in(logPath());
  for (std::string line; std::getline(in, line);) lines.push_back(line.size() > 24 ? line.substr(24) : line);
  return lines;
}

std::size_t countLines(const std::vector<std::string>& lines, const std::string& needle) {
  std::size_t n = 0;
  for (const auto& line : lines) n += line.find(needle) != std::string::npos;
  return n;
}

}  // namespace test_support
