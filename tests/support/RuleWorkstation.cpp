#include "RuleWorkstation.h"

#include <fstream>
#include <stdexcept>

#include "hostobjects/HostObjects.h"
#include "hostobjects/LogFile.h"
#include "meslib/MesLibrary.h"
#include "module/ModuleReferences.h"

namespace test_support {

namespace fs = std::filesystem;

void writeHostIni(const fs::path& path, const std::string& clientId, const fs::path& logPath,
                  const std::string& more) {
  std::ofstream ini(path, std::ios::binary | std::ios::trunc);
  ini << "[Host]\nClientId=" << clientId << "\nLogFile=" << logPath.string() << "\n" << more;
  ini.close();
  if (!ini) throw std::runtime_error("cannot write " + path.string());
}

com::Ref<host::MesDatabase> connectRuleDatabase(const fs::path& logPath) {
  com::Ref<host::MesDatabase> db = meslib::createMesDatabase();
  db->SetLogFileName(logPath.string());
  std::string message;
  if (!db->Connect(message, false))
    throw std::runtime_error("cannot connect the rule's database: " + message);
  return db;
}

RuleWorkstation::RuleWorkstation(WorkstationOptions options) : m_site(options.content) {
  m_site.use();
  std::string more;
  if (options.captionFiles) {
    const fs::path captions = dir() / "home" / "TEST" / "INI";
    fs::create_directories(captions);
    for (const auto& entry : fs::directory_iterator(fs::path(MES_DATA_DIR) / "INI"))
      fs::copy_file(entry.path(), captions / entry.path().filename());
    more += "RootPath=" + (dir() / "home").string() + "/\nEnvironment=TEST\n";
  } else if (!options.environment.empty()) {
    more += "Environment=" + options.environment + "\n";
  }
  if (options.messageBus) more += "[MessageBus]\nEndpoint=tcp://127.0.0.1:*\n";
  writeHostIni(dir() / "host.ini", options.clientId, logPath(), more + options.iniExtra);
  m_host = std::make_unique<meshost::Host>(
      meshost::HostOptions{.iniPath = dir() / "host.ini", .user = options.user, .database = {}});
}

RuleWorkstation::~RuleWorkstation() {
  // An instance that never supplied the references leaves the globals alone.
  if (m_supplied) {
    gMesDb = nullptr;
    gFWObjects = nullptr;
    gLogFile = nullptr;
  }
}

void RuleWorkstation::supplyRuleReferences() {
  gLogFile = m_host->log();
  gFWObjects = m_host->objects();
  gMesDb = connectRuleDatabase(logPath());
  m_supplied = true;
}

}  // namespace test_support
