// SqliteConnection: the embedded engine's connection. See SqliteDialect for how the file is opened.
//
// Objects on one thread connected to the same file share the connections that are idle, as on a
// server: a statement outside a transaction takes one for its run (a read for as long as its rows
// are handed over) and gives it back, a transaction keeps one until its end. So the host and the
// rule run on one connection to the file unless their statements or transactions overlap, when
// the one that comes second opens a connection of its own, as each object did before. At most two
// idle connections are kept per file and thread, closed with the last object. A connection that
// an object's own statement left inside a transaction stays with that object.
//
// Every statement text is prepared once per connection and kept (at most 256 texts, dropped on a
// failed run): a statement run again is only bound and executed.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>

#include "EngineConnection.h"
#include "SqliteDialect.h"
#include "meslib/DatabaseSetting.h"

class QSqlError;
class QSqlQuery;

namespace meslib {

class SqliteConnection final : public EngineConnection {
 public:
  // logFileName: the database object's, read at each diagnostic line.
  SqliteConnection(std::string connectionName, const std::string& logFileName);
  ~SqliteConnection() override;
  SqliteConnection(const SqliteConnection&) = delete;
  SqliteConnection& operator=(const SqliteConnection&) = delete;

  // Opens the file. False when it cannot: message is one line for the operator, detail says more
  // for the log.
  bool open(const DatabaseSetting& setting, std::string& message, std::string& detail);

  com::Ref<ado::Recordset> run(const std::string& statement, const host::Values& values,
                               const char* operation) override;
  void read(const std::string& statement, const host::Values& values, const char* operation,
            const host::RowReader& onRow) override;
  std::string nextValueStatement() const override { return m_dialect.nextValueStatement(); }
  std::string serverTimeQuery() const override { return m_dialect.serverTimeQuery(); }
  void begin() override;
  void commit() override;
  void rollback() override;
  bool inTransaction() const override { return m_inTransaction; }
  std::int64_t lastChanges() const override { return m_changes; }
  void requireOpen(const char* operation, Report report) override;

 private:
  struct Link;
  struct Links;
  class Lease;
  static std::shared_ptr<Links> linksFor(const std::string& path);
  // A new connection to the file, or null with message and detail as open gives them.
  std::unique_ptr<Link> newLink(const DatabaseSetting& setting, std::string& message,
                                std::string& detail) const;
  // The connection for a statement or a transaction: the one held, else an idle one, else a new
  // one; raises when no connection can be had.
  Link& lease(const char* operation);
  // Outside a transaction and any statement of this object's: gives the connection back.
  void release();

  // Prepares (once per statement text), binds and executes; raises on any database error. The
  // query answered is the connection's for that text: read it, then finish() it.
  QSqlQuery& execute(Link& link, const std::string& statement, const host::Values& values,
                     const char* operation);
  [[noreturn]] void raiseDatabaseError(const QSqlError& error, const std::string& statement,
                                       const char* operation);
  void diagnostic(const std::string& text) const;

  const std::string m_connectionName;
  const std::string& m_logFileName;
  std::string m_shown;
  SqliteDialect m_dialect;
  DatabaseSetting m_setting;       // what a new connection opens
  std::shared_ptr<Links> m_links;  // the idle connections of every object on this file
  std::unique_ptr<Link> m_link;    // the one held for a statement or a transaction
  int m_statements = 0;            // statements of this object running on it
  bool m_inTransaction = false;
  std::int64_t m_changes = 0;
};

}  // namespace meslib
