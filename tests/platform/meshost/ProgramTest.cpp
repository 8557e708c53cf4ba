// mes-host and mes-alarms as programs: a real site database, a registry file and the fixture rule
// plug-in in a temporary folder, windows offscreen, worked by the scripted operator.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zmq.hpp>

#include <regex>

#include "FileText.h"
#include "FixtureRule.h"
#include "HostProgram.h"
#include "HostProgramTest.h"

namespace {

using test_support::contains;
using test_support::ProgramRun;
using test_support::readFile;
using test_support::runProgram;
using test_support::splitLines;
using test_support::writeFile;

class MesHost : public meshost_test::HostProgramTest {
 protected:
  // Leaves a plain INI file and full.script in place, so a test writes only what it wants
  // different. The expected result "hello 中文|Beta|two" found in several tests comes from the three
  // input steps of this script.
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(HostProgramTest::SetUp());
    writeIni("");
    writeFile(m_dir / "full.script",
              "# types, picks, clicks, answers a message box, dumps, hides\n"
              "type txtInput hello 中文\n"
              "pick cboChoice Beta\n"
              "pick lvwItems two\n"
              "click cmdSend\n"
              "click cmdMessage\n"
              "dump fixture\n"
              "click cmdHide\n");
  }

  // Writes the whole file anew, so nothing from an earlier call remains. The extra text follows
  // the [Host] keys and has to open a section of its own, or its keys would belong to [Host].
  void writeIni(const std::string& extra) {
    writeFile(m_dir / "host.ini",
              "; test host\n[Host]\nClientId=WS-T\nLogFile=" + (m_dir / "host.log").string() + "\n" + extra);
  }

  // Uses full paths for the INI file, the script and the dump folder. An empty script name leaves
  // out both --script and --shots, which gives a run without an operator.
  ProgramRun runFixture(const QStringList& extra, const std::string& script = "full.script") {
    QStringList args{"run", meshost_fixture::ProgId};
    args << extra << "--ini" << QString::fromStdString((m_dir / "host.ini").string());
    if (!script.empty())
      args << "--script" << QString::fromStdString((m_dir / script).string()) << "--shots"
           << QString::fromStdString((m_dir / "shots").string());
    return host(args);
  }
};

TEST_F(MesHost, ScriptedRunWorksTheFixtureAndLogsInTheHostFormat) {
  const ProgramRun run = runFixture({"--lot", "LOT-A001", "--user", "op01"});
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_TRUE(contains(run.out, "message: Fixture: Hello\\r\\n你好")) << run.out;
  EXPECT_TRUE(contains(run.out, "Result: DONE|hello 中文|Beta|two|LOT-A001\n")) << run.out;
  EXPECT_TRUE(std::filesystem::exists(m_dir / "shots" / "fixture.json"));
  EXPECT_FALSE(contains(run.out, "operator: ")) << "the operator narrates only when asked";

  const std::vector<std::string> log = splitLines(readFile(m_dir / "host.log"));
  const std::regex format(R"(^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d{3} \[(-?\d+)\] (.*)$)");
  std::vector<std::string> texts;
  for (const std::string& line : log) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(line, m, format)) << line;
    texts.push_back("[" + m[1].str() + "] " + m[2].str());
  }
  auto at = [&](const std::string& text) {
    return std::find(texts.begin(), texts.end(), text) - texts.begin();
  };
  const auto pre = at("[1] {Fixture.PreExecute} lot LOT-A001");
  const auto sent = at("[1] {Fixture.cmdSend_Click} sent hello 中文");
  const auto indented = at("[3]     indented  second part");
  EXPECT_LT(pre, sent);
  EXPECT_EQ(indented, sent + 1);
  EXPECT_LT(indented, static_cast<long>(texts.size()));
}

TEST_F(MesHost, NarrateTellsEachOperatorStepInOrderWithTheMessagesAndTheResult) {
  const ProgramRun run = runFixture({"--lot", "LOT-A001", "--narrate"});
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  const std::vector<std::string> expected = {
      "operator: types \"hello 中文\" into txtInput",
      "operator: picks \"Beta\" in cboChoice",
      "operator: picks \"two\" in lvwItems",
      "operator: clicks cmdSend",
      "operator: clicks cmdMessage",
      "message: Fixture: Hello\\r\\n你好",
      "operator: sees a message box \"Fixture\":",
      "operator:     Hello",
      "operator:     你好",
      "operator: saves the controls of window \"Fixture LOT-A001\" as fixture.json",
      "operator: clicks cmdHide",
      "Result: DONE|hello 中文|Beta|two|LOT-A001"};
  EXPECT_EQ(run.lines(), expected);

  const ProgramRun withoutScript = runFixture({"--lot", "LOT-A001", "--narrate"}, "");
  EXPECT_EQ(withoutScript.exitCode, 2) << "there is nobody to narrate without --script";
  EXPECT_TRUE(contains(withoutScript.err, "--script")) << withoutScript.err;
}

TEST_F(MesHost, SubscriberReceivesWhatTheFixtureSends) {
  const std::string endpoint = test_support::freeTcpEndpoint();
  writeIni("[MessageBus]\nEndpoint=" + endpoint + "\nSubscriberWaitMs=20000\n");
  zmq::context_t context;
  zmq::socket_t subscriber(context, zmq::socket_type::sub);
  subscriber.set(zmq::sockopt::subscribe, meshost_fixture::Subject);
  subscriber.connect(endpoint);  // before the host binds: the host waits for this subscription

  const ProgramRun run = runFixture({"--lot", "LOT-A002"});
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  zmq::pollitem_t item{subscriber.handle(), 0, ZMQ_POLLIN, 0};
  ASSERT_GT(zmq::poll(&item, 1, std::chrono::milliseconds(10000)), 0);
  zmq::message_t subject;
  zmq::message_t message;
  ASSERT_TRUE(subscriber.recv(subject));
  ASSERT_TRUE(subscriber.recv(message));
  EXPECT_EQ(subject.to_string(), meshost_fixture::Subject);
  EXPECT_EQ(message.to_string(), "lot=LOT-A002;text=hello 中文");
}

TEST_F(MesHost, BusThatCannotBindIsLoggedOnceAndTheHostRunsWithout) {
  const std::string endpoint = test_support::freeTcpEndpoint();
  zmq::context_t context;
  zmq::socket_t squatter(context, zmq::socket_type::pub);
  squatter.bind(endpoint);
  writeIni("[MessageBus]\nEndpoint=" + endpoint + "\n");
  writeFile(m_dir / "hide.script", "click cmdHide\n");
  const ProgramRun run = runFixture({"--lot", "LOT-A001"}, "hide.script");
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_TRUE(contains(run.out, "Result: DONE||||LOT-A001"));
  const std::string log = readFile(m_dir / "host.log");
  const auto first = log.find(endpoint);
  ASSERT_NE(first, std::string::npos);
  EXPECT_EQ(log.find(endpoint, first + 1), std::string::npos);
  // and said once on stderr, as a warning: the run goes on.
  EXPECT_TRUE(contains(run.err, "mes-host: warning: ")) << run.err;
  EXPECT_EQ(run.err.find(endpoint), run.err.rfind(endpoint)) << run.err;
  EXPECT_NE(run.err.find(endpoint), std::string::npos) << run.err;
}

TEST_F(MesHost, SeveralLotsInOneProcessPrintOneResultEach) {
  const ProgramRun run = runFixture({"--lot", "LOT-A001", "--lot", "NO-SUCH-LOT", "--lot", "LOT-B001"});
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  std::vector<std::string> results;
  for (const std::string& line : run.lines())
    if (line.rfind("Result: ", 0) == 0) results.push_back(line);
  EXPECT_EQ(results, (std::vector<std::string>{"Result: DONE|hello 中文|Beta|two|LOT-A001",
                                               "Result: DONE|hello 中文|Beta|two|(none)",
                                               "Result: DONE|hello 中文|Beta|two|LOT-B001"}));
  // The missing lot is named, and the rule still ran with nothing selected.
  EXPECT_TRUE(contains(run.err, "NO-SUCH-LOT")) << run.err;
}

TEST_F(MesHost, FailuresGiveAClearMessageAndTheirExitStatus) {
  struct Case {
    const char* name;
    std::string ini;  // extra INI text
    QStringList args;
    std::string script;
    int exitCode;
    std::string message;  // in stdout or stderr
  };
  // Status 5 means that the rule itself failed, in either phase, and 3 that the operator could not
  // work the script to its end.
  const Case cases[] = {
      {"rule fails",
       "[Fixture]\nFail=PreExecute\n",
       {"--lot", "LOT-A001"},
       "full.script",
       5,
       "host: rule failed: 1234 fixture refused in PreExecute"},
      {"rule fails in Execute",
       "[Fixture]\nFail=Execute\n",
       {"--lot", "LOT-A001"},
       "full.script",
       5,
       "host: rule failed: 1234 fixture refused in Execute"},
      {"script step impossible", "", {"--lot", "LOT-A001"}, "bad.script", 3, "operator: "},
      {"script ends with the window open", "", {"--lot", "LOT-A001"}, "open.script", 3, "operator: "},
  };
  // The step is well formed but names an entry the list does not have, so it fails only when it is
  // carried out.
  writeFile(m_dir / "bad.script", "pick cboChoice NoSuchEntry\n");
  // No step closes the window, so the script runs out while the rule is still waiting.
  writeFile(m_dir / "open.script", "type txtInput left open\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    writeIni(c.ini);
    const ProgramRun run = runFixture(c.args, c.script);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.out << run.err;
    // The message has to be on stderr and, by the next check, not on stdout, so that a caller
    // reading results from stdout does not meet error text.
    EXPECT_TRUE(contains(run.err, c.message)) << run.out << run.err;
    EXPECT_FALSE(contains(run.out, c.message)) << run.out;
  }

  // The database, the lot and the INI file are all good here, so status 4 comes from the
  // unregistered name alone.
  QStringList unknown{"run",      "No.Such.Rule", "--lot",
                      "LOT-A001", "--ini",        QString::fromStdString((m_dir / "host.ini").string())};
  const ProgramRun notCreated = host(unknown);
  EXPECT_EQ(notCreated.exitCode, 4);
  EXPECT_TRUE(contains(notCreated.err, "host: rule not created: ")) << notCreated.out << notCreated.err;
  EXPECT_TRUE(contains(notCreated.err, "No.Such.Rule")) << notCreated.err;
  EXPECT_EQ(notCreated.out, "");

  const ProgramRun noIni =
      host({"run", meshost_fixture::ProgId, "--lot", "LOT-A001", "--ini", "missing.ini"});
  EXPECT_EQ(noIni.exitCode, 2);
  EXPECT_TRUE(contains(noIni.err, "missing.ini")) << noIni.err;

  // The INI file is there, so the missing --lot is what makes this a usage error.
  const ProgramRun noLot = host({"run", meshost_fixture::ProgId, "--ini", "host.ini"});
  EXPECT_EQ(noLot.exitCode, 2);
}

TEST_F(MesHost, InitNeedsAUsableDatabase) {
  const ProgramRun noSetting = host({"init"}, {{"MES_DATABASE", ""}});  // "" removes it
  EXPECT_EQ(noSetting.exitCode, 2);
  EXPECT_TRUE(contains(noSetting.err, "MES_DATABASE")) << noSetting.err;
  // SQLite creates a missing file but no missing folders, so this database cannot be opened.
  const ProgramRun badFolder =
      host({"init"}, {{"MES_DATABASE", "sqlite:" + (m_dir / "no" / "such" / "folder" / "site.db").string()}});
  EXPECT_EQ(badFolder.exitCode, 2) << badFolder.out << badFolder.err;
  EXPECT_FALSE(badFolder.err.empty());
  // Initialising twice is refused, not silently merged.
  EXPECT_EQ(host({"init"}).exitCode, 1);
}

TEST_F(MesHost, RegisterAndUnregisterTheModule) {
  // The set-up has registered the module already, so this is the state that unregister has to
  // undo.
  EXPECT_TRUE(contains(readFile(m_dir / "registry"), meshost_fixture::ProgId));
  EXPECT_EQ(host({"unregister", FIXTURE_RULE_MODULE}).exitCode, 0);
  EXPECT_FALSE(contains(readFile(m_dir / "registry"), meshost_fixture::ProgId));
  EXPECT_EQ(host({"register", (m_dir / "missing.so").string().c_str()}).exitCode, 1);
}

// A registry left writable by everyone let an ordinary user have its own library run by the next
// run, as the user running the host: such a registry, and such a module, are refused and named.
TEST_F(MesHost, RegistryOrModuleOthersCouldWriteIsRefused) {
  const std::filesystem::path registry = m_dir / "registry";
  ASSERT_EQ(::chmod(registry.c_str(), 0666), 0);
  const ProgramRun run = runFixture({"--lot", "LOT-A001"});
  EXPECT_EQ(run.exitCode, 4) << run.out << run.err;
  EXPECT_TRUE(contains(run.err, "host: rule not created: ")) << run.err;
  EXPECT_TRUE(contains(run.err, "registry " + registry.string() + ": not trusted: file " + registry.string() +
                                    " is writable by everyone (mode 0666)"))
      << run.err;
  EXPECT_FALSE(contains(run.out, "Result:")) << run.out;
  ASSERT_EQ(::chmod(registry.c_str(), 0600), 0);

  const std::filesystem::path open = m_dir / "open";
  std::filesystem::create_directory(open);
  ASSERT_EQ(::chmod(open.c_str(), 0777), 0);
  std::filesystem::copy_file(FIXTURE_RULE_MODULE, open / "rule.so");
  const ProgramRun reg = host({"register", QString::fromStdString((open / "rule.so").string())});
  EXPECT_EQ(reg.exitCode, 1) << reg.out << reg.err;
  EXPECT_TRUE(contains(reg.err, "cannot register module " + (open / "rule.so").string() +
                                    ": not trusted: folder " + open.string() +
                                    " is writable by everyone (mode 0777)"))
      << reg.err;
  EXPECT_EQ(runFixture({"--lot", "LOT-A001"}).exitCode, 0);  // the registry as it was
}

TEST_F(MesHost, RegisterMakesItsFoldersPrivateWhateverTheUmask) {
  const std::filesystem::path config = m_dir / "config";
  const std::string registry = (config / "mes" / "registry").string();
  const mode_t before = ::umask(0);  // the program inherits it
  const ProgramRun reg = host({"register", FIXTURE_RULE_MODULE}, {{"MES_REGISTRY", registry}});
  ::umask(before);
  ASSERT_EQ(reg.exitCode, 0) << reg.err;
  const auto mode = [](const std::filesystem::path& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
  };
  EXPECT_EQ(mode(config), 0700u);
  EXPECT_EQ(mode(config / "mes"), 0700u);
  EXPECT_EQ(mode(registry), 0600u);
}

TEST_F(MesHost, HistoryGroupsOneTransactionsRecords) {
  // What one cancel-scrap transaction writes, put in place through the site's own tables.
  const std::string key = "051.0000000000000000000000000001.021.0001.WS-T";
  // The statements have to stay in this order and in one sqlite3 call: last_insert_rowid() gives
  // the id of the history row inserted just before, and only on the same connection. The attribute
  // row has no group key and is tied to the transaction by that id alone. The records carry
  // different seconds, so equal times cannot be what groups them. The UPDATE needs a scrap row of
  // LOT-A001 in the site data; without one it would change nothing and still succeed.
  const std::string sql =
      "INSERT INTO FW_WIP_HISTORY (LOTID, RULE_NAME, USER_NAME, GROUPHISTKEY, REASON_CODE, DESCRIPTION, "
      "COMMENTS, "
      "TXN_TIME) VALUES ('LOT-A001', 'OV_CancelScrap', 'op01', '" +
      key +
      "', 'CS01', 'd', 'c', '2026-01-01 10:00:00');"
      "INSERT INTO FW_ATTRIBUTE_HISTORY (LOTID, NAME, OLD_VALUE, NEW_VALUE, USER_NAME, HISTORY_ID, TXN_TIME) "
      "VALUES ('LOT-A001', 'Lot_Scrap', 'Y', 'N', 'op01', last_insert_rowid(), '2026-01-01 10:00:01');"
      "INSERT INTO MES_TXN_REASON (GROUPHISTKEY, REASONCODE, COMMENTS) VALUES ('" +
      key +
      "', 'CS01', 'c');"
      "UPDATE MES_SCRAP SET DELETEFLAG = 'Y', GROUPHISTKEY_CANCEL = '" +
      key + "', CANCELDATE = '2026-01-01 10:00:02', CANCELUSER = 'op01' WHERE SCRAPLOTID = 'LOT-A001';";
  const ProgramRun sqlite = runProgram(
      "sqlite3", {QString::fromStdString((m_dir / "site.db").string()), QString::fromStdString(sql)},
      m_dir.path());
  ASSERT_EQ(sqlite.exitCode, 0) << sqlite.err;

  const ProgramRun history = host({"history", "LOT-A001"});
  ASSERT_EQ(history.exitCode, 0) << history.err;
  // The searches below start from this heading, so that text printed before it cannot satisfy
  // them.
  const auto group = history.out.find("Group history key " + key);
  ASSERT_NE(group, std::string::npos) << history.out;
  const auto wip = history.out.find("wip history", group);
  const auto attribute = history.out.find("Lot_Scrap \"Y\" -> \"N\" by op01", group);
  // Starts behind the attribute record, so an earlier "reason", such as one in the wip history
  // record, is not taken for the reason row. If the attribute was not found, this search finds
  // nothing either.
  const auto reason = history.out.find("reason", attribute);
  const auto scrap = history.out.find("scrap cancelled 2026-01-01 10:00:02", group);
  EXPECT_NE(wip, std::string::npos) << history.out;
  EXPECT_NE(attribute, std::string::npos) << history.out;
  EXPECT_NE(reason, std::string::npos) << history.out;
  EXPECT_NE(scrap, std::string::npos) << history.out;
  // A second heading would mean that the records were split into several groups.
  EXPECT_EQ(history.out.find("Group history key", group + 1), std::string::npos) << history.out;

  // A lot gone from the host keeps its history; a lot in the host may have none; a lot with
  // neither is refused.
  const ProgramRun removed = runProgram(
      "sqlite3",
      {QString::fromStdString((m_dir / "site.db").string()), "DELETE FROM FW_LOT WHERE LOTID = 'LOT-A001';"},
      m_dir.path());
  ASSERT_EQ(removed.exitCode, 0) << removed.err;
  struct Case {
    const char* lot;
    int exitCode;
    std::string out;  // a part of stdout
    // When this is empty, stderr has to be empty too; it is not merely left unchecked.
    std::string err;  // a part of stderr, or "" for none
  };
  // LOT-A001 has been deleted from FW_LOT by now but keeps its records, LOT-B001 is the reverse,
  // and the last one has neither. Only having neither is an error.
  const Case cases[] = {
      {"LOT-A001", 0, "Group history key " + key, ""},
      {"LOT-B001", 0, "(no records)", ""},
      {"NO-SUCH-LOT", 1, "", "mes-host: lot NO-SUCH-LOT is not in the host and has no records"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lot);
    const ProgramRun run = host({"history", c.lot});
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
    EXPECT_TRUE(contains(run.out, c.out)) << run.out;
    if (c.err.empty())
      EXPECT_EQ(run.err, "");
    else
      EXPECT_TRUE(contains(run.err, c.err)) << run.err;
  }
}

}  // namespace
