#include "PostgresConnection.h"

#include <libpq-fe.h>
#include <poll.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string_view>
#include <thread>
#include <utility>

#include "DiagnosticLog.h"
#include "FaultPoint.h"
#include "com/Failure.h"
#include "com/Strings.h"

namespace meslib {
namespace {

constexpr const char* kConnectTimeoutSeconds = "10";
constexpr const char* kLockTimeout = "10s";
constexpr const char* kNoStatementTimeout = "SELECT set_config('statement_timeout', '0', true)";
constexpr const char* kBegin = "BEGIN ISOLATION LEVEL READ COMMITTED";
constexpr const char* kSavepoint = "SAVEPOINT mes_statement";
constexpr const char* kRelease = "RELEASE SAVEPOINT mes_statement";
constexpr const char* kBackToSavepoint = "ROLLBACK TO SAVEPOINT mes_statement";
// Savepoints a transaction keeps nested at most; past them the newest is released before the next
// is set, which keeps the server's state of a long transaction bounded.
constexpr int kSavepointsKept = 32;
constexpr const char* kNoAnswer = "the server gave no answer in time";
// How much longer than the statement timeout the client waits for the server's answer.
constexpr std::chrono::milliseconds kAnswerMargin{500};
// Runs of a statement outside a transaction that a concurrent statement got in the way of.
constexpr int kConflictAttempts = 3;
// The wait before the second run; it doubles for each run after that.
constexpr std::chrono::milliseconds kFirstConflictWait{25};

// Waits before a statement that lost a conflict is run again. The server ended it so that the
// other connection can go on; run again at once, it takes back the rows the other connection was
// woken for before that connection runs, and the same deadlock forms again. The wait is drawn
// between one and two times the attempt's step, so that connections that lost together do not
// come back together.
void waitBeforeRunningAgain(int attempt) {
  thread_local std::minstd_rand draw{std::random_device{}()};
  const auto step = kFirstConflictWait * (1 << (attempt - 1));
  std::uniform_int_distribution<long long> within(step.count(), 2 * step.count());
  std::this_thread::sleep_for(std::chrono::milliseconds(within(draw)));
}

// Line breaks and runs of blanks as one blank, without blanks at either end.
std::string oneLine(const char* text) {
  std::string out;
  for (const char* c = text ? text : ""; *c; ++c) {
    const bool blank = *c == '\n' || *c == '\r' || *c == '\t' || *c == ' ';
    if (blank) {
      if (!out.empty() && out.back() != ' ') out += ' ';
    } else {
      out += *c;
    }
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// The statement with its "?" placeholders numbered for the server ($1, $2, ...). Texts, quoted
// names, comments and dollar-quoted bodies are copied as they are.
std::string numberedPlaceholders(const std::string& statement) {
  std::string out;
  out.reserve(statement.size() + 16);
  int next = 0;
  const std::size_t n = statement.size();
  for (std::size_t i = 0; i < n; ++i) {
    const char c = statement[i];
    std::size_t end = i;  // the last character of a part copied whole
    if (c == '\'' || c == '"') {
      end = statement.find(c, i + 1);
      while (end != std::string::npos && end + 1 < n && statement[end + 1] == c)
        end = statement.find(c, end + 2);
    } else if (c == '-' && i + 1 < n && statement[i + 1] == '-') {
      end = statement.find('\n', i);
    } else if (c == '/' && i + 1 < n && statement[i + 1] == '*') {
      end = statement.find("*/", i + 2);
      if (end != std::string::npos) ++end;
    } else if (c == '$') {
      std::size_t j = i + 1;
      while (j < n && (std::isalnum(static_cast<unsigned char>(statement[j])) || statement[j] == '_')) ++j;
      if (j < n && statement[j] == '$' &&
          !(j > i + 1 && std::isdigit(static_cast<unsigned char>(statement[i + 1])))) {
        const std::string tag = statement.substr(i, j - i + 1);
        end = statement.find(tag, j + 1);
        if (end != std::string::npos) end += tag.size() - 1;
      }
    } else if (c == '?') {
      out += "$" + std::to_string(++next);
      continue;
    }
    if (end == std::string::npos) end = n - 1;
    out.append(statement, i, end - i + 1);
    i = end;
  }
  return out;
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 0;
}

// One value of a result, of the kind the server's type calls for: integers as 64-bit, reals and
// numerics as doubles, booleans, byte strings as their bytes, everything else as text.
ado::Variant columnValue(const PGresult* result, int row, int column) {
  if (PQgetisnull(result, row, column)) return ado::Variant::null();
  const char* value = PQgetvalue(result, row, column);
  const auto length = static_cast<std::size_t>(PQgetlength(result, row, column));
  switch (PQftype(result, column)) {
    case 16:  // bool
      return ado::Variant(value[0] == 't');
    case 20:  // int8
    case 21:  // int2
    case 23:  // int4
    case 26:  // oid
      return ado::Variant(static_cast<std::int64_t>(std::strtoll(value, nullptr, 10)));
    case 700:   // float4
    case 701:   // float8
    case 1700:  // numeric
      return ado::Variant(std::strtod(value, nullptr));
    case 17: {  // bytea, in its hex form \x...
      std::string bytes;
      for (std::size_t i = 2; i + 1 < length; i += 2)
        bytes += static_cast<char>(hexDigit(value[i]) * 16 + hexDigit(value[i + 1]));
      return ado::Variant(std::move(bytes));
    }
    default:
      return ado::Variant(std::string_view(value, length));
  }
}

// Row r of a result, its values as columnValue gives them, into row.
void readRow(const PGresult* result, int r, ado::Recordset::Row& row) {
  const int columns = PQnfields(result);
  row.clear();
  row.reserve(static_cast<std::size_t>(columns));
  for (int c = 0; c < columns; ++c) row.push_back(columnValue(result, r, c));
}

// A bound value as the server reads it in text form; false for SQL NULL. The server gives it the
// type its place in the statement calls for, as for a literal.
bool parameterText(const ado::Variant& value, std::string& text) {
  using Kind = ado::Variant::Kind;
  const auto& v = value.storage();
  switch (value.kind()) {
    case Kind::Empty:
    case Kind::Null:
      return false;
    case Kind::Boolean:
      text = std::get<bool>(v) ? "true" : "false";
      return true;
    case Kind::Integer:
      text = std::to_string(std::get<std::int64_t>(v));
      return true;
    case Kind::Double: {
      char buffer[32];
      const auto end = std::to_chars(buffer, buffer + sizeof buffer, std::get<double>(v)).ptr;
      text.assign(buffer, end);
      return true;
    }
    case Kind::Text:
      text = std::get<std::string>(v);
      return true;
  }
  return false;
}

bool isConflict(const std::string& sqlState) {
  return sqlState == "40001" || sqlState == "40P01";
}

// An error after which the server ends the session (a shutdown, a terminated backend, a pooler
// giving up on the client): nothing more comes on the connection.
bool endsConnection(const PGresult* result) {
  const char* severity = PQresultErrorField(result, PG_DIAG_SEVERITY_NONLOCALIZED);
  return severity && (std::string_view(severity) == "FATAL" || std::string_view(severity) == "PANIC");
}

using Result = std::unique_ptr<PGresult, decltype(&PQclear)>;

}  // namespace

struct PostgresConnection::Outcome {
  enum class Kind { Done, Failed, Lost, NoAnswer };
  Kind kind = Kind::Done;
  std::string sqlState;  // Failed, Lost: the server's, when it gave one
  std::string message;   // Failed, Lost: the server's primary message, or the library's
  Result rows{nullptr, &PQclear};
  std::size_t failedAt = 0;                  // Failed: the index of the command that failed
  std::optional<bool> probe = std::nullopt;  // the one value of the probe command, when it ran
  bool rowsHanded = false;                   // rows of the caller's query went to its reader
};

// One connection to the server, lent to one database object at a time.
struct PostgresConnection::Link {
  PGconn* conn = nullptr;
  bool endedByServer = false;                // the server said that it ends the connection
  const PostgresConnection* user = nullptr;  // whose log its notices go to
  // The timeouts the session was started with (startup options): None when it was started without
  // them, Unchecked until the server has been seen to hold them, Held after that.
  enum class Timeouts { None, Unchecked, Held };
  Timeouts timeouts = Timeouts::None;
  std::chrono::milliseconds statementTimeout{0};  // the one it was started with
  ~Link() {
    if (conn) PQfinish(conn);  // an open transaction is rolled back by the server
  }
};

// The idle connections to one setting, shared by the database objects of the process that
// connected with it.
struct PostgresConnection::Links {
  std::mutex lock;
  std::vector<std::unique_ptr<Link>> idle;
  std::atomic<bool> startupOptionsRefused{false};  // by a pooler in between
};

namespace {

// Idle connections kept per setting: one for the host and the rule in turn, one more for a
// transaction of one beside the other's statements.
constexpr std::size_t kIdleKept = 2;

}  // namespace

std::shared_ptr<PostgresConnection::Links> PostgresConnection::linksFor(const std::string& setting) {
  static std::mutex lock;
  static std::map<std::string, std::weak_ptr<Links>> known;
  const std::lock_guard guard(lock);
  return sharedLinks(known, setting);
}

PostgresConnection::PostgresConnection(std::string connectionName, const std::string& logFileName,
                                       std::chrono::milliseconds statementTimeout)
    : m_connectionName(std::move(connectionName)),
      m_logFileName(logFileName),
      m_statementTimeout(statementTimeout) {}

PostgresConnection::~PostgresConnection() {
  // A connection held in a transaction is closed with it; one that is idle goes back.
  if (m_transaction == Transaction::None) release();
  m_link.reset();
}

void PostgresConnection::diagnostic(const std::string& text) const {
  appendDiagnostic(m_logFileName, text);
}

void PostgresConnection::notice(void* link, const PGresult* message) {
  auto* to = static_cast<Link*>(link);
  if (to->user) to->user->diagnostic("server notice: " + oneLine(PQresultErrorMessage(message)));
  // The server's reason for ending the connection, sent while it was idle: it is closing.
  if (endsConnection(message)) to->endedByServer = true;
}

bool PostgresConnection::open(const DatabaseSetting& setting, std::string& message, std::string& detail) {
  m_shown = setting.shown();
  if (setting.database.empty()) {
    message = "MES_DATABASE names no database on the server (" + m_shown + ").";
    return false;
  }
  // Defaults first: the URI, expanded after them, overrides what it sets itself.
  m_keywords.clear();
  m_values.clear();
  if (!setting.option("connect_timeout")) {
    m_keywords.emplace_back("connect_timeout");
    m_values.emplace_back(kConnectTimeoutSeconds);
  }
  m_keywords.emplace_back("client_encoding");
  m_values.emplace_back("UTF8");
  m_keywords.emplace_back("dbname");
  m_values.push_back(setting.text);
  const std::optional<std::string> options = setting.option("options");
  m_lockTimeoutGiven = options && options->find("lock_timeout") != std::string::npos;
  // The timeouts go with the session's start, so that no statement need carry them. Options of a
  // connection service are the service's own: there they are sent with each transaction instead.
  m_startupOptions.clear();
  if (!setting.option("service") && !std::getenv("PGSERVICE")) {
    m_startupOptions = "-c statement_timeout=" + std::to_string(m_statementTimeout.count()) + "ms";
    if (!m_lockTimeoutGiven) m_startupOptions += std::string(" -c lock_timeout=") + kLockTimeout;
    const char* environment = std::getenv("PGOPTIONS");
    if (options)
      m_startupOptions += " " + *options;
    else if (environment && *environment)
      m_startupOptions += std::string(" ") + environment;
  }

  // An idle connection of another object to the same setting serves this one as well.
  m_link.reset();
  m_links = linksFor(setting.text);
  m_link = takeIdle(nullptr);
  if (!m_link) m_link = newLink(detail);
  if (!m_link) {
    message = "The site database " + m_shown + " cannot be opened: " + detail;
    m_links.reset();
    m_keywords.clear();
    return false;
  }
  detail.clear();
  release();
  return true;
}

std::unique_ptr<PostgresConnection::Link> PostgresConnection::newLink(std::string& cause) const {
  std::vector<const char*> keywords, values;
  for (std::size_t i = 0; i < m_keywords.size(); ++i) {
    keywords.push_back(m_keywords[i].c_str());
    values.push_back(m_values[i].c_str());
  }
  // After dbname, so that they stand whatever the URI says (they hold the URI's options at their end).
  const bool withTimeouts = !m_startupOptions.empty() && !m_links->startupOptionsRefused;
  if (withTimeouts) {
    keywords.push_back("options");
    values.push_back(m_startupOptions.c_str());
  }
  keywords.push_back(nullptr);
  values.push_back(nullptr);
  auto link = std::make_unique<Link>();
  link->conn = PQconnectdbParams(keywords.data(), values.data(), 1);
  if (!link->conn || PQstatus(link->conn) != CONNECTION_OK) {
    cause = link->conn ? oneLine(PQerrorMessage(link->conn)) : std::string("out of memory");
    // A pooler takes no startup options: the timeouts then go with each transaction.
    if (withTimeouts && cause.find("unsupported startup parameter") != std::string::npos) {
      m_links->startupOptionsRefused = true;
      return newLink(cause);
    }
    return nullptr;
  }
  if (withTimeouts) {
    link->timeouts = Link::Timeouts::Unchecked;
    link->statementTimeout = m_statementTimeout;
  }
  link->user = this;
  PQsetNoticeReceiver(link->conn, &PostgresConnection::notice, link.get());
  PQsetnonblocking(link->conn, 1);
  return link;
}

std::unique_ptr<PostgresConnection::Link> PostgresConnection::takeIdle(std::string* lostBecause) {
  for (;;) {
    std::unique_ptr<Link> link;
    {
      const std::lock_guard guard(m_links->lock);
      if (m_links->idle.empty()) return nullptr;
      link = std::move(m_links->idle.back());
      m_links->idle.pop_back();
    }
    link->user = this;
    if (stillConnected(*link)) return link;
    if (lostBecause) {
      *lostBecause = oneLine(PQerrorMessage(link->conn));
      if (lostBecause->empty()) *lostBecause = "the server ended it";
    }
  }
}

void PostgresConnection::release() {
  if (!m_link || m_transaction != Transaction::None || !m_links) return;
  PGconn* conn = m_link->conn;
  if (PQstatus(conn) == CONNECTION_OK && PQpipelineStatus(conn) == PQ_PIPELINE_OFF &&
      PQtransactionStatus(conn) != PQTRANS_IDLE)
    return;  // a transaction the caller began with a statement of its own: it stays with this object
  std::unique_ptr<Link> link = std::move(m_link);
  if (PQstatus(conn) != CONNECTION_OK || PQpipelineStatus(conn) != PQ_PIPELINE_OFF) return;
  link->user = nullptr;
  const std::lock_guard guard(m_links->lock);
  if (m_links->idle.size() < kIdleKept) m_links->idle.push_back(std::move(link));
}

void PostgresConnection::requireOpen(const char* operation, Report report) {
  if (!m_keywords.empty()) return;
  const std::string text = std::string(operation) + ": the site database is not connected.";
  if (report == Report::Logged) diagnostic(text);
  com::raise(kConnectionClosed, text);
}

std::vector<std::string> PostgresConnection::beginCommands(const char* before) const {
  std::vector<std::string> commands;
  if (before) commands.emplace_back(before);
  commands.emplace_back(kBegin);
  if (!timeoutsHeld()) commands.push_back(settingsStatement());
  return commands;
}

std::string PostgresConnection::settingsStatement() const {
  std::string text =
      "SELECT set_config('statement_timeout', '" + std::to_string(m_statementTimeout.count()) + "ms', true)";
  if (!m_lockTimeoutGiven) text += std::string(", set_config('lock_timeout', '") + kLockTimeout + "', true)";
  return text;
}

bool PostgresConnection::timeoutsHeld() const {
  return m_link && m_link->timeouts == Link::Timeouts::Held && m_link->statementTimeout == m_statementTimeout;
}

std::string PostgresConnection::timeoutsCheck() const {
  std::string text = "SELECT current_setting('statement_timeout')::interval = interval '" +
                     std::to_string(m_statementTimeout.count()) + " ms'";
  if (!m_lockTimeoutGiven)
    text += std::string(" AND current_setting('lock_timeout')::interval = interval '") + kLockTimeout + "'";
  return text;
}

void PostgresConnection::noteTimeouts(const Outcome& outcome) {
  if (!m_link) return;
  if (outcome.probe) m_link->timeouts = *outcome.probe ? Link::Timeouts::Held : Link::Timeouts::None;
  // A statement of the caller's own that sets or resets the session's settings: the timeouts are
  // checked again before the next statement goes without them.
  if (const PGresult* result = outcome.rows.get(); result && m_link->timeouts == Link::Timeouts::Held) {
    const std::string_view tag = PQcmdStatus(const_cast<PGresult*>(result));
    if (tag == "SET" || tag == "RESET" || tag.substr(0, 7) == "DISCARD")
      m_link->timeouts = Link::Timeouts::Unchecked;
  }
}

bool PostgresConnection::stillConnected(Link& link) {
  PGconn* conn = link.conn;
  if (!conn || PQstatus(conn) != CONNECTION_OK) return false;
  // Anything the server sent while the connection was idle is a notice or its last word before
  // it closed the connection (a shutdown, a terminated backend): read it, and the end with it.
  for (int reads = 0; reads < 8; ++reads) {
    pollfd ready{PQsocket(conn), POLLIN, 0};
    if (::poll(&ready, 1, 0) <= 0) return true;
    if (!PQconsumeInput(conn)) return false;
    (void)PQisBusy(conn);
    while (PGnotify* notification = PQnotifies(conn)) PQfreemem(notification);
    if (PQstatus(conn) != CONNECTION_OK || link.endedByServer) return false;
  }
  return true;
}

void PostgresConnection::giveUp(const std::string& why) {
  m_link.reset();
  m_givenUp = true;
  m_lostBecause = why;
}

void PostgresConnection::lease(const char* operation) {
  std::string why;
  if (m_link) {
    if (stillConnected(*m_link)) return;
    why = oneLine(PQerrorMessage(m_link->conn));
    if (why.empty()) why = "the server ended it";
    m_link.reset();
  } else if (m_givenUp) {
    why = m_lostBecause;
  }
  m_link = takeIdle(&why);
  if (!m_link) {
    std::string cause;
    m_link = newLink(cause);
    if (!m_link) {
      giveUp(cause);
      const std::string text =
          "the site database " + m_shown + " cannot be reached: " + cause + " (SQLSTATE 08001)";
      diagnostic(std::string(operation) + " failed (" + std::to_string(sqlStateNumber("08001")) +
                 "): " + text);
      com::raise(sqlStateNumber("08001"), text);
    }
  }
  m_givenUp = false;
  if (!why.empty())
    diagnostic(std::string(operation) + ": the connection to the site database " + m_shown + " was lost (" +
               why + "); connected again.");
}

PostgresConnection::Outcome PostgresConnection::exchange(const std::vector<std::string>& commands,
                                                         std::size_t main, const host::Values& values,
                                                         std::size_t probe, const host::RowReader* onRow) {
  Outcome out;
  PGconn* const conn = m_link ? m_link->conn : nullptr;
  std::vector<std::string> texts(values.size());
  std::vector<const char*> bound(values.size(), nullptr);
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (!parameterText(values[i], texts[i])) continue;
    if (texts[i].find('\0') != std::string::npos) {
      out.kind = Outcome::Kind::Failed;
      out.sqlState = "22021";
      out.message = "a bound text holds a NUL character, which the server cannot store";
      return out;
    }
    bound[i] = texts[i].c_str();
  }
  auto lost = [&]() {
    out.kind = Outcome::Kind::Lost;
    if (out.message.empty()) out.message = oneLine(PQerrorMessage(conn));
    if (out.message.empty()) out.message = "no connection to the server";
    // Whatever is left of a connection lost part way through an exchange is of no further use.
    if (conn && PQpipelineStatus(conn) != PQ_PIPELINE_OFF) giveUp(out.message);
    return std::move(out);
  };
  if (!conn || PQstatus(conn) != CONNECTION_OK || !PQenterPipelineMode(conn)) return lost();
  for (std::size_t i = 0; i < commands.size(); ++i) {
    const bool withValues = i == main;
    if (!PQsendQueryParams(conn, commands[i].c_str(), withValues ? static_cast<int>(bound.size()) : 0,
                           nullptr, withValues ? bound.data() : nullptr, nullptr, nullptr, 0))
      return lost();
  }
  if (!PQpipelineSync(conn)) return lost();

  // A query read row by row outside a transaction (perform) runs without the server's statement
  // timeout, and the client waits for it as long as the server works on it: the server may sort a
  // whole site before its first row. Inside a transaction the wait for each next row is bounded.
  const bool bounded = m_statementTimeout.count() > 0 && !(onRow && m_transaction == Transaction::None);
  auto deadline = std::chrono::steady_clock::now() + m_statementTimeout + kAnswerMargin;
  // Waits until the socket is ready for events; false when the deadline passed first.
  auto wait = [&](short events) {
    for (;;) {
      int timeout = -1;
      if (bounded) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        timeout = static_cast<int>(left.count());
      }
      pollfd ready{PQsocket(conn), events, 0};
      const int n = ::poll(&ready, 1, timeout);
      if (n > 0) return true;
      if (n == 0) return false;
      if (errno != EINTR) return true;  // the next read or write reports what is wrong
    }
  };
  for (;;) {
    const int flushed = PQflush(conn);
    if (flushed == 0) break;
    if (flushed < 0) return lost();
    if (!wait(POLLIN | POLLOUT)) {
      out.kind = Outcome::Kind::NoAnswer;
      return out;
    }
    if (!PQconsumeInput(conn)) return lost();
  }
  std::size_t index = 0;
  bool failed = false;
  ado::Recordset::Row row;  // of a query read row by row
  bool singleRowAsked = false;
  for (;;) {
    // A reader takes the query's rows one result at a time, as the server sends them: the mode is
    // set when the query is the one whose results come next, before any of them is read.
    if (onRow && index == main && !singleRowAsked) {
      PQsetSingleRowMode(conn);  // if refused, the rows come in one result, handed over alike
      singleRowAsked = true;
    }
    while (PQisBusy(conn)) {
      if (!wait(POLLIN)) {
        out.kind = Outcome::Kind::NoAnswer;
        return out;
      }
      if (!PQconsumeInput(conn)) return lost();
    }
    Result result(PQgetResult(conn), &PQclear);
    if (!result) {
      ++index;  // the end of one command's results
      if (PQstatus(conn) != CONNECTION_OK) return lost();
      continue;
    }
    const ExecStatusType status = PQresultStatus(result.get());
    if (status == PGRES_PIPELINE_SYNC) break;
    if (status == PGRES_FATAL_ERROR || status == PGRES_NONFATAL_ERROR || status == PGRES_BAD_RESPONSE) {
      if (!failed) {
        failed = true;
        out.failedAt = index;
        const char* state = PQresultErrorField(result.get(), PG_DIAG_SQLSTATE);
        const char* primary = PQresultErrorField(result.get(), PG_DIAG_MESSAGE_PRIMARY);
        out.sqlState = state ? state : "";
        out.message = primary ? oneLine(primary) : oneLine(PQresultErrorMessage(result.get()));
        if (out.message.empty()) out.message = "unknown database error";
      }
      if (PQstatus(conn) != CONNECTION_OK || endsConnection(result.get())) return lost();
    } else if (index == main && onRow && (status == PGRES_SINGLE_TUPLE || status == PGRES_TUPLES_OK)) {
      for (int r = 0; r < PQntuples(result.get()); ++r) {
        readRow(result.get(), r, row);
        out.rowsHanded = true;
        try {
          (*onRow)(row);
        } catch (...) {
          // The rest of the result is still on its way: the connection is of no further use.
          giveUp("the reader of a query's rows failed");
          throw;
        }
      }
      if (status == PGRES_TUPLES_OK) out.rows = std::move(result);
      deadline = std::chrono::steady_clock::now() + m_statementTimeout + kAnswerMargin;
    } else if (index == main && (status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK)) {
      out.rows = std::move(result);
    } else if (index == probe && status == PGRES_TUPLES_OK && PQntuples(result.get()) == 1) {
      out.probe = PQgetvalue(result.get(), 0, 0)[0] == 't';
    }
  }
  if (!PQexitPipelineMode(conn)) return lost();  // the server answered out of turn
  if (failed) out.kind = Outcome::Kind::Failed;
  return out;
}

void PostgresConnection::raise(const Outcome& outcome, const std::string& statement, const char* operation) {
  const std::int32_t number = sqlStateNumber(outcome.sqlState);
  std::string text = outcome.message;
  if (number >= 0) text += " (SQLSTATE " + outcome.sqlState + ")";
  diagnostic(std::string(operation) + " failed (" + std::to_string(number) + "): " + text +
             "; statement: " + statement);
  com::raise(number, text);
}

void PostgresConnection::raiseLost(const std::string& why, const char* operation,
                                   const std::string& statement) {
  const std::string state = "08006";
  const std::string text =
      why + "; the connection to the site database " + m_shown + " was lost (SQLSTATE " + state + ")";
  diagnostic(std::string(operation) + " failed (" + std::to_string(sqlStateNumber(state)) + "): " + text +
             "; statement: " + statement);
  com::raise(sqlStateNumber(state), text);
}

com::Ref<ado::Recordset> PostgresConnection::run(const std::string& statement, const host::Values& values,
                                                 const char* operation) {
  const Outcome outcome = perform(statement, values, operation, nullptr);
  std::vector<std::string> names;
  std::vector<ado::Recordset::Row> rows;
  if (const PGresult* result = outcome.rows.get(); result && PQresultStatus(result) == PGRES_TUPLES_OK) {
    const int columns = PQnfields(result);
    const int count = PQntuples(result);
    for (int c = 0; c < columns; ++c) names.emplace_back(PQfname(result, c));
    rows.reserve(static_cast<std::size_t>(count));
    for (int r = 0; r < count; ++r) readRow(result, r, rows.emplace_back());
  }
  return ado::Recordset::create(std::move(names), std::move(rows));
}

void PostgresConnection::read(const std::string& statement, const host::Values& values, const char* operation,
                              const host::RowReader& onRow) {
  perform(statement, values, operation, &onRow);
}

PostgresConnection::Outcome PostgresConnection::perform(const std::string& statement,
                                                        const host::Values& values, const char* operation,
                                                        const host::RowReader* onRow) {
  requireOpen(operation, Report::Logged);
  if (m_transaction == Transaction::Lost)
    raiseLost("the transaction was rolled back by the server when its connection ended", operation,
              statement);
  const std::string converted = numberedPlaceholders(statement);
  faults::beforeStatement(statement);
  for (int attempt = 1;; ++attempt) {
    const bool inside = m_transaction == Transaction::Open;
    if (!inside) lease(operation);
    // Outside a transaction the connection goes back once the statement is done.
    const struct GiveBack {
      PostgresConnection& connection;
      bool due;
      ~GiveBack() {
        if (due) connection.release();
      }
    } giveBack{*this, !inside};
    // Inside a transaction a savepoint goes before the statement only when the transaction has
    // changed since the newest one (or since it began): back to that one, a failed statement has
    // undone nothing else. Outside one the timeouts go with it unless the session holds them.
    std::vector<std::string> commands;
    std::size_t probe = std::string::npos;
    const bool savepoint = inside && m_changed;
    if (savepoint) {
      if (m_savepoints == kSavepointsKept) commands.emplace_back(kRelease);
      commands.emplace_back(kSavepoint);
    } else if (!inside && !timeoutsHeld()) {
      if (m_link && m_link->timeouts == Link::Timeouts::Unchecked &&
          m_link->statementTimeout == m_statementTimeout) {
        probe = commands.size();
        commands.push_back(timeoutsCheck());
      }
      commands.push_back(settingsStatement());
    }
    // A query read row by row outside a transaction (a report of the whole site) may run longer
    // than any one statement should: the server's statement timeout is lifted for its implicit
    // transaction alone. Its lock waits stay bounded.
    if (onRow && !inside) commands.emplace_back(kNoStatementTimeout);
    const std::size_t main = commands.size();
    commands.push_back(converted);
    Outcome outcome = exchange(commands, main, values, probe, onRow);
    const bool ran = outcome.kind == Outcome::Kind::Done ||
                     (outcome.kind == Outcome::Kind::Failed && outcome.failedAt == main);
    if (savepoint && ran) m_savepoints = std::min(m_savepoints + 1, kSavepointsKept);
    if (ran) noteTimeouts(outcome);
    switch (outcome.kind) {
      case Outcome::Kind::Done: {
        // Only the clock's reading leaves the transaction as it was.
        if (inside) m_changed = statement != serverTimeQuery();
        faults::afterStatement(m_connectionName, statement, inside);
        m_changes = 0;
        if (const PGresult* result = outcome.rows.get(); result && PQresultStatus(result) == PGRES_COMMAND_OK)
          m_changes = com::text::parseWhole(PQcmdTuples(const_cast<PGresult*>(result))).value_or(0);
        return outcome;
      }
      case Outcome::Kind::Failed:
        if (inside) {
          // The statement fails alone: the transaction goes back to where it stood before it, to
          // the newest savepoint, or, when it had changed nothing yet, to a new start.
          m_changed = false;
          Outcome back;
          if (outcome.failedAt != main) {
            back.kind = Outcome::Kind::Lost;  // what goes before the statement failed: no way back
            back.message = outcome.message;
          } else {
            back = m_savepoints > 0 ? exchange({kBackToSavepoint}, 0, {})
                                    : exchange(beginCommands("ROLLBACK"), 0, {});
          }
          if (back.kind != Outcome::Kind::Done) {
            giveUp(back.kind == Outcome::Kind::NoAnswer ? std::string(kNoAnswer) : back.message);
            m_transaction = Transaction::Lost;
          }
        } else if (isConflict(outcome.sqlState) && attempt < kConflictAttempts && !outcome.rowsHanded) {
          // Outside a transaction the statement is all there is to repeat.
          diagnostic(std::string(operation) + ": run again after a conflict with another connection (" +
                     outcome.message + " (SQLSTATE " + outcome.sqlState + ")); statement: " + statement);
          waitBeforeRunningAgain(attempt);
          continue;
        }
        raise(outcome, statement, operation);
      case Outcome::Kind::Lost:
        if (inside) {
          giveUp(outcome.message);
          m_transaction = Transaction::Lost;
        }
        raiseLost(outcome.message.empty() ? std::string("no connection to the server") : outcome.message,
                  operation, statement);
      case Outcome::Kind::NoAnswer: {
        giveUp(kNoAnswer);
        if (inside) m_transaction = Transaction::Lost;
        const std::string state = "57014";
        const std::string text = "the site database " + m_shown + " gave no answer within " +
                                 std::to_string((m_statementTimeout + kAnswerMargin).count()) +
                                 " ms; the connection is closed (SQLSTATE " + state + ")";
        diagnostic(std::string(operation) + " failed (" + std::to_string(sqlStateNumber(state)) +
                   "): " + text + "; statement: " + statement);
        com::raise(sqlStateNumber(state), text);
      }
    }
  }
}

std::string PostgresConnection::serverTime() {
  if (m_transaction != Transaction::Lost) return EngineConnection::serverTime();
  // The transaction is gone with its connection; the clock can still be read on a new one, which
  // the transaction's own statements never use before its rollback.
  m_transaction = Transaction::None;
  try {
    std::string time = EngineConnection::serverTime();
    m_transaction = Transaction::Lost;
    return time;
  } catch (...) {
    m_transaction = Transaction::Lost;
    throw;
  }
}

void PostgresConnection::begin() {
  constexpr const char* operation = "BeginTrans";
  requireOpen(operation, Report::Logged);
  if (m_transaction == Transaction::Open)
    raise({Outcome::Kind::Failed, "25001", "there is already a transaction in progress"}, kBegin, operation);
  m_transaction = Transaction::None;  // a lost one is over
  lease(operation);
  faults::beforeStatement(kBegin);
  m_savepoints = 0;
  m_changed = false;
  Outcome outcome = exchange(beginCommands(), 0, {});
  if (outcome.kind == Outcome::Kind::Done) {
    m_transaction = Transaction::Open;  // the connection stays with this object until the end
    faults::afterStatement(m_connectionName, kBegin, false);
    return;
  }
  if (outcome.kind == Outcome::Kind::NoAnswer) {
    giveUp(kNoAnswer);
    outcome.kind = Outcome::Kind::Lost;
    outcome.message = kNoAnswer;
  }
  if (outcome.kind == Outcome::Kind::Lost) {
    release();
    raiseLost(outcome.message, operation, kBegin);
  }
  if (m_link && PQtransactionStatus(m_link->conn) != PQTRANS_IDLE) (void)exchange({"ROLLBACK"}, 0, {});
  release();
  raise(outcome, kBegin, operation);
}

void PostgresConnection::commit() {
  constexpr const char* operation = "CommitTrans";
  requireOpen(operation, Report::Logged);
  if (m_transaction == Transaction::None)
    raise({Outcome::Kind::Failed, "25P01", "there is no transaction in progress"}, "COMMIT", operation);
  if (m_transaction == Transaction::Lost)
    raiseLost("the transaction was rolled back by the server when its connection ended", operation, "COMMIT");
  faults::beforeStatement("COMMIT");
  Outcome outcome = exchange({"COMMIT"}, 0, {});
  switch (outcome.kind) {
    case Outcome::Kind::Done:
      m_transaction = Transaction::None;
      faults::afterStatement(m_connectionName, "COMMIT", true);
      release();
      return;
    case Outcome::Kind::Failed:
      // The server has ended the transaction: the caller's rollback finds nothing left to undo,
      // and what follows (the alarm's server time) runs outside it.
      if (m_link && PQtransactionStatus(m_link->conn) == PQTRANS_IDLE) {
        m_transaction = Transaction::None;
        faults::transactionRolledBack(m_connectionName);
        release();
      }
      raise(outcome, "COMMIT", operation);
    case Outcome::Kind::Lost:
      giveUp(outcome.message);
      m_transaction = Transaction::Lost;
      raiseLost(outcome.message + "; whether the transaction was committed is not known", operation,
                "COMMIT");
    case Outcome::Kind::NoAnswer:
      giveUp(kNoAnswer);
      m_transaction = Transaction::Lost;
      raiseLost(std::string(kNoAnswer) + "; whether the transaction was committed is not known", operation,
                "COMMIT");
  }
}

void PostgresConnection::rollback() {
  if (m_transaction == Transaction::None) return;
  const bool lost = m_transaction == Transaction::Lost;
  m_transaction = Transaction::None;
  faults::transactionRolledBack(m_connectionName);
  // A connection that ended took its transaction with it; a failed commit has ended it too.
  if (!lost && m_link && PQstatus(m_link->conn) == CONNECTION_OK) {
    if (PQtransactionStatus(m_link->conn) == PQTRANS_IDLE) return release();
    Outcome outcome = exchange({"ROLLBACK"}, 0, {});
    if (outcome.kind == Outcome::Kind::Done) return release();
    if (outcome.kind == Outcome::Kind::Failed) {
      release();
      raise(outcome, "ROLLBACK", "RollbackTrans");
    }
  }
  m_link.reset();
  diagnostic("RollbackTrans: the transaction had already been ended by the database.");
}

std::int32_t PostgresConnection::sqlStateNumber(const std::string& sqlState) {
  if (sqlState.size() != 5) return -1;
  std::int32_t number = 0;
  for (const char c : sqlState) {
    int digit = 0;
    if (c >= '0' && c <= '9')
      digit = c - '0';
    else if (c >= 'A' && c <= 'Z')
      digit = c - 'A' + 10;
    else
      return -1;
    number = number * 36 + digit;
  }
  return number;
}

}  // namespace meslib
