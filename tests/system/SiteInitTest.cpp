// `mes-host init [--demo]` on the test run's engine: a new site in an empty database, at this
// release's schema version, and a database that already holds tables refused with nothing changed.
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <string>

#include "SiteDatabaseFile.h"
#include "SystemSite.h"
#include "meslib/MesLibrary.h"

namespace {

using test_support::SiteDatabaseFile;

system_test::RunResult mesHost(const std::string& setting, const QStringList& arguments) {
  QProcess process;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("MES_DATABASE", QString::fromStdString(setting));
  env.insert("QT_QPA_PLATFORM", "offscreen");
  process.setProcessEnvironment(env);
  process.start(MES_HOST_PATH, arguments);
  if (!process.waitForStarted(10000)) return {.exitCode = -2, .out = {}, .err = "mes-host did not start"};
  return system_test::SystemSite::finish(process);
}

TEST(SiteInit, CreatesTheDemoSiteInAnEmptyDatabaseAndRefusesASecondTime) {
  SiteDatabaseFile site(SiteDatabaseFile::Content::Empty);
  const auto init = mesHost(site.setting(), {"init", "--demo"});
  ASSERT_EQ(init.exitCode, 0) << init.out << init.err;
  EXPECT_EQ(init.out, "schema and demo data created in " + site.setting() + "\n");
  const auto upgrade = mesHost(site.setting(), {"upgrade"});
  EXPECT_EQ(upgrade.exitCode, 0) << upgrade.err;
  EXPECT_NE(upgrade.out.find(", this release's: nothing to do"), std::string::npos) << upgrade.out;
  const auto history = mesHost(site.setting(), {"history", "LOT-A002"});
  ASSERT_EQ(history.exitCode, 0) << history.err;
  EXPECT_NE(history.out.find("Group history key 051.0000000000000000000000000104."), std::string::npos)
      << history.out;

  // Made by hand after init: a refused init must leave it as it is.
  site.runScript("INSERT INTO FW_ITEM (ITEMID, NAME) VALUES ('KEEP-1', 'kept');");
  for (const QStringList& again : {QStringList{"init"}, QStringList{"init", "--demo"}}) {
    SCOPED_TRACE(again.join(' ').toStdString());
    const auto refused = mesHost(site.setting(), again);
    EXPECT_EQ(refused.exitCode, 1) << refused.out << refused.err;
    EXPECT_TRUE(refused.out.empty()) << refused.out;
    for (const char* part : {"already holds tables", "has changed nothing", "To start afresh"})
      EXPECT_NE(refused.err.find(part), std::string::npos) << refused.err;
    EXPECT_NE(refused.err.find(site.setting()), std::string::npos) << refused.err;
  }
  site.use();
  auto db = meslib::createMesDatabase();
  std::string message;
  ASSERT_TRUE(db->Connect(message, false)) << message;
  EXPECT_EQ(db->OpenRecordset("SELECT count(*) FROM FW_ITEM")->Field(0).toInteger(), 4);
  EXPECT_EQ(db->OpenRecordset("SELECT count(*) FROM FW_LOT")->Field(0).toInteger(), 11);
  EXPECT_EQ(db->OpenRecordset("SELECT LAST_VALUE FROM MES_SEQUENCE")->Field(0).toInteger(), 120);
}

// A password in the setting is used, never shown: the messages name the target without it.
TEST(SiteInit, MessagesNameTheServerWithoutThePassword) {
  if (!SiteDatabaseFile::onPostgresql()) GTEST_SKIP() << "needs the PostgreSQL server of the test run";
  SiteDatabaseFile site(SiteDatabaseFile::Content::Empty);
  std::string withPassword = site.setting();
  withPassword.insert(withPassword.find('@'), ":Secret-4711");  // the server trusts its socket: not checked
  const auto init = mesHost(withPassword, {"init"});
  ASSERT_EQ(init.exitCode, 0) << init.out << init.err;
  EXPECT_EQ(init.out, "schema created in " + site.setting() + "\n");
  const auto refused = mesHost(withPassword, {"init"});
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_NE(refused.err.find(site.setting()), std::string::npos) << refused.err;
  EXPECT_EQ((refused.out + refused.err + init.out + init.err).find("Secret-4711"), std::string::npos);
}

}  // namespace
