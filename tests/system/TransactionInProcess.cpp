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

#include "SystemSite.h"
#include "TransactionRecords.h"
#include "com/ComObject.h"
#include "com/Failure.h"
#include "com/Loader.h"
#include "host/LogWriter.h"
#include "meshost/Host.h"
#include "meshost/HostObjects.h"
#include "meshost/IniFile.h"
#include "meshost/LogFile.h"
#include "meshost/RuleEngine.h"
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

int main(int argc, char** argv) {
  // Test discovery runs this without the test environment: windows go offscreen all the same.
  if (!std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  toolkit::initApplicationFonts();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
