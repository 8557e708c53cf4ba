// Many workstations on one site database at the same time: 8 workstations with client ids of their
// own cancel the scrap of 10 lots each (80 lots, copies of LOT-A001), all at once. Every lot ends
// with PASS and with its records (WIP history, reason row, Lot_Scrap change, MES_SCRAP rows) under
// one group history key of its own, and no workstation meets a failure, however the engine orders
// their transactions. Either each workstation runs one mes-host for all its lots (the component
// fetches one sequence value per process), or one mes-host per lot (a sequence value per lot, so
// 80 processes take values from the one sequence side by side).
#include <gtest/gtest.h>

#include <QProcess>

#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "FileText.h"
#include "SystemSite.h"

using namespace system_test;

namespace {

constexpr int kWorkstations = 8;
constexpr int kLotsEach = 10;

std::string lotName(int workstation, int lot) {
  return "LOT-W" + std::to_string(workstation) + "-" + std::to_string(lot);
}

// The lot as a copy of LOT-A001: an active lot on its first step with Lot_Scrap 'Y' and one scrap row.
void addLotLikeA001(SystemSite& site, const std::string& lotId) {
  const char* copies[] = {
      "INSERT INTO FW_LOT (LOTID, STATUS, STEP_SELECTOR, PRODUCT, QUANTITY) "
      "SELECT ?, STATUS, STEP_SELECTOR, PRODUCT, QUANTITY FROM FW_LOT WHERE LOTID = 'LOT-A001'",
      "INSERT INTO FW_LOT_ATTRIBUTE (LOTID, NAME, VALUE, POSITION) "
      "SELECT ?, NAME, VALUE, POSITION FROM FW_LOT_ATTRIBUTE WHERE LOTID = 'LOT-A001'",
      "INSERT INTO FW_LOT_STEP (LOTID, POSITION, NAME, RULE_INDEX) "
      "SELECT ?, POSITION, NAME, RULE_INDEX FROM FW_LOT_STEP WHERE LOTID = 'LOT-A001'",
      "INSERT INTO FW_STEP_RULE (LOTID, STEP_POSITION, POSITION, NAME) "
      "SELECT ?, STEP_POSITION, POSITION, NAME FROM FW_STEP_RULE WHERE LOTID = 'LOT-A001'",
      "INSERT INTO MES_SCRAP (SCRAPLOTID, GROUPHISTKEY, SCRAPDATE, SCRAPUSER, SCRAPQTY, REASONCODE, "
      "DELETEFLAG) "
      "SELECT ?, GROUPHISTKEY, SCRAPDATE, SCRAPUSER, SCRAPQTY, REASONCODE, DELETEFLAG FROM MES_SCRAP "
      "WHERE SCRAPLOTID = 'LOT-A001'",
      "INSERT INTO MES_LOT_INFO (LotId, OVLotStatus, ModifyDate, ModifyUser) "
      "SELECT ?, OVLotStatus, ModifyDate, ModifyUser FROM MES_LOT_INFO WHERE LotId = 'LOT-A001'",
  };
  for (const char* copy : copies) site.execute(copy, {lotId});
}

// The host INI of workstation n: the site's, with a client id and a log file of its own.
std::filesystem::path workstationIni(SystemSite& site, int n) {
  std::istringstream in(test_support::readFile(site.iniPath()));
  std::string text;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("ClientId=", 0) == 0)
      line = "ClientId=WS" + std::to_string(n) + ".8800";
    else if (line.rfind("LogFile=", 0) == 0)
      line = "LogFile=" + (site.dir() / ("ws" + std::to_string(n) + ".log")).string();
    text += line + "\n";
  }
  const auto path = site.dir() / ("ws" + std::to_string(n) + ".ini");
  std::ofstream(path) << text;
  return path;
}

std::string shellQuoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// Runs every workstation's lots at once, each workstation through one mes-host or one per lot.
std::vector<RunResult> runWorkstations(SystemSite& site, bool processPerLot) {
  const auto script = site.dir() / "cancel.script";
  std::ofstream(script) << "pick cboReasonCode CS01\ntype txtComments many workstations\nclick cmdOK\n"
                           "expect Cancel Scrap Successful !!\n";
  const test_support::ProgramEnvironment env = {{"MES_DATABASE", site.databaseSetting()},
                                                {"MES_REGISTRY", site.registryPath().string()},
                                                {"QT_QPA_PLATFORM", "offscreen"}};
  std::vector<std::unique_ptr<QProcess>> processes;
  for (int n = 1; n <= kWorkstations; ++n) {
    const std::string run = shellQuoted(MES_HOST_PATH) + " run OV_CancelScrap.RuleInstance --ini " +
                            shellQuoted(workstationIni(site, n).string()) + " --user op01 --script " +
                            shellQuoted(script.string()) + " --shots " +
                            shellQuoted(site.shotsDir().string());
    std::string lots;
    for (int lot = 1; lot <= kLotsEach; ++lot) lots += " " + lotName(n, lot);
    const std::string command =
        processPerLot ? "for lot in" + lots + "; do " + run + " --lot \"$lot\" || exit $?; done" : run + [&] {
          std::string args;
          for (int lot = 1; lot <= kLotsEach; ++lot) args += " --lot " + lotName(n, lot);
          return args;
        }();
    processes.push_back(
        test_support::startProgram("sh", {"-c", QString::fromStdString(command)}, site.dir(), env));
  }
  std::vector<RunResult> outcomes;
  for (auto& process : processes) outcomes.push_back(test_support::finishProgram(*process, 300000));
  return outcomes;
}

class ManyWorkstations : public ::testing::TestWithParam<bool> {};

TEST_P(ManyWorkstations, EveryLotPassesUnderAKeyOfItsOwn) {
  // A site shared over the network is a server's: the embedded file serializes its writers with
  // a busy timeout meant for one workstation, not for eight.
  if (!test_support::SiteDatabaseFile::onPostgresql()) GTEST_SKIP() << "runs on the PostgreSQL server";
  const bool processPerLot = GetParam();
  SystemSite site;
  for (int n = 1; n <= kWorkstations; ++n)
    for (int lot = 1; lot <= kLotsEach; ++lot) addLotLikeA001(site, lotName(n, lot));
  const std::int64_t sequenceBefore = site.query("SELECT LAST_VALUE FROM MES_SEQUENCE")[0][0].toInteger();

  const std::vector<RunResult> outcomes = runWorkstations(site, processPerLot);
  for (int n = 1; n <= kWorkstations; ++n) {
    SCOPED_TRACE("workstation " + std::to_string(n));
    const RunResult& outcome = outcomes[static_cast<std::size_t>(n - 1)];
    EXPECT_EQ(outcome.exitCode, 0) << outcome.out << outcome.err;
    EXPECT_EQ(grep(outcome.lines(), "Result: "), std::vector<std::string>(kLotsEach, "Result: PASS"))
        << outcome.out;
    // Not one failure on the way, retried or not: no error block and no database line in its log.
    const std::string log = test_support::readFile(site.dir() / ("ws" + std::to_string(n) + ".log"));
    EXPECT_EQ(log.find("Completed with Error"), std::string::npos) << log;
    EXPECT_EQ(log.find("MesDatabase:"), std::string::npos) << log;
  }

  std::set<std::string> keys;
  std::set<std::string> sequenceValues;
  for (int n = 1; n <= kWorkstations; ++n) {
    for (int lot = 1; lot <= kLotsEach; ++lot) {
      const std::string lotId = lotName(n, lot);
      SCOPED_TRACE(lotId);
      const auto wip =
          site.query("SELECT GROUPHISTKEY, HISTORY_ID FROM FW_WIP_HISTORY WHERE LOTID = ?", {lotId});
      ASSERT_EQ(wip.size(), 1u);
      const std::string key = wip[0][0].toText();
      keys.insert(key);
      EXPECT_NE(key.find("WS" + std::to_string(n) + ".8800"), std::string::npos) << key;
      sequenceValues.insert(key.substr(4, 28));
      const auto reasons = site.query("SELECT REASONCODE FROM MES_TXN_REASON WHERE GROUPHISTKEY = ?", {key});
      ASSERT_EQ(reasons.size(), 1u);
      EXPECT_EQ(reasons[0][0].toText(), "CS01");
      const auto change = site.query(
          "SELECT OLD_VALUE, NEW_VALUE, HISTORY_ID FROM FW_ATTRIBUTE_HISTORY WHERE LOTID = ? AND NAME = "
          "'Lot_Scrap'",
          {lotId});
      ASSERT_EQ(change.size(), 1u);
      EXPECT_EQ(change[0][0].toText() + ">" + change[0][1].toText(), "Y>N");
      EXPECT_EQ(change[0][2].toInteger(), wip[0][1].toInteger());
      const auto scraps =
          site.query("SELECT DELETEFLAG, GROUPHISTKEY_CANCEL FROM MES_SCRAP WHERE SCRAPLOTID = ?", {lotId});
      ASSERT_EQ(scraps.size(), 1u);
      EXPECT_EQ(scraps[0][0].toText(), "Y");
      EXPECT_EQ(scraps[0][1].toText(), key);
      EXPECT_EQ(site.query("SELECT OVLotStatus FROM MES_LOT_INFO WHERE LotId = ?", {lotId})[0][0].toText(),
                "W");
    }
  }
  EXPECT_EQ(keys.size(), static_cast<std::size_t>(kWorkstations * kLotsEach));
  const std::size_t values = processPerLot ? kWorkstations * kLotsEach : kWorkstations;
  EXPECT_EQ(sequenceValues.size(), values);
  EXPECT_EQ(site.query("SELECT LAST_VALUE FROM MES_SEQUENCE")[0][0].toInteger(),
            sequenceBefore + static_cast<std::int64_t>(values));
}

INSTANTIATE_TEST_SUITE_P(Workstations, ManyWorkstations, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? std::string("OneProcessPerLot")
                                             : std::string("OneProcessEach");
                         });

}  // namespace
