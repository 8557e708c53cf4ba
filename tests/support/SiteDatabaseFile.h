// SiteDatabaseFile: a real, new site database for one test, made from the schema (and the demo
// data when asked), removed again when the object goes.
//
// The engine is the test run's: when MES_TEST_POSTGRESQL holds the URI of a PostgreSQL server
// (scripts/pg-server sets it), a new database on that server, copied from a template database made
// once per server from data/schema-postgresql.sql (and data/demo.sql); otherwise an SQLite file
// made from data/schema.sql (and data/demo.sql) in a temporary folder.
//
// setting() is the MES_DATABASE value that names the database; use() points MES_DATABASE at it for
// the objects connected afterwards and puts the previous setting back in the destructor.
//
// The object owns the database (the file, or the database on the server) and its folder; a test
// that must write SQL the engines spell differently asks onPostgresql(). Rows are best added and
// read back through a connection of the test's own (SiteSql) or by runScript().
#pragma once

#include <QTemporaryDir>

#include <optional>
#include <string>

#include "ScopedEnv.h"

namespace test_support {

class SiteDatabaseFile {
 public:
  // Empty: no tables at all (on SQLite, no file yet: path() names where it would be).
  enum class Content { SchemaOnly, WithDemo, Empty };
  enum class Engine { Sqlite, Postgresql };

  // The engine of this test run.
  static Engine engine();
  static bool onPostgresql() { return engine() == Engine::Postgresql; }

  explicit SiteDatabaseFile(Content content = Content::SchemaOnly);
  ~SiteDatabaseFile();
  SiteDatabaseFile(const SiteDatabaseFile&) = delete;
  SiteDatabaseFile& operator=(const SiteDatabaseFile&) = delete;

  // The SQLite file; empty on PostgreSQL.
  const std::string& path() const { return m_path; }
  // The MES_DATABASE value naming this database.
  const std::string& setting() const { return m_setting; }
  // On PostgreSQL: the MES_DATABASE value naming this database for the login role of that name on
  // the test run's server, which is made first when it is not there (the server trusts its socket:
  // no password). The role has no rights on the database until it is granted some. On SQLite, where
  // there are no roles: setting().
  std::string settingAs(const std::string& role) const;
  // A temporary folder of the test's own (on either engine).
  std::string folder() const;
  std::string logPath() const { return folder() + "/mes.log"; }
  void use();

  // Runs SQL script text on this database directly (not through the library under test).
  void runScript(const std::string& script) const;
  // The PostgreSQL schema (and the demo data) as one script without transaction statements of its
  // own, to be run inside one transaction.
  static std::string postgresqlScript(Content content);
  // Runs SQL script text on an SQLite file directly (for a file of the test's own beside this one).
  static void runSqliteScript(const std::string& databasePath, const std::string& script);
  // Runs SQL script text with psql on the PostgreSQL database named by uri; stops at the first
  // error and throws it.
  static void runPsqlScript(const std::string& uri, const std::string& script);

 private:
  QTemporaryDir m_dir;
  std::string m_path;
  std::string m_setting;
  std::string m_serverDatabase;    // PostgreSQL: the database's name on the server
  std::optional<ScopedEnv> m_use;  // MES_DATABASE while used
};

}  // namespace test_support
