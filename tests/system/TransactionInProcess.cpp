// The cancel-scrap transaction run in this process: a real host (meshost::Host) on the demo site,
// the real module created by ProgID through the registry, the scripted operator on real windows.
// Here the test can do what it cannot through mes-host: watch the keyboard focus, and hand the rule
// a log writer that fails one line, for the one fault after the commit that nothing real provokes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>
#include <QWidget>

#include <cstdlib>
#include <functional>
#include <sstream>
#include <utility>

#include "SiteDatabaseFile.h"
#include "SystemSite.h"
#include "TransactionRecords.h"
#include "com/ComObject.h"
#include "com/Failure.h"
#include "com/Loader.h"
#include "host/LogWriter.h"
#include "hostobjects/Host.h"
#include "hostobjects/HostObjects.h"
#include "hostobjects/IniFile.h"
#include "hostobjects/LogFile.h"
#include "hostobjects/RuleEngine.h"
#include "toolkit/Fonts.h"
#include "toolkit/Script.h"
#include "toolkit/ScriptedOperator.h"

using namespace system_test;

namespace {

// The host's real log, with every line that starts with failingPrefix refused: a log writer that
// fails (a full disk, say) exactly there. Every other line goes to the real file.
class LogFailingOneLine final : public com::ComObject<host::LogWriter> {
 public:
  static constexpr std::int32_t Failure = 57;  // device I/O error

  LogFailingOneLine(com::Ref<host::LogWriter> real, std::string failingPrefix)
      : m_real(std::move(real)), m_prefix(std::move(failingPrefix)) {}
  std::string LogFileName() override { return m_real->LogFileName(); }
  void WriteLog(std::int32_t level, const std::string& text) override {
    if (text.rfind(m_prefix, 0) == 0) com::raise(Failure, "log device full");
    m_real->WriteLog(level, text);
  }

 private:
  com::Ref<host::LogWriter> m_real;
  std::string m_prefix;
};

// The log writer it wraps, and once a line starting with prefix has been written, the action, run
// there and then: the moment at which another workstation does its part in a test of two.
class LogTriggering final : public com::ComObject<host::LogWriter> {
 public:
  LogTriggering(com::Ref<host::LogWriter> inner, std::string prefix, std::function<void()> action)
      : m_inner(std::move(inner)), m_prefix(std::move(prefix)), m_action(std::move(action)) {}
  std::string LogFileName() override { return m_inner->LogFileName(); }
  void WriteLog(std::int32_t level, const std::string& text) override {
    m_inner->WriteLog(level, text);
    if (m_action && text.rfind(m_prefix, 0) == 0) std::exchange(m_action, {})();
  }

 private:
  com::Ref<host::LogWriter> m_inner;
  std::string m_prefix;
  std::function<void()> m_action;
};

// Notes which control of the dialog holds the keyboard focus when the operator presses cmdCancel.
// A mouse press gives a button the focus before anything can look, so cmdCancel is made to take
// no focus when it is shown: the focus seen at its press is then the one the dialog had.
class FocusAtCancel : public QObject {
 public:
  std::string focused = "(cmdCancel not pressed)";

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched->objectName() != "cmdCancel" || !watched->isWidgetType()) return false;
    auto* button = static_cast<QWidget*>(watched);
    if (event->type() == QEvent::Show) button->setFocusPolicy(Qt::NoFocus);
    if (event->type() == QEvent::MouseButtonPress) {
      // The dialog's focus child: the offscreen platform need not make the window active.
      QWidget* focus = button->window()->focusWidget();
      focused = focus ? focus->objectName().toStdString() : "(none)";
    }
    return false;
  }
};

struct InProcessRun {
  meshost::RuleOutcome outcome;
  std::string messages;  // the operator's "message: ..." lines
  std::string operatorFailure;
};

using LogWrapper = std::function<com::Ref<host::LogWriter>(com::Ref<host::LogWriter> hostLog)>;

// Runs the rule once for the lot with the script. The rule's log writer is the host's log, or
// what wrap makes of it.
InProcessRun runInProcess(SystemSite& site, const std::string& lotId, const std::string& script,
                          const LogWrapper& wrap = {}) {
  ::setenv("MES_REGISTRY", site.registryPath().c_str(), 1);
  meshost::Host host({site.iniPath(), "op01", site.databaseSetting()});
  EXPECT_TRUE(host.selectLot(lotId));
  std::ostringstream messages;
  toolkit::ScriptedOperator::Options options;
  options.shotsDir = site.shotsDir();
  options.output = &messages;
  toolkit::ScriptedOperator op(toolkit::parseScript(script), options);
  InProcessRun run;
  op.onFailure([&](const std::string& reason) { run.operatorFailure = reason; });
  op.start();
  run.outcome = meshost::RuleEngine().run("OV_CancelScrap.RuleInstance", host.objects(), host.ini(),
                                          wrap ? wrap(host.log()) : com::Ref<host::LogWriter>(host.log()));
  op.stop();
  com::unloadUnusedModules();
  run.messages = messages.str();
  return run;
}

}  // namespace

TEST(TransactionInProcess, NoReasonChosenPutsTheFocusOnTheReasonList) {
  SystemSite site;
  FocusAtCancel focus;
  qApp->installEventFilter(&focus);
  const InProcessRun run =
      runInProcess(site, "LOT-A001", "type txtComments no reason yet\nclick cmdOK\nclick cmdCancel\n");
  qApp->removeEventFilter(&focus);
  EXPECT_EQ(run.operatorFailure, "");
  EXPECT_EQ(run.outcome.result, "CANCEL");
  EXPECT_NE(run.messages.find("Please specify the 'Reason Code'!!"), std::string::npos) << run.messages;
  EXPECT_EQ(focus.focused, "cboReasonCode");
}

// Failed at 250 to 280: everything is committed and stays; the rollback finds nothing to undo.
// The fault: the log writer refuses the completion line of updateOV_LotStatus (statement 260), the
// one failure after the commit that reaches cmdOK_Click (the status procedure reports its own
// failures, and the message, the result and Hide cannot fail).
TEST(TransactionInProcess, FailureAfterTheCommitKeepsEverythingAndLeavesTheDialogOpen) {
  SystemSite site;
  const LogWrapper failingLine = [](com::Ref<host::LogWriter> hostLog) -> com::Ref<host::LogWriter> {
    return com::make<LogFailingOneLine>(std::move(hostLog), "{modOrvane.updateOV_LotStatus} Completed");
  };
  const InProcessRun run =
      runInProcess(site, "LOT-A001",
                   "pick cboReasonCode CS01\ntype txtComments after commit\nclick cmdOK\n"
                   "expect Cancel Scrap Successful !!\nclick cmdCancel\n",
                   failingLine);
  EXPECT_EQ(run.operatorFailure, "");
  ASSERT_TRUE(run.outcome.completed()) << run.outcome.summary();
  EXPECT_EQ(run.outcome.result, "CANCEL");  // not PASS: 270 was never reached

  const auto lines = site.logLines();
  EXPECT_EQ(errorLines(lines, "frmMain.cmdOK_Click"), std::vector<std::string>{"260"});
  EXPECT_EQ(lastErrorDetail(lines, "frmMain.cmdOK_Click", "Error Number="), "57");
  EXPECT_EQ(grep(lines, "[1] {frmMain.cmdCancel_Click} Completed...").size(), 1u);

  const std::string key = demoKey("0001");
  const LotRecords after = lotRecords(site, "LOT-A001");
  ASSERT_EQ(after.wip.size(), 1u);
  EXPECT_EQ(after.wip[0].key, key);
  EXPECT_EQ(after.reasons, (std::vector<ReasonRow>{{key, "CS01", "after commit"}}));
  EXPECT_EQ(after.lotScrap, "N");
  ASSERT_EQ(after.scraps.size(), 1u);
  EXPECT_EQ(after.scraps[0].deleteFlag, "Y");
  EXPECT_EQ(after.scraps[0].cancelKey, key);
  EXPECT_EQ(after.lotInfo.at(0), "W");  // written before its completion line failed
}

namespace {

const std::string FullPress =
    "pick cboReasonCode CS01\ntype txtComments first\nclick cmdOK\nexpect Cancel Scrap Successful\n";

std::int64_t sequenceValue(SystemSite& site) {
  return site.query("SELECT LAST_VALUE FROM MES_SEQUENCE WHERE NAME = 'MesGroupHisKey'")[0][0].toInteger();
}

}  // namespace

// The stale dialog: this workstation's operator has the dialog open on a lot while another
// workstation cancels its scrap; the late press is refused with Init's message and writes nothing.
TEST(TransactionInProcess, ALatePressOnALotCancelledMeanwhileIsRefusedAndWritesNothing) {
  SystemSite site;
  for (int round = 1; round <= 20; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const std::string lot = "LOT-S" + std::to_string(round);
    site.addScrappedLot(lot);
    RunResult other;
    const LogWrapper otherCancelsMeanwhile =
        [&](com::Ref<host::LogWriter> hostLog) -> com::Ref<host::LogWriter> {
      return com::make<LogTriggering>(std::move(hostLog), "{frmMain.cboReasonCode_Click} Completed", [&] {
        other = site.mesHost(site.workstationRun("WS02.1", lot, FullPress, "op02"));
      });
    };
    const std::int64_t sequenceBefore = sequenceValue(site);
    const InProcessRun run = runInProcess(
        site, lot, "pick cboReasonCode CS02\ntype txtComments late\nclick cmdOK\nclick cmdCancel\n",
        otherCancelsMeanwhile);
    ASSERT_EQ(other.exitCode, 0) << other.out << other.err;
    ASSERT_EQ(grep(other.lines(), "Result: "), std::vector<std::string>{"Result: PASS"});
    EXPECT_EQ(run.operatorFailure, "");
    EXPECT_EQ(run.outcome.result, "CANCEL");
    EXPECT_EQ(run.messages, "message: OV_CancelScrap: The lot is not scraped!!\\r\\n未执行过报废!!\n");

    // Only the other workstation's records: one key taken, one history record, one reason row.
    EXPECT_EQ(sequenceValue(site), sequenceBefore + 1);
    const LotRecords after = lotRecords(site, lot);
    ASSERT_EQ(after.wip.size(), 1u);
    EXPECT_EQ(after.wip[0].user, "op02");
    EXPECT_EQ(site.query("SELECT COUNT(*) FROM MES_TXN_REASON WHERE COMMENTS = 'late'")[0][0].toInteger(), 0);
    EXPECT_EQ(after.lotScrapChanges, (std::vector<AttributeChange>{{"Y", "N", "op02"}}));
    for (std::size_t r = 1; r < after.scraps.size(); ++r)
      EXPECT_EQ(after.scraps[r].cancelKey, after.wip[0].key);
    // The refused press left at once: an entry line, no completion line and no error block.
    const auto log = site.logLines();
    EXPECT_EQ(grep(log, "{frmMain.cmdOK_Click} Executing...").size(), static_cast<std::size_t>(round));
    EXPECT_TRUE(grep(log, "{frmMain.cmdOK_Click} Completed").empty());
  }
}

// Two presses that both pass OK's check: the other workstation cancels the lot while this one is
// between its key (120) and its history record (130). This press reads the lot again at 140 and
// finds it cancelled: it fails at 180 with its error block and alarm, keeps its history record
// and reason row as any press failed there does, and leaves the lot's one Lot_Scrap change, the
// other's, alone. The rollback of 310 also runs when the error block cannot be written, and the
// connection is left outside any transaction either way: another connection can write at once.
TEST(TransactionInProcess, APressThatLosesTheRaceFailsAt180AndChangesNothingOfTheOthers) {
  struct Case {
    const char* name;
    std::string refusedLine;  // a log line that cannot be written, "" for none
  };
  const std::vector<Case> cases = {
      {"error block written", ""},
      {"error block cannot be written", "{frmMain.cmdOK_Click} Completed with Error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SystemSite site;
    const auto alarms = site.startAlarmSubscriber(1, 30000, 10000);

    RunResult other;
    std::string writeAfterFailure = "(not tried)";
    const LogWrapper race = [&](com::Ref<host::LogWriter> hostLog) -> com::Ref<host::LogWriter> {
      com::Ref<host::LogWriter> log = std::move(hostLog);
      if (!c.refusedLine.empty()) log = com::make<LogFailingOneLine>(std::move(log), c.refusedLine);
      log = com::make<LogTriggering>(std::move(log), "{frmMain.cmdCancel_Click} Executing", [&] {
        try {
          // On SQLite an open transaction holds the write lock; the server names it.
          site.execute("UPDATE MES_LOT_INFO SET ModifyUser = ModifyUser WHERE LotId = 'LOT-A001'");
          writeAfterFailure = "written";
          if (test_support::SiteDatabaseFile::onPostgresql() &&
              site.query("SELECT COUNT(*) FROM pg_stat_activity WHERE datname = current_database() AND state "
                         "LIKE "
                         "'idle in transaction%'")[0][0]
                      .toInteger() > 0)
            writeAfterFailure = "a connection is left inside a transaction";
        } catch (const com::Failure& f) {
          writeAfterFailure = f.description();
        }
      });
      return com::make<LogTriggering>(std::move(log), "{modGroupHisKey.mGroupHisKey} Completed", [&] {
        other = site.mesHost(site.workstationRun("WS02.1", "LOT-A001", FullPress, "op02"));
      });
    };
    const InProcessRun run =
        runInProcess(site, "LOT-A001",
                     "pick cboReasonCode CS02\ntype txtComments lost\nclick cmdOK\nclick cmdCancel\n", race);
    ASSERT_EQ(grep(other.lines(), "Result: "), std::vector<std::string>{"Result: PASS"})
        << other.out << other.err;
    EXPECT_EQ(run.operatorFailure, "");
    EXPECT_EQ(run.outcome.result, "CANCEL");
    EXPECT_EQ(run.messages, "");
    EXPECT_EQ(writeAfterFailure, "written");

    const auto log = site.logLines();
    if (c.refusedLine.empty()) {
      EXPECT_EQ(errorLines(log, "frmMain.cmdOK_Click"), std::vector<std::string>{"180"});
      EXPECT_EQ(lastErrorDetail(log, "frmMain.cmdOK_Click", "Error Number="), "3197");
      // The dialog's event loop may already have seen the subscriber end.
      ASSERT_TRUE(alarms->state() == QProcess::NotRunning || alarms->waitForFinished(30000));
      EXPECT_EQ(alarms->exitCode(), 0);
      const std::string alarm = alarms->readAllStandardOutput().toStdString();
      EXPECT_NE(alarm.find("APP_Exception||frmMain|cmdOK_Click|180|OV_CancelScrap(WS01.1234)|"),
                std::string::npos)
          << alarm;
    } else {
      alarms->kill();
      alarms->waitForFinished();
    }

    const LotRecords after = lotRecords(site, "LOT-A001");
    ASSERT_EQ(after.wip.size(), 2u);
    // The other workstation recorded its history first, while this press waited at 120.
    const std::string wonKey = after.wip[0].key, lostKey = after.wip[1].key;
    EXPECT_EQ(after.wip[0].user, "op02");
    EXPECT_EQ(after.wip[1].user, "op01");
    ASSERT_EQ(after.scraps.size(), 1u);
    EXPECT_EQ(after.scraps[0].cancelKey, wonKey);
    EXPECT_EQ(after.scraps[0].cancelUser, "op02");
    EXPECT_EQ(
        site.query("SELECT COUNT(*) FROM MES_TXN_REASON WHERE GROUPHISTKEY = ?", {lostKey})[0][0].toInteger(),
        1);
    EXPECT_EQ(after.lotScrap, "N");
    EXPECT_EQ(after.lotScrapChanges, (std::vector<AttributeChange>{{"Y", "N", "op02"}}));
    EXPECT_EQ(after.lotInfo.at(0), "W");
  }
}

int main(int argc, char** argv) {
  // Test discovery runs this without the test environment: windows go offscreen all the same.
  if (!std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  toolkit::initApplicationFonts();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
