// The procedure trace and the exception alarm, with the real log file, the real host objects and a
// real subscriber on the host's message bus.
#include <QTemporaryDir>

#include <chrono>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <zmq.hpp>

#include <gtest/gtest.h>

#include "RuleWorkstation.h"
#include "com/Strings.h"
#include "diagnostics/ExceptionAlarm.h"
#include "diagnostics/ProcedureTrace.h"
#include "diagnostics/TracedProcedure.h"
#include "hostobjects/Host.h"
#include "hostobjects/HostObjects.h"
#include "hostobjects/LogFile.h"
#include "hostobjects/MessageBus.h"
#include "meslib/MesLibrary.h"
#include "module/ModuleReferences.h"
#include "sitestore/LotStore.h"

namespace {

using namespace std::chrono_literals;

// A workstation: a host with its log, a message bus on a free loopback port (or none), the site
// database, and a subscriber listening on the bus. The rule's module-level references point at it.
class Workstation {
 public:
  explicit Workstation(bool withBus = true)
      : m_ws({.content = test_support::SiteDatabaseFile::Content::SchemaOnly, .messageBus = withBus}) {
    m_ws.supplyRuleReferences();
    if (withBus) {
      m_subscriber.set(zmq::sockopt::subscribe, "");
      m_subscriber.connect(m_ws.host().bus()->endpoint());
      EXPECT_TRUE(m_ws.host().bus()->waitForSubscribers(1, 5000ms));
    }
  }

  std::vector<std::string> logLines() const { return m_ws.logLines(); }

  // The next message on the bus: subject and text, or nothing within the wait.
  std::optional<std::pair<std::string, std::string>> receive(std::chrono::milliseconds wait = 5000ms) {
    m_subscriber.set(zmq::sockopt::rcvtimeo, static_cast<int>(wait.count()));
    zmq::message_t subject, message;
    if (!m_subscriber.recv(subject)) return std::nullopt;
    EXPECT_TRUE(m_subscriber.get(zmq::sockopt::rcvmore));
    EXPECT_TRUE(m_subscriber.recv(message));
    return std::make_pair(subject.to_string(), message.to_string());
  }

  // Proves the bus carries nothing more: a marker sent now is the next message to arrive.
  void expectNothingSentBefore() {
    m_ws.host().bus()->SendNoReply("Marker", "end");
    auto next = receive();
    ASSERT_TRUE(next);
    EXPECT_EQ(next->first, "Marker");
  }

 private:
  test_support::RuleWorkstation m_ws;
  zmq::context_t m_context;
  zmq::socket_t m_subscriber{m_context, zmq::socket_type::sub};
};

struct ErrorBlockCase {
  const char* module;
  const char* procedure;
  std::int32_t line;
  std::int32_t number;
  const char* description;
  std::vector<std::string> block;  // the five lines, "[3] ..."
  const char* alarmField8;
};

// Shown in the test's name: the procedure and the failure it records.
void PrintTo(const ErrorBlockCase& c, std::ostream* out) {
  *out << c.module << "." << c.procedure << " line " << c.line << " error " << c.number;
}

class ErrorBlock : public ::testing::TestWithParam<ErrorBlockCase> {};

TEST_P(ErrorBlock, IsWrittenWholeAndAlarmedWithEveryField) {
  const ErrorBlockCase& c = GetParam();
  Workstation ws;
  diagnostics::LogProcEnd(c.module, c.procedure, c.number, c.description, c.line);

  EXPECT_EQ(ws.logLines(), c.block);

  auto alarm = ws.receive();
  ASSERT_TRUE(alarm) << "no alarm received";
  EXPECT_EQ(alarm->first, "AlarmEvent");
  const std::vector<std::string> fields = com::text::split(alarm->second, '|');
  ASSERT_GE(fields.size(), 9u) << alarm->second;
  EXPECT_EQ(fields[0], "APP_Exception");
  EXPECT_EQ(fields[1], "");
  EXPECT_EQ(fields[2], c.module);
  EXPECT_EQ(fields[3], c.procedure);
  EXPECT_EQ(fields[4], std::to_string(c.line));
  EXPECT_EQ(fields[5], "OV_CancelScrap(WS01.1234)");
  EXPECT_TRUE(std::regex_match(fields[6], std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)"))) << fields[6];
  // Field 8 and what follows it: the description is sent as it is, "|" included.
  std::string rest;
  for (std::size_t i = 7; i < fields.size(); ++i) rest += (i > 7 ? "|" : "") + fields[i];
  EXPECT_EQ(rest, std::string(c.alarmField8) + "|");
  EXPECT_EQ(alarm->second.back(), '|');
}

const std::string Indent22(22, ' ');

INSTANTIATE_TEST_SUITE_P(
    Cases, ErrorBlock,
    ::testing::Values(
        ErrorBlockCase{"modMain",
                       "GetReasonCodes",
                       150,
                       3021,
                       "No current record",
                       {"[3] {modMain.GetReasonCodes} Completed with Error...",
                        "[3] " + Indent22 + "AP/Version=OV_CancelScrap/1.2.4",
                        "[3] " + Indent22 + "Error Line=150", "[3] " + Indent22 + "Error Number=3021",
                        "[3] " + Indent22 + "Error Description=No current record"},
                       "3021-No current record"},
        // Database errors are often negative: the sign is kept, in the log and in field 8.
        ErrorBlockCase{"frmMain",
                       "cmdOK_Click",
                       230,
                       -19,
                       "constraint failed",
                       {"[3] {frmMain.cmdOK_Click} Completed with Error...",
                        "[3] " + std::string(19, ' ') + "AP/Version=OV_CancelScrap/1.2.4",
                        "[3] " + std::string(19, ' ') + "Error Line=230",
                        "[3] " + std::string(19, ' ') + "Error Number=-19",
                        "[3] " + std::string(19, ' ') + "Error Description=constraint failed"},
                       "-19-constraint failed"},
        // An empty description still has its line, and field 8 ends with "-".
        ErrorBlockCase{"modOrvane",
                       "getUserName",
                       50,
                       91,
                       "",
                       {"[3] {modOrvane.getUserName} Completed with Error...",
                        "[3] " + std::string(21, ' ') + "AP/Version=OV_CancelScrap/1.2.4",
                        "[3] " + std::string(21, ' ') + "Error Line=50",
                        "[3] " + std::string(21, ' ') + "Error Number=91",
                        "[3] " + std::string(21, ' ') + "Error Description="},
                       "91-"},
        // A "|" inside the description is not escaped: the alarm splits into more fields.
        ErrorBlockCase{"RuleInstance",
                       "Execute",
                       200,
                       6,
                       "Overflow|Language=99999",
                       {"[3] {RuleInstance.Execute} Completed with Error...",
                        "[3] " + std::string(20, ' ') + "AP/Version=OV_CancelScrap/1.2.4",
                        "[3] " + std::string(20, ' ') + "Error Line=200",
                        "[3] " + std::string(20, ' ') + "Error Number=6",
                        "[3] " + std::string(20, ' ') + "Error Description=Overflow|Language=99999"},
                       "6-Overflow|Language=99999"}),
    [](const ::testing::TestParamInfo<ErrorBlockCase>& info) {
      return std::string(info.param.module) + "_" + info.param.procedure;
    });

TEST(Trace, CompletionIsTwoLinesAtLevelOneAndNoAlarm) {
  Workstation ws;
  diagnostics::TracedProcedure proc("frmMain", "cmdCancel_Click");
  try {
    proc.at(30);
    proc.LogStart();
    proc.at(40);
  } catch (...) {
    proc.Fail();
  }
  proc.at(60);
  proc.LogEnd();
  EXPECT_EQ(ws.logLines(), (std::vector<std::string>{"[1] {frmMain.cmdCancel_Click} Executing...",
                                                     "[1] {frmMain.cmdCancel_Click} Completed..."}));
  ws.expectNothingSentBefore();
}

TEST(Trace, RecordedFailureSurvivesTheAlarmAndNamesTheFailedStatement) {
  Workstation ws;
  diagnostics::TracedProcedure proc("modGroupHisKey", "mGroupHisKey");
  try {
    proc.at(30);
    proc.LogStart();
    proc.at(40);
    com::raise(1001, "OV_X Not Found...");
    proc.at(50);
  } catch (...) {
    proc.Fail();
  }
  proc.at(160);
  proc.LogEnd();
  EXPECT_TRUE(proc.Failed());
  EXPECT_EQ(proc.Err().Number, 1001);
  EXPECT_EQ(proc.Err().Description, "OV_X Not Found...");
  EXPECT_EQ(proc.Err().Line, 40);
  const auto lines = ws.logLines();
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0], "[1] {modGroupHisKey.mGroupHisKey} Executing...");  // the entry line has no indent
  EXPECT_EQ(lines[3], "[3] " + std::string(27, ' ') + "Error Line=40");
  auto alarm = ws.receive();
  ASSERT_TRUE(alarm);
  EXPECT_EQ(
      alarm->second.rfind("APP_Exception||modGroupHisKey|mGroupHisKey|40|OV_CancelScrap(WS01.1234)|", 0), 0u)
      << alarm->second;
}

TEST(Alarm, WithoutBusTheBlockIsWrittenAndNothingIsSent) {
  Workstation ws(/*withBus=*/false);
  ASSERT_TRUE(gFWObjects->MessageBus().isNothing());
  diagnostics::LogProcEnd("modMain", "GetReasonCodes", 5, "x", 150);
  EXPECT_EQ(ws.logLines().size(), 5u);
}

TEST(Alarm, WithoutDatabaseObjectOrServerTimeNothingIsSentAndTheBlockIsComplete) {
  Workstation ws;
  // No database object at all.
  gMesDb = nullptr;
  diagnostics::LogProcEnd("modMain", "GetReasonCodes", 5, "x", 150);
  EXPECT_EQ(ws.logLines().size(), 5u);
  ws.expectNothingSentBefore();

  // A database object whose server time fails (never connected), writing to the same log: the
  // failing alarm adds no line of its own there either.
  gMesDb = meslib::createMesDatabase();
  gMesDb->SetLogFileName(gLogFile->LogFileName());
  diagnostics::LogProcEnd("modMain", "GetReasonCodes", 5, "x", 150);
  const auto lines = ws.logLines();
  EXPECT_EQ(lines.size(), 10u);
  EXPECT_EQ(lines.back(), "[3] " + Indent22 + "Error Description=x");
  ws.expectNothingSentBefore();
}

TEST(Alarm, WithoutFrameworkObjectsItEndsSilently) {
  Workstation ws;
  gFWObjects = nullptr;
  EXPECT_NO_THROW(diagnostics::SendExceptionAlarm("OV_CancelScrap", "m", "p", "10", "5-x"));
}

TEST(Trace, WithoutLogWriterTheExitBlockFailsOutOfTheProcedure) {
  Workstation ws;
  gLogFile = nullptr;
  auto traced = [] {
    diagnostics::TracedProcedure proc("RuleInstance", "PreExecute");
    try {
      proc.at(30);
      proc.LogStart();  // fails: no log writer
    } catch (...) {
      proc.Fail();
    }
    EXPECT_EQ(proc.Err().Number, 91);
    EXPECT_EQ(proc.Err().Line, 30);
    proc.at(130);
    proc.LogEnd();  // fails again, and this one is not caught
  };
  try {
    traced();
    FAIL() << "the exit block's failure did not leave the procedure";
  } catch (const com::Failure& failure) {
    EXPECT_EQ(failure.number(), 91);
  }
}

// The host's real message bus, noting for each alarm how many lines the log held when it was sent.
// The moment of sending cannot be seen from a subscriber; the message still goes out on the bus.
class BusNotingTheLog final : public com::ComObject<host::FwMessageBus> {
 public:
  BusNotingTheLog(com::Ref<host::FwMessageBus> real, const test_support::RuleWorkstation& ws)
      : m_real(std::move(real)), m_ws(ws) {}
  std::vector<std::size_t> logLinesAtEachSend;
  void SendNoReply(const std::string& subject, const std::string& message) override {
    logLinesAtEachSend.push_back(m_ws.logLines().size());
    m_real->SendNoReply(subject, message);
  }

 private:
  com::Ref<host::FwMessageBus> m_real;
  const test_support::RuleWorkstation& m_ws;
};

TEST(Alarm, OneAlarmPerErrorBlockSentAfterTheBlocksLines) {
  test_support::RuleWorkstation ws(
      {.content = test_support::SiteDatabaseFile::Content::SchemaOnly, .messageBus = true});
  ws.supplyRuleReferences();
  const com::Ref<host::FwObjects> hostObjects = gFWObjects;
  auto bus = com::make<BusNotingTheLog>(hostObjects->MessageBus(), ws);
  gFWObjects = com::make<meshost::HostObjects>(std::make_shared<meshost::LotStore>(ws.host().database()),
                                               hostObjects->UserManager(), bus, hostObjects->Client());

  // A failing traced procedure: entry line, then the five lines of its block, then the alarm.
  {
    diagnostics::TracedProcedure proc("frmMain", "cmdOK_Click");
    try {
      proc.at(30);
      proc.LogStart();
      proc.at(220);
      com::raise(-1, "server time unavailable");
    } catch (...) {
      proc.Fail();
    }
    proc.at(290);
    proc.LogEnd();
  }
  EXPECT_EQ(bus->logLinesAtEachSend, (std::vector<std::size_t>{6}));
  // A second block: its own alarm, again after all of its lines.
  diagnostics::LogProcEnd("modMain", "GetReasonCodes", 5, "x", 150);
  EXPECT_EQ(bus->logLinesAtEachSend, (std::vector<std::size_t>{6, 11}));
  // A completion sends nothing.
  diagnostics::LogProcEnd("modMain", "GetReasonCodes", 0, "", 150);
  EXPECT_EQ(bus->logLinesAtEachSend.size(), 2u);
  gFWObjects = nullptr;
}

TEST(Trace, IndentCountsCharactersNotBytes) {
  EXPECT_EQ(diagnostics::ErrorIndent("modMain", "GetReasonCodes"), std::string(22, ' '));
  EXPECT_EQ(diagnostics::ErrorIndent("模块", "过程"), std::string(5, ' '));
}

}  // namespace
