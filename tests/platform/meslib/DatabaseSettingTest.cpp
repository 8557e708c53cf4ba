// MES_DATABASE taken apart: both forms, the parts of a server URI, and what may be shown of it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "meslib/DatabaseSetting.h"

namespace {

using meslib::DatabaseSetting;
using meslib::parseDatabaseSetting;
using Servers = std::vector<DatabaseSetting::Server>;

TEST(DatabaseSetting, ServerUrisAreTakenApartAndShownWithoutThePassword) {
  struct Case {
    const char* name;
    std::string text;
    Servers servers;
    std::string user, password, database;
    std::string shown;
  };
  const Case cases[] = {
      {"full authority",
       "postgresql://mes:Secret-1@db.site:5433/mes_site",
       {{"db.site", "5433"}},
       "mes",
       "Secret-1",
       "mes_site",
       "postgresql://mes@db.site:5433/mes_site"},
      {"socket folder in the query",
       "postgresql:///site?host=/tmp/pg%20dir&user=op",
       {{"/tmp/pg dir", ""}},
       "op",
       "",
       "site",
       "postgresql://op@/site?host=/tmp/pg%20dir"},
      {"password in the query",
       "postgres://u@h/d?password=Secret-2&connect_timeout=3",
       {{"h", ""}},
       "u",
       "Secret-2",
       "d",
       "postgresql://u@h/d?connect_timeout=3"},
      {"encoded user and password",
       "postgresql://m%40x:p%3Aw%2Fd@h/d",
       {{"h", ""}},
       "m@x",
       "p:w/d",
       "d",
       "postgresql://m%40x@h/d"},
      {"address in brackets",
       "postgresql://[::1]:5432/d",
       {{"::1", "5432"}},
       "",
       "",
       "d",
       "postgresql://[::1]:5432/d"},
      {"scheme in capitals", "PostgreSQL://h/d", {{"h", ""}}, "", "", "d", "postgresql://h/d"},
      {"hosts with ports of their own",
       "postgresql://mes:Secret-5@127.0.0.1:55501,127.0.0.1:55502/db?target_session_attrs=read-write",
       {{"127.0.0.1", "55501"}, {"127.0.0.1", "55502"}},
       "mes",
       "Secret-5",
       "db",
       "postgresql://mes@127.0.0.1:55501,127.0.0.1:55502/db?target_session_attrs=read-write"},
      {"hosts with and without a port, an address among them",
       "postgresql://h1,[::1]:6000,h3:5433/db",
       {{"h1", ""}, {"::1", "6000"}, {"h3", "5433"}},
       "",
       "",
       "db",
       "postgresql://h1,[::1]:6000,h3:5433/db"},
      {"one port for several hosts",
       "postgresql://u@/db?host=h1,h2&port=5433",
       {{"h1", "5433"}, {"h2", "5433"}},
       "u",
       "",
       "db",
       "postgresql://u@h1:5433,h2:5433/db"},
      {"a port list in the query",
       "postgresql://h1,h2/db?port=5433,5434",
       {{"h1", "5433"}, {"h2", "5434"}},
       "",
       "",
       "db",
       "postgresql://h1:5433,h2:5434/db"},
      {"socket folders of two servers",
       "postgresql://u@/db?host=/run/a,/run/b&port=1,2",
       {{"/run/a", "1"}, {"/run/b", "2"}},
       "u",
       "",
       "db",
       "postgresql://u@/db?host=/run/a,/run/b&port=1,2"},
      {"the client library's keywords",
       "postgresql://u:Secret-6@h/db?sslmode=verify-full&sslrootcert=/etc/mes/root.crt&passfile=/etc/mes/"
       "pgpass&service=mes&application_name=a%3Bb&sslpassword=Secret-7",
       {{"h", ""}},
       "u",
       "Secret-6",
       "db",
       "postgresql://u@h/db?sslmode=verify-full&sslrootcert=/etc/mes/root.crt&passfile=/etc/mes/pgpass&"
       "service=mes&application_name=a%3Bb"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    const auto setting = parseDatabaseSetting(c.text, error);
    ASSERT_TRUE(setting) << error;
    EXPECT_EQ(setting->engine, DatabaseSetting::Engine::Postgresql);
    EXPECT_EQ(setting->text, c.text);  // what the client library is handed
    EXPECT_EQ(setting->servers, c.servers);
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
      {"second port not a number", "postgresql://u:Secret-3@h:5432,h2:x/d", "port"},
      {"port list not a number", "postgresql://u:Secret-3@h/d?port=5432,x", "port"},
      {"ports that do not match the hosts", "postgresql://u:Secret-3@h1,h2,h3/d?port=1,2", "match"},
      {"broken escape", "postgresql://u:Secret%G3@h/d", "password"},
      {"unknown parameter", "postgresql://u:Secret-3@h/d?sslmodes=require", "unknown parameter \"sslmodes\""},
      {"parameter without a value", "postgresql://h/d?sslmode", "no value"},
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

// The client library ends the user part at the first "/" and would take the rest of a password
// for a host and a database name, which every message would show. Such a setting is refused, and
// nothing that stands before its last "@" is repeated: not in the reason, nor in any form of it
// that is shown.
TEST(DatabaseSetting, UnencodedDelimitersInTheUserPartAreRefusedWithoutShowingIt) {
  const std::string cases[] = {
      "postgresql://mes6:2024/Spring!@db.site/mes_site",
      "postgresql://mes6:Spr?ing-24@db.site/mes_site",
      "postgresql://mes6:Spr#ing-24@db.site/mes_site",
      "postgres://me/s6:Spring-24@db.site:5432,db2.site:5433/mes_site?target_session_attrs=read-write",
      "postgresql://mes6:a/b?c#d@/mes_site?host=/run/pg",
      "postgresql://mes6:Spring/24@db.site/mes_site?application_name=x@y",
  };
  for (const std::string& text : cases) {
    SCOPED_TRACE(text);
    std::string error;
    EXPECT_FALSE(parseDatabaseSetting(text, error));
    EXPECT_NE(error.find("must be percent-encoded"), std::string::npos) << error;
    const std::string userPart = text.substr(text.find("//") + 2, text.rfind('@') - text.find("//") - 2);
    // Each piece of the user part between its delimiters, and the whole of it.
    std::vector<std::string> pieces = {userPart};
    std::string piece;
    for (const char c : userPart + "/") {
      if (c == '/' || c == '?' || c == '#' || c == ':') {
        if (piece.size() >= 3) pieces.push_back(piece);
        piece.clear();
      } else {
        piece += c;
      }
    }
    for (const std::string& secret : pieces) EXPECT_EQ(error.find(secret), std::string::npos) << error;
  }
}

}  // namespace
