// RuleWorkstation: a workstation in the test process for the rule's own code - a real site database
// file (the schema, or the schema and the demo data) in a temporary folder, a real host on it with
// its INI file and log file, and when asked the environment's home folder with the caption files
// and a message bus on a free loopback port. supplyRuleReferences() points the rule's module-level
// references at it as PreExecute leaves them; the destructor clears them again.
#pragma once

#include <QTemporaryDir>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "SiteDatabaseFile.h"
#include "hostobjects/Host.h"

namespace test_support {

struct WorkstationOptions {
  testing_support::SiteDatabaseFile::Content content = testing_support::SiteDatabaseFile::Content::WithDemo;
  std::string clientId = "WS01.1234";
  std::string user = "op01";
  bool captionFiles = false;  // <dir>/home/TEST/INI holds data/INI's files; RootPath and Environment name it
  bool messageBus = false;    // [MessageBus] Endpoint=tcp://127.0.0.1:* (the host picks the port)
  std::string iniExtra = {};  // more sections for the host INI
};

class RuleWorkstation {
 public:
  explicit RuleWorkstation(WorkstationOptions options = {});
  ~RuleWorkstation();
  RuleWorkstation(const RuleWorkstation&) = delete;
  RuleWorkstation& operator=(const RuleWorkstation&) = delete;

  meshost::Host& host() const { return *m_host; }
  std::filesystem::path dir() const { return m_dir.path().toStdString(); }
  std::filesystem::path logPath() const { return dir() / "mes-host.log"; }
  // The log's lines so far without their time stamps: "[L] TEXT".
  std::vector<std::string> logLines() const;

  // gFWObjects and gLogFile from the host, and gMesDb a connected database object of the rule's own.
  void supplyRuleReferences();

 private:
  QTemporaryDir m_dir;
  testing_support::SiteDatabaseFile m_site;
  std::unique_ptr<meshost::Host> m_host;
  bool m_supplied = false;
};

// Lines that contain needle.
std::size_t countLines(const std::vector<std::string>& lines, const std::string& needle);

}  // namespace test_support
