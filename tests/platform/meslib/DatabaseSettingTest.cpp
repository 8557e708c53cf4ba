// MES_DATABASE taken apart: both forms, the parts of a server URI, and what may be shown of it.
#include <gtest/gtest.h>

#include <string>

#include "meslib/DatabaseSetting.h"

namespace {

using meslib::DatabaseSetting;
using meslib::parseDatabaseSetting;

TEST(DatabaseSetting, ServerUrisAreTakenApartAndShownWithoutThePassword) {
  struct Case {
    const char* name;
    std::string text;
    std::string host, port, user, password, database;
    std::string shown;
  };
  const Case cases[] = {
      {"full authority", "postgresql://mes:Secret-1@db.site:5433/mes_site", "db.site", "5433", "mes",
       "Secret-1", "mes_site", "postgresql://mes@db.site:5433/mes_site"},
      {"socket folder in the query", "postgresql:///site?host=/tmp/pg%20dir&user=op", "/tmp/pg dir", "", "op",
       "", "site", "postgresql://op@/site?host=/tmp/pg%20dir"},
      {"password in the query", "postgres://u@h/d?password=Secret-2&connect_timeout=3", "h", "", "u",
       "Secret-2", "d", "postgresql://u@h/d?connect_timeout=3"},
      {"encoded user and password", "postgresql://m%40x:p%3Aw%2Fd@h/d", "h", "", "m@x", "p:w/d", "d",
       "postgresql://m%40x@h/d"},
      {"address in brackets", "postgresql://[::1]:5432/d", "::1", "5432", "", "", "d",
       "postgresql://[::1]:5432/d"},
      {"scheme in capitals", "PostgreSQL://h/d", "h", "", "", "", "d", "postgresql://h/d"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    const auto setting = parseDatabaseSetting(c.text, error);
    ASSERT_TRUE(setting) << error;
    EXPECT_EQ(setting->engine, DatabaseSetting::Engine::Postgresql);
    EXPECT_EQ(setting->host, c.host);
    EXPECT_EQ(setting->port, c.port);
    EXPECT_EQ(setting->user, c.user);
    EXPECT_EQ(setting->password, c.password);
    EXPECT_EQ(setting->database, c.database);
    EXPECT_EQ(setting->shown(), c.shown);
    EXPECT_EQ(setting->shown().find("Secret"), std::string::npos);
  }
}

TEST(DatabaseSetting, SqliteKeepsItsPathAsWritten) {
  std::string error;
  const auto setting = parseDatabaseSetting("sqlite:/var/lib/mes/site?.db", error);
  ASSERT_TRUE(setting) << error;
  EXPECT_EQ(setting->engine, DatabaseSetting::Engine::Sqlite);
  EXPECT_EQ(setting->path, "/var/lib/mes/site?.db");
  EXPECT_EQ(setting->shown(), "sqlite:/var/lib/mes/site?.db");
}

TEST(DatabaseSetting, MalformedSettingsAreRefusedWithoutRepeatingAPassword) {
  struct Case {
    const char* name;
    std::string text;
    std::string reason;
  };
  const Case cases[] = {
      {"unknown scheme", "mysql://u:Secret-3@h/d", "does not support"},
      {"no scheme", "/var/lib/mes/site.db", "does not support"},
      {"port not a number", "postgresql://u:Secret-3@h:54x/d", "port"},
      {"broken escape", "postgresql://u:Secret%G3@h/d", "password"},
      {"unknown parameter", "postgresql://u:Secret-3@h/d?sslmodes=require", "unknown parameter \"sslmodes\""},
      {"parameter without a value", "postgresql://h/d?sslmode", "no value"},
      {"separator inside a value", "postgresql://h/d?application_name=a%3Bb", "\";\""},
      {"control character", "postgresql://h/d%0A", "database name"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    EXPECT_FALSE(parseDatabaseSetting(c.text, error));
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    // Every refusal lists both forms, and none repeats what was given.
    EXPECT_NE(error.find("sqlite:PATH"), std::string::npos) << error;
    EXPECT_NE(error.find("postgresql://"), std::string::npos) << error;
    EXPECT_EQ(error.find("Secret"), std::string::npos) << error;
  }
}

}  // namespace
