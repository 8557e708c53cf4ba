// One workstation asking for group history keys: opens its own host (INI and log in FOLDER, named
// NAME) on the database named by MES_DATABASE, answers "ready", waits for a line on its input and
// then prints COUNT keys, one a line, every eighth with the new-sequence flag.
//
//   records_key_worker FOLDER NAME CLIENTID COUNT
#include <QCoreApplication>

#include <iostream>
#include <string>

#include "RuleWorkstation.h"
#include "hostobjects/Host.h"
#include "hostobjects/HostObjects.h"
#include "hostobjects/LogFile.h"
#include "module/ModuleReferences.h"
#include "records/modGroupHisKey.h"

int main(int argc, char** argv) {
  if (argc != 5) {
    std::cerr << "usage: records_key_worker FOLDER NAME CLIENTID COUNT\n";
    return 2;
  }
  QCoreApplication app(argc, argv);
  const std::string folder = argv[1];
  const std::string name = argv[2];
  const int count = std::stoi(argv[4]);
  try {
    const std::string logPath = folder + "/host-" + name + ".log";
    const std::string iniPath = folder + "/host-" + name + ".ini";
    test_support::writeHostIni(iniPath, argv[3], logPath, "Environment=TEST\n");
    meshost::Host host({.iniPath = iniPath, .user = "op-" + name, .database = {}});
    gFWObjects = host.objects();
    gLogFile = host.log();
    gMesDb = test_support::connectRuleDatabase(logPath);

    std::cout << "ready" << std::endl;
    std::string go;
    std::getline(std::cin, go);
    for (int i = 0; i < count; ++i)
      std::cout << mGroupHisKey("OV_CancelScrap", "LOGWIPHISTORY", i % 8 == 7) << '\n';
    std::cout.flush();

    gFWObjects = nullptr;
    gLogFile = nullptr;
    gMesDb = nullptr;
  } catch (const std::exception& e) {
    std::cerr << "records_key_worker: " << e.what() << '\n';
    return 1;
  }
  return 0;
}
