// EngineConnection: one open connection to the site database, as the database object uses it.
// SqliteConnection (the embedded engine, over Qt SQL) and PostgresConnection (a server, over the
// server's own client library) are the two. Every call raises com::Failure after appending a
// diagnostic line (the statement text, never its values) to the object's log file.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "ado/Recordset.h"
#include "host/MesDatabase.h"

namespace meslib {

class EngineConnection {
 public:
  virtual ~EngineConnection() = default;

  // Runs one statement with its "?" placeholders bound to values, in order. A query's rows come
  // back whole; any other statement gives an empty recordset.
  virtual com::Ref<ado::Recordset> run(const std::string& statement, const host::Values& values,
                                       const char* operation) = 0;
  // Runs a query like run, handing its rows to onRow one at a time as the engine gives them and
  // keeping none (MesDatabase::ReadRows). A failure raised by onRow ends the query and passes on.
  virtual void read(const std::string& statement, const host::Values& values, const char* operation,
                    const host::RowReader& onRow) = 0;
  // The rows the last statement run inserted, updated or deleted (0 for a query).
  virtual std::int64_t lastChanges() const = 0;
  // One statement that advances the sequence named by its one bound value in MES_SEQUENCE and
  // yields the new value as one row, one field.
  virtual std::string nextValueStatement() const = 0;
  // Query of one row, one field: the server's local time as "YYYY-MM-DD HH:MM:SS".
  virtual std::string serverTimeQuery() const = 0;
  // The server time for the exception alarm and the rule; may run where other statements may not
  // (see PostgresConnection). Quiet: no log line when the connection is gone.
  virtual std::string serverTime();
  virtual void begin() = 0;
  virtual void commit() = 0;
  // Rolls the open transaction back; nothing when none is open.
  virtual void rollback() = 0;
  virtual bool inTransaction() const = 0;
  // Raises 3704 when the connection can no longer be used, with a log line unless quiet.
  enum class Report { Logged, Quiet };
  virtual void requireOpen(const char* operation, Report report) = 0;
};

// The idle connections of the objects connected with one setting (key), from known: the ones alive,
// else new ones; the entries of settings no object uses any more are dropped. The caller guards
// known as its objects need.
template <class Links>
std::shared_ptr<Links> sharedLinks(std::map<std::string, std::weak_ptr<Links>>& known,
                                   const std::string& key) {
  std::erase_if(known, [](const auto& entry) { return entry.second.expired(); });
  std::weak_ptr<Links>& slot = known[key];
  std::shared_ptr<Links> links = slot.lock();
  if (!links) {
    links = std::make_shared<Links>();
    slot = links;
  }
  return links;
}

// ADO's number for an operation on a closed connection.
inline constexpr std::int32_t kConnectionClosed = 3704;

}  // namespace meslib
