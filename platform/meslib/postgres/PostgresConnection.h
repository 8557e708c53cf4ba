// PostgresConnection: a PostgreSQL server database, through the server's own client library.
//
// The connection string is the MES_DATABASE URI as written (hosts with ports of their own,
// target_session_attrs, sslmode, passfile, service, ...); only connect_timeout (10 s) and the
// client encoding are added where the URI does not set them. The connection keeps no session state, so
// that a pooler in transaction mode can hand each transaction to another server connection:
//
// - every statement is sent as an unnamed statement with its values bound ("?" becomes $1, $2,
//   ...), in one round trip with what goes around it (the pipeline below);
// - the statement timeout and lock_timeout 10s (unless the URI's options=-c lock_timeout=...
//   gives one) come with the session's start, in its startup options; the first statement of a
//   connection checks that the session holds them. A session that does not (a pooler dropped them,
//   a statement of the caller's own set them anew) gets set_config(..., true) before each
//   statement outside a transaction, which then runs in a transaction of its own, and after each
//   BEGIN; a pooler that refuses startup options gets the same from the start;
// - inside a transaction a savepoint goes before a statement when the transaction may have changed
//   since the newest savepoint (or since it began); a failed statement goes back to the newest one,
//   or begins the transaction anew when it had changed nothing: it fails alone, and the
//   transaction goes on to its caller's commit or rollback (as on the embedded engine).
//
// Objects connected with the same setting share the connections that are idle: a statement outside
// a transaction takes one for its run and gives it back, a transaction keeps one until its end. So
// the host and the rule, on one thread, run on one connection to the server unless their
// transactions overlap; at most two idle connections are kept per setting, closed with the last
// object.
//
// The client waits for an answer at most the statement timeout and half a second more (a server
// whose backend is stopped never ends the statement itself); then the statement fails, the
// connection is closed, and the next statement opens a new one. A connection found lost is
// opened again before the next statement outside a transaction (nothing of it was sent), never
// in the middle of a transaction: a transaction whose connection was lost fails each statement
// until its rollback. Only the server time may be read on a new connection meanwhile, for the
// exception alarm. A deadlock or serialization failure of a statement outside a transaction is
// run again (3 tries in all, after 25-50 ms, then 50-100 ms, so the survivor runs first).
//
// A server error carries its SQLSTATE: the failure number is the SQLSTATE read as a base-36
// number (digits 0-9, letters A-Z = 10-35; 23505 is 3505685, 42P01 is 6844177), its text the
// server's message followed by "(SQLSTATE xxxxx)", without the detail lines (they may repeat
// values). The client's own failures carry 08006 (the connection was lost), 08001 (no new
// connection could be opened) or 57014 (no answer in time). The server's notices and the
// library's messages go to the log file, never to stderr.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "EngineConnection.h"
#include "meslib/DatabaseSetting.h"

struct pg_conn;
struct pg_result;

namespace meslib {

class PostgresConnection final : public EngineConnection {
 public:
  PostgresConnection(std::string connectionName, const std::string& logFileName,
                     std::chrono::milliseconds statementTimeout);
  ~PostgresConnection() override;
  PostgresConnection(const PostgresConnection&) = delete;
  PostgresConnection& operator=(const PostgresConnection&) = delete;

  // Connects. False when it cannot: message is one line for the operator naming the target by
  // setting.shown() and the cause; detail says more for the log. Neither holds the password.
  bool open(const DatabaseSetting& setting, std::string& message, std::string& detail);

  com::Ref<ado::Recordset> run(const std::string& statement, const host::Values& values,
                               const char* operation) override;
  // In the server's single-row mode: each row is handed over as it arrives. Outside a transaction
  // (a report of a whole site) the statement timeout does not apply: the read takes as long as the
  // server needs, and the caller stops it by ending the process. Inside one it bounds the wait
  // for each next row.
  void read(const std::string& statement, const host::Values& values, const char* operation,
            const host::RowReader& onRow) override;
  // The site's function (schema version 4), which advances the row with the rights of the site's
  // owner: a workstation's role may call it but not update MES_SEQUENCE, so no counter goes back.
  std::string nextValueStatement() const override { return "SELECT MES_NEXT_VALUE(?)"; }
  // The clock at the moment of the query, also inside a transaction (whose start time stays put).
  std::string serverTimeQuery() const override {
    return "SELECT to_char(clock_timestamp(), 'YYYY-MM-DD HH24:MI:SS')";
  }
  std::string serverTime() override;
  void begin() override;
  void commit() override;
  void rollback() override;
  bool inTransaction() const override { return m_transaction != Transaction::None; }
  std::int64_t lastChanges() const override { return m_changes; }
  void requireOpen(const char* operation, Report report) override;

  // The failure number of a SQLSTATE, -1 for anything that is not five digits or capital letters.
  static std::int32_t sqlStateNumber(const std::string& sqlState);

 private:
  enum class Transaction { None, Open, Lost };
  struct Outcome;
  struct Link;
  struct Links;
  static std::shared_ptr<Links> linksFor(const std::string& setting);

  // Sends the commands in one pipeline and reads their results; the one at index main is the
  // caller's statement (values bound), the others have none.
  // The value of the command at index probe, a query of one boolean, comes back in the outcome.
  // With onRow, the main command's rows go to it one at a time (single-row mode), none kept.
  Outcome exchange(const std::vector<std::string>& commands, std::size_t main, const host::Values& values,
                   std::size_t probe = std::string::npos, const host::RowReader* onRow = nullptr);
  // Runs the caller's statement (run, read): leases a connection outside a transaction, goes back
  // to a savepoint when it fails inside one, runs it again after a conflict (unless rows were
  // handed over), raises on failure. The outcome is Done.
  Outcome perform(const std::string& statement, const host::Values& values, const char* operation,
                  const host::RowReader* onRow);
  // Takes a connection for a statement or a transaction: the one it holds, else an idle one of
  // the setting's, else a new one. A connection that the server closed is replaced (saying so in
  // the log). Raises when no connection can be had.
  void lease(const char* operation);
  // Outside a transaction: gives the connection back to the setting's idle ones.
  void release();
  std::unique_ptr<Link> takeIdle(std::string* lostBecause);
  std::unique_ptr<Link> newLink(std::string& cause) const;
  static bool stillConnected(Link& link);
  // Closes the connection at once; the next statement outside a transaction opens a new one.
  void giveUp(const std::string& why);
  [[noreturn]] void raise(const Outcome& outcome, const std::string& statement, const char* operation);
  [[noreturn]] void raiseLost(const std::string& why, const char* operation, const std::string& statement);
  void diagnostic(const std::string& text) const;
  std::string settingsStatement() const;
  // BEGIN and, unless the session holds them, the timeouts for the transaction; after before.
  std::vector<std::string> beginCommands(const char* before = nullptr) const;
  // Whether the connection's session holds this object's timeouts (from its start).
  bool timeoutsHeld() const;
  // A query whether the session holds the timeouts it was started with.
  std::string timeoutsCheck() const;
  // Notes what a statement's outcome tells of the session's timeouts.
  void noteTimeouts(const Outcome& outcome);
  static void notice(void* link, const pg_result* message);

  const std::string m_connectionName;
  const std::string& m_logFileName;
  const std::chrono::milliseconds m_statementTimeout;
  std::shared_ptr<Links> m_links;  // the idle connections of every object with this setting
  std::unique_ptr<Link> m_link;    // the one held for a statement or a transaction
  std::vector<std::string> m_keywords;
  std::vector<std::string> m_values;
  std::string m_shown;
  bool m_lockTimeoutGiven = false;
  std::string m_startupOptions;  // the timeouts (and the URI's options) for a new session
  bool m_givenUp = false;        // the connection was closed by this side
  std::string m_lostBecause;     // and why
  Transaction m_transaction = Transaction::None;
  int m_savepoints = 0;    // savepoints the open transaction holds, nested
  bool m_changed = false;  // whether it may have changed since the newest (or since its start)
  std::int64_t m_changes = 0;
};

}  // namespace meslib
