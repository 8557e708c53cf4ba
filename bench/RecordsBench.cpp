// The transaction records against a real SQLite site database and the real host: one group history
// key (trace lines included) and one lot status derivation with its MES_LOT_INFO update.
#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <fstream>

#include "SiteDatabaseFile.h"
#include "hostobjects/Host.h"
#include "hostobjects/HostObjects.h"
#include "hostobjects/LogFile.h"
#include "meslib/MesLibrary.h"
#include "module/ModuleReferences.h"
#include "records/modGroupHisKey.h"
#include "records/modOrvane.h"

namespace {

struct Site {
  QTemporaryDir dir;
  test_support::SiteDatabaseFile db{test_support::SiteDatabaseFile::Content::WithDemo};
  std::unique_ptr<meshost::Host> host;
  Site() {
    db.use();
    const std::string d = dir.path().toStdString();
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // host gets its path.
    std::ofstream(d + "/host.ini") << "[Host]\nClientId=WS01.1234\nLogFile=" << d << "/mes-host.log\n";
    host = std::make_unique<meshost::Host>(
        meshost::HostOptions{.iniPath = d + "/host.ini", .user = "op01", .database = {}});
    gLogFile = host->log();
    gFWObjects = host->objects();
    gMesDb = meslib::createMesDatabase();
    std::string message;
    gMesDb->Connect(message, true);
  }
  ~Site() {
    gMesDb = nullptr;
    gFWObjects = nullptr;
    gLogFile = nullptr;
  }
};

void GroupHisKey(benchmark::State& state) {
  Site site;
  initGroupHisKeyModule();
  for (auto _ : state) {
    // Checked before each key inside the timed loop, so the extra call past 32000 counts in the
    // figure.
    if (gHisKeyCounter > 32000) mGroupHisKey("OV_CancelScrap", "LOGWIPHISTORY", true);
    benchmark::DoNotOptimize(mGroupHisKey("OV_CancelScrap", "LOGWIPHISTORY", false));
  }
}
BENCHMARK(GroupHisKey);

void LotStatus(benchmark::State& state) {
  Site site;
  // Declared after site, so this reference is released before the host is destroyed.
  com::Ref<host::FwLot> lot = gFWObjects->Factory()->LotById("LOT-A001");
  com::Ref<host::FwStep> noStep;
  for (auto _ : state) updateOV_LotStatus(lot, noStep, false, "");
}
BENCHMARK(LotStatus);

}  // namespace

int main(int argc, char** argv) {
  // QApplication picks its platform when constructed, so the default must be set first; a value
  // already in the environment is kept.
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
