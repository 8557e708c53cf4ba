// RuleWorkstation: a workstation in the test process for the rule's own code - a real site database
// (SiteDatabaseFile, on the test run's engine: the schema, or the schema and the demo data), a
// temporary folder with the host's INI file and log file, a real host on them, and when asked the
// environment's home folder with the caption files and a message bus on a free loopback port.
// supplyRuleReferences() points the rule's module-level references at it as PreExecute leaves them;
// the destructor clears them again. The object owns the database, the folder and the host.
#pragma once

#include <QTemporaryDir>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "HostLog.h"
#include "SiteDatabaseFile.h"
#include "com/Ref.h"
#include "host/MesDatabase.h"
#include "hostobjects/Host.h"

namespace test_support {

struct WorkstationOptions {
  SiteDatabaseFile::Content content = SiteDatabaseFile::Content::WithDemo;
  std::string clientId = "WS01.1234";
  std::string user = "op01";
  bool captionFiles = false;  // <dir>/home/TEST/INI holds data/INI's files; RootPath and Environment name it
  std::string environment = {};  // [Host] Environment without caption files
  bool messageBus = false;       // [MessageBus] Endpoint=tcp://127.0.0.1:* (the host picks the port)
  std::string iniExtra = {};     // more sections for the host INI
};

class RuleWorkstation {
 public:
  explicit RuleWorkstation(WorkstationOptions options = {});
  ~RuleWorkstation();
  RuleWorkstation(const RuleWorkstation&) = delete;
  RuleWorkstation& operator=(const RuleWorkstation&) = delete;

  meshost::Host& host() const { return *m_host; }
  SiteDatabaseFile& site() { return m_site; }
  std::filesystem::path dir() const { return m_dir.path().toStdString(); }
  std::filesystem::path logPath() const { return dir() / "mes-host.log"; }
  // The log's lines so far without their time stamps ("[L] TEXT"), or as level and text.
  std::vector<std::string> logLines() const { return test_support::logLines(logPath()); }
  std::vector<LogLine> logEntries() const { return test_support::logEntries(logPath()); }

  // gFWObjects and gLogFile from the host, and gMesDb a connected database object of the rule's own.
  void supplyRuleReferences();

 private:
  QTemporaryDir m_dir;
  SiteDatabaseFile m_site;
  std::unique_ptr<meshost::Host> m_host;
  bool m_supplied = false;
};

// Writes a host INI file: [Host] with the client id and the log file, then the lines of more.
void writeHostIni(const std::filesystem::path& path, const std::string& clientId,
                  const std::filesystem::path& logPath, const std::string& more = {});

// The rule's own connection to the database named by MES_DATABASE, as PreExecute makes it; throws
// when it cannot connect.
com::Ref<host::MesDatabase> connectRuleDatabase(const std::filesystem::path& logPath);

}  // namespace test_support
