// A workstation as an operator gets one: the ClientId the host takes (checked against the group
// history key at start, or built from the host name), `mes-host setup DIR` and the warning for a
// caption folder without caption files, and `mes-host lots`.
#include <gtest/gtest.h>

#include <regex>

#include "FileText.h"
#include "HostProgramTest.h"
#include "SiteDatabaseFile.h"
#include "TempFolder.h"
#include "cancelscrap/GroupHisKey.h"
#include "com/Failure.h"
#include "hostobjects/Host.h"
#include "hostobjects/HostClient.h"
#include "hostobjects/HostObjects.h"
#include "meslib/MesLibrary.h"

namespace {

using test_support::contains;
using test_support::ProgramRun;
using test_support::readFile;
using test_support::TempFolder;
using test_support::writeFile;

// The default always fits the key and reads back whole from it, whatever the host name; the
// number tells apart the workstations (INI files) of one host.
TEST(ClientId, TheDefaultFitsTheKeyForAnyHostName) {
  const std::filesystem::path ini = "/home/op/ws/host.ini";
  const std::string twenty = "ws-final-assembly-02";
  struct Case {
    std::string hostName;
    std::string prefix;  // the default before its "."
  };
  const Case cases[] = {
      {twenty, twenty}, {twenty + "-hall-7.site.example", twenty},  // cut to 20, the domain left out
      {"ws01", "ws01"}, {"a+b", "a-b"},                             // "+" is the key's padding
      {"", ""},         {"工作站一号", "工作站一号"},               // characters, not bytes, count
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hostName);
    const std::string id = meshost::defaultClientId(c.hostName, ini);
    ASSERT_EQ(id.rfind(c.prefix + ".", 0), 0u) << id;
    EXPECT_TRUE(std::regex_match(id.substr(c.prefix.size() + 1), std::regex("[0-9]{1,5}"))) << id;
    EXPECT_EQ(meshost::unusableClientId(id), std::nullopt) << id;
    const auto parts = cancelscrap::parseGroupHisKey("051.1.021.0001." + cancelscrap::clientField(id));
    ASSERT_TRUE(parts);
    EXPECT_EQ(parts->clientId, id);
  }
  EXPECT_EQ(meshost::defaultClientId(twenty, ini), meshost::defaultClientId(twenty, ini));
  EXPECT_NE(meshost::defaultClientId(twenty, ini), meshost::defaultClientId(twenty, "/home/op/ws2/host.ini"));
}

TEST(ClientId, OnlyWhatTheKeyHoldsAndReadsBackIsUsable) {
  const std::string twenty(20, 'A');
  for (const std::string& fits : {std::string(""), std::string("WS-ASSY.01"), std::string("ABCDE"),
                                  twenty + ".12345", std::string("PC7.88")})
    EXPECT_EQ(meshost::unusableClientId(fits), std::nullopt) << fits;
  struct Refused {
    std::string clientId;
    std::string says;
  };
  const Refused refused[] = {
      {"WS-ASSY-01",
       "does not fit the group history key: at most 20 characters before its first \".\" and 5 "
       "after it, or 5 in all without a \".\""},
      {twenty + "A.1", "does not fit"},
      {"WS.123456", "does not fit"},
      {"WS+1.01", "holds \"+\""},
      {"WS.1+", "holds \"+\""},
  };
  for (const Refused& r : refused) {
    const std::optional<std::string> problem = meshost::unusableClientId(r.clientId);
    ASSERT_TRUE(problem) << r.clientId;
    EXPECT_TRUE(contains(*problem, "ClientId \"" + r.clientId + "\" ")) << *problem;
    EXPECT_TRUE(contains(*problem, r.says)) << *problem;
  }
}

// What the host makes of [Host] ClientId when it opens: the value when it fits, the empty id for
// "ClientId=", the default without the key, and failure 5 naming file, value and limits, before
// the log is opened, for one the key cannot hold.
TEST(ClientId, TheHostTakesRefusesOrBuildsItAtStart) {
  TempFolder dir;
  test_support::SiteDatabaseFile site;
  site.use();
  const std::filesystem::path ini = dir / "host.ini";
  const std::string log = "LogFile=" + (dir / "host.log").string() + "\n";
  struct Case {
    std::string hostSection;
    std::optional<std::string> clientId;  // nothing: refused
  };
  const Case cases[] = {
      {"ClientId=WS-ASSY.01\n", "WS-ASSY.01"}, {"ClientId=\n", ""},
      {"", meshost::defaultClientId(ini)},     {"ClientId=WS-ASSY-01\n", std::nullopt},
      {"ClientId=WS+1.01\n", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hostSection);
    std::filesystem::remove(dir / "host.log");
    writeFile(ini, "[Host]\n" + c.hostSection + log);
    try {
      meshost::Host host({ini, "op01", {}});
      ASSERT_TRUE(c.clientId) << "not refused";
      EXPECT_EQ(host.objects()->Client()->ClientId(), *c.clientId);
    } catch (const com::Failure& failure) {
      ASSERT_FALSE(c.clientId) << failure.description();
      EXPECT_EQ(failure.number(), com::failures::InvalidArgument);
      EXPECT_TRUE(contains(failure.description(), ini.string())) << failure.description();
      EXPECT_TRUE(contains(failure.description(), "ClientId \"")) << failure.description();
      EXPECT_FALSE(std::filesystem::exists(dir / "host.log"));
    }
  }
}

class Workstation : public meshost_test::HostProgramTest {
 protected:
  ProgramRun setup(QStringList args) { return host(QStringList{"setup"} << args); }
  ProgramRun run(const std::filesystem::path& ini, const std::string& script) {
    writeFile(m_dir / "run.script", script);
    return host({"run", "MesHostFixture.Rule", "--lot", "LOT-A001", "--ini",
                 QString::fromStdString(ini.string()), "--script",
                 QString::fromStdString((m_dir / "run.script").string())});
  }
};

// setup makes a workstation the host opens without a word: its INI names DIR's caption folder,
// which holds the program's caption files, and the log in DIR; the printed run command names it.
TEST_F(Workstation, SetupMakesAWorkstationThatRunsAsItIs) {
  const ProgramRun made = setup({"ws", "--environment", "LINE1", "--client-id", "WS-A.01"});
  ASSERT_EQ(made.exitCode, 0) << made.err;
  EXPECT_EQ(made.err, "");
  const std::filesystem::path ws = m_dir / "ws";
  const std::string ini = readFile(ws / "host.ini");
  for (const std::string& line :
       {"RootPath=" + ws.string() + "/", std::string("Environment=LINE1"), std::string("ClientId=WS-A.01"),
        "LogFile=" + (ws / "mes-host.log").string()})
    EXPECT_TRUE(contains(ini, "\n" + line + "\n")) << line << "\n" << ini;
  EXPECT_TRUE(contains(ini, "\n;Endpoint=")) << "no bus unless asked for";
  for (const char* file : {"Charset_BIG5.ini", "Charset_EN.ini"})
    EXPECT_EQ(readFile(ws / "LINE1" / "INI" / file),
              readFile(std::filesystem::path(MES_DATA_DIR) / "INI" / file));
  EXPECT_TRUE(contains(
      made.out, " run OV_CancelScrap.RuleInstance --ini " + (ws / "host.ini").string() + " --lot LOT-A001\n"))
      << made.out;
  EXPECT_TRUE(contains(made.out, "  --script ")) << made.out;

  const ProgramRun ran = run(ws / "host.ini", "click cmdHide\n");
  EXPECT_EQ(ran.exitCode, 0) << ran.err;
  EXPECT_EQ(ran.err, "");
  EXPECT_TRUE(std::filesystem::exists(ws / "mes-host.log"));

  // Without --client-id: the host's default, which the INI then holds.
  const ProgramRun byDefault = setup({"ws2", "--endpoint", "ipc://bus"});
  ASSERT_EQ(byDefault.exitCode, 0) << byDefault.err;
  const std::string ini2 = readFile(m_dir / "ws2" / "host.ini");
  EXPECT_TRUE(contains(ini2, "\nClientId=" + meshost::defaultClientId(m_dir / "ws2" / "host.ini") + "\n"))
      << ini2;
  EXPECT_TRUE(contains(ini2, "\nEndpoint=ipc://bus\n")) << ini2;
  EXPECT_TRUE(std::filesystem::is_directory(m_dir / "ws2" / "PROD" / "INI"));
}

TEST_F(Workstation, SetupRefusesWhatTheWorkstationCannotTake) {
  ASSERT_EQ(setup({"ws"}).exitCode, 0);
  writeFile(m_dir / "ws" / "host.ini", "; kept\n");
  struct Case {
    QStringList args;
    std::string says;
  };
  const Case cases[] = {
      {{"ws"}, "ws/host.ini already exists; --force replaces it"},
      {{"other", "--client-id", "WS-ASSY-01"}, "--client-id: ClientId \"WS-ASSY-01\" does not fit"},
      {{"other", "--client-id", "A+B"}, "holds \"+\""},
      {{"other", "--environment", "../up"}, "--environment \"../up\" cannot name a folder"},
      {{"other", "--endpoint", "tcp://a\nEndpoint=tcp://b"}, "setup: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.join(' ').toStdString());
    const ProgramRun refused = setup(c.args);
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_TRUE(contains(refused.err, c.says)) << refused.err;
    EXPECT_EQ(refused.out, "");
  }
  EXPECT_EQ(readFile(m_dir / "ws" / "host.ini"), "; kept\n");
  EXPECT_FALSE(std::filesystem::exists(m_dir / "other" / "host.ini"));

  const ProgramRun forced = setup({"ws", "--force"});
  EXPECT_EQ(forced.exitCode, 0) << forced.err;
  EXPECT_TRUE(contains(readFile(m_dir / "ws" / "host.ini"), "\n[Host]\n"));
}

// A caption folder the INI points to without a caption file is said on stderr and in the log; a
// RootPath without its "/" is named as the likely cause. The run goes on.
TEST_F(Workstation, ACaptionFolderWithoutCaptionFilesIsAWarning) {
  ASSERT_EQ(setup({"ws", "--environment", "TEST"}).exitCode, 0);
  const std::filesystem::path ini = m_dir / "ws" / "host.ini";
  std::string text = readFile(ini);
  const std::string root = "RootPath=" + (m_dir / "ws").string() + "/";
  text.replace(text.find(root), root.size(), "RootPath=" + (m_dir / "ws").string());
  writeFile(ini, text);

  const ProgramRun ran = run(ini, "click cmdHide\n");
  EXPECT_EQ(ran.exitCode, 0) << ran.err;
  const std::string folder = (m_dir / "ws").string() + "TEST/INI/";
  EXPECT_TRUE(
      contains(ran.err, "mes-host: warning: no caption file (Charset_BIG5.ini, Charset_EN.ini) in " + folder))
      << ran.err;
  EXPECT_TRUE(contains(ran.err, "(RootPath \"" + (m_dir / "ws").string() + "\" does not end in \"/\")"))
      << ran.err;
  EXPECT_TRUE(contains(readFile(m_dir / "ws" / "mes-host.log"), "[3] host: no caption file"));
}

TEST_F(Workstation, ARefusedClientIdEndsTheRunBeforeAnyRule) {
  ASSERT_EQ(setup({"ws"}).exitCode, 0);
  const std::filesystem::path ini = m_dir / "ws" / "host.ini";
  std::string text = readFile(ini);
  text = std::regex_replace(text, std::regex("\nClientId=[^\n]*\n"), "\nClientId=WS-ASSY-01\n");
  writeFile(ini, text);
  const ProgramRun ran = run(ini, "click cmdHide\n");
  EXPECT_EQ(ran.exitCode, 2);
  EXPECT_TRUE(
      contains(ran.err, "mes-host: host INI " + ini.string() + ": ClientId \"WS-ASSY-01\" does not fit"))
      << ran.err;
  EXPECT_EQ(ran.out, "");
  EXPECT_FALSE(std::filesystem::exists(m_dir / "ws" / "mes-host.log"));
}

TEST_F(Workstation, LotsListsTheSiteLotsOneALine) {
  const ProgramRun all = host({"lots"});
  ASSERT_EQ(all.exitCode, 0) << all.err;
  const std::vector<std::string> lines = test_support::splitLines(all.out);
  ASSERT_EQ(lines.size(), 12u) << all.out;  // a heading and the demo's eleven lots
  EXPECT_TRUE(std::regex_match(lines[0], std::regex("LOT +STATUS +LOT_SCRAP +STEP"))) << lines[0];
  EXPECT_TRUE(std::regex_match(lines[1], std::regex("LOT-A001 +Active +Y +PHOTO-010"))) << lines[1];
  EXPECT_TRUE(std::regex_match(lines.back(), std::regex("LOT-D001 +Active +- +PHOTO-010"))) << lines.back();
  // Columns line up.
  EXPECT_EQ(lines[0].find("STATUS"), lines[1].find("Active"));

  const ProgramRun scrapped = host({"lots", "--scrapped"});
  ASSERT_EQ(scrapped.exitCode, 0) << scrapped.err;
  for (const std::string& line : test_support::splitLines(scrapped.out)) {
    EXPECT_FALSE(contains(line, "LOT-B001")) << "not scrapped";
    EXPECT_FALSE(contains(line, "LOT-D001")) << "no Lot_Scrap";
  }
  EXPECT_EQ(test_support::splitLines(scrapped.out).size(), 8u) << scrapped.out;

  ::setenv("MES_DATABASE", ("sqlite:" + site().string()).c_str(), 1);
  com::Ref<host::MesDatabase> db = meslib::createMesDatabase();
  std::string message;
  ASSERT_TRUE(db->Connect(message, false)) << message;
  db->ExecuteSql("UPDATE FW_LOT_ATTRIBUTE SET VALUE = 'N'", {}, 0);
  db = nullptr;
  const ProgramRun none = host({"lots", "--scrapped"});
  EXPECT_EQ(none.exitCode, 0);
  EXPECT_EQ(none.out, "");
  EXPECT_EQ(none.err, "mes-host: no lot of the site is scrapped\n");
}

}  // namespace
