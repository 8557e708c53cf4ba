#include "sitestore/SiteUpgrade.h"

#include <chrono>
#include <memory>
#include <optional>
#include <thread>

#include "ado/Recordset.h"
#include "com/Failure.h"
#include "com/Strings.h"
#include "sitestore/HostFailures.h"
#include "sitestore/SiteRoles.h"
#include "sitestore/SqlScript.h"
#include "sitestore/Transaction.h"

namespace meshost {

namespace {

using Engine = meslib::DatabaseSetting::Engine;
using Clock = std::chrono::steady_clock;

constexpr std::int32_t InvalidArgument = 5;
// How long an upgrade waits for another one (or a workstation's write) before it gives up.
constexpr auto LockPatience = std::chrono::minutes(10);

[[noreturn]] void refuseStep(std::string_view fileName, const std::string& why) {
  com::raise(InvalidArgument, "upgrade step " + std::string(fileName) + ": " + why);
}

// The SQLSTATE as the PostgreSQL dialect numbers it: read as a number in base 36.
constexpr std::int32_t sqlState(std::string_view state) {
  std::int32_t number = 0;
  for (char c : state) number = number * 36 + (c >= '0' && c <= '9' ? c - '0' : c - 'A' + 10);
  return number;
}

// A statement that gave up waiting for a lock: SQLite's "database is locked", the server's
// lock_not_available.
bool isLockWait(const com::Failure& failure, Engine engine) {
  return engine == Engine::Sqlite ? (failure.number() & 0xFF) == 5 : failure.number() == sqlState("55P03");
}

// Tells once that the upgrade waits, and gives up when it has waited too long.
class LockWait {
 public:
  LockWait(std::ostream& out, const meslib::DatabaseSetting& setting) : m_out(out), m_setting(setting) {}

  void waited() {
    if (!m_since) {
      m_since = Clock::now();
      m_out << "waiting for another upgrade of the site (or a workstation's write) to end" << std::endl;
    } else if (Clock::now() - *m_since > LockPatience) {
      com::raise(failures::SiteNotOpened, "the site database " + m_setting.shown() +
                                              " stayed locked by another upgrade or a workstation for 10 "
                                              "minutes; nothing more was done");
    }
  }

 private:
  std::ostream& m_out;
  const meslib::DatabaseSetting& m_setting;
  std::optional<Clock::time_point> m_since;
};

// The PostgreSQL session lock of an upgrade, held until the object goes.
class ServerUpgradeLock {
 public:
  ServerUpgradeLock(host::MesDatabase& db, LockWait& wait) : m_db(db) {
    while (m_db.OpenRecordset("SELECT CASE WHEN pg_try_advisory_lock(CAST(? AS BIGINT)) THEN 1 ELSE 0 END",
                              {UpgradeLockKey})
               ->Field(0)
               .toInteger() == 0) {
      wait.waited();
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
  }
  ~ServerUpgradeLock() {
    try {
      m_db.OpenRecordset("SELECT pg_advisory_unlock(CAST(? AS BIGINT))", {UpgradeLockKey});
    } catch (...) {
      // The lock goes with the connection.
    }
  }
  ServerUpgradeLock(const ServerUpgradeLock&) = delete;
  ServerUpgradeLock& operator=(const ServerUpgradeLock&) = delete;

 private:
  host::MesDatabase& m_db;
};

// A step's transaction; on SQLite its BEGIN IMMEDIATE waits for the write lock (five seconds a
// try) as long as LockWait lets it.
std::unique_ptr<Transaction> beginStep(host::MesDatabase& db, Engine engine, LockWait& wait) {
  for (;;) {
    try {
      return std::make_unique<Transaction>(db);
    } catch (const com::Failure& failure) {
      if (!isLockWait(failure, engine)) throw;
      wait.waited();
    }
  }
}

void runStep(host::MesDatabase& db, const UpgradeStep& step, Engine engine) {
  const std::vector<std::string> statements = splitSqlScript(step.script(engine));
  for (std::size_t n = 0; n < statements.size(); ++n) {
    const std::string statement(withoutLeadingComments(statements[n]));
    try {
      db.ExecuteSql(statement, {}, 0);
    } catch (const com::Failure& failure) {
      com::raise(failure.number(), "statement " + std::to_string(n + 1) + " (" +
                                       statement.substr(0, statement.find('\n')) +
                                       "): " + failure.description());
    }
  }
  if (step.reaches.number >= FirstStampedSchemaVersion) {
    db.ExecuteSql("DELETE FROM MES_SCHEMA_VERSION", {}, 0);
    db.ExecuteSql("INSERT INTO MES_SCHEMA_VERSION (VERSION, RELEASE) VALUES (?, ?)",
                  {step.reaches.number, step.reaches.release}, 0);
  }
}

}  // namespace

UpgradeStep parseUpgradeStep(std::string_view fileName, std::string_view text) {
  const std::string_view name = fileName.substr(fileName.find_last_of('/') + 1);
  const std::optional<long long> number =
      name.size() > 5 && name[4] == '-' ? com::text::parseWhole(name.substr(0, 4)) : std::nullopt;
  if (!number) refuseStep(fileName, "its name does not begin with the version it reaches (NNNN-)");

  const std::vector<std::string> lines = com::text::split(text, '\n');
  const std::string head = "-- Schema version " + std::to_string(*number) + ", release ";
  const std::string& first = lines.front();
  const std::size_t colon = first.find(": ", head.size());
  if (first.rfind(head, 0) != 0 || colon == std::string::npos || colon == head.size())
    refuseStep(fileName, "its first line is not \"" + head + "R: WHAT IT CHANGES\"");

  UpgradeStep step;
  step.reaches = {static_cast<int>(*number), first.substr(head.size(), colon - head.size())};
  step.title = com::text::trim(first.substr(colon + 2), com::text::WhiteSpace);
  std::string* part = nullptr;
  bool sqliteSeen = false, postgresqlSeen = false;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const std::string line = com::text::trim(lines[i], com::text::WhiteSpace);
    if (line == "-- [sqlite]" || line == "-- [postgresql]") {
      bool& seen = line == "-- [sqlite]" ? sqliteSeen : postgresqlSeen;
      if (seen) refuseStep(fileName, "it has two " + line.substr(3) + " parts");
      seen = true;
      part = line == "-- [sqlite]" ? &step.sqlite : &step.postgresql;
    } else if (part) {
      *part += lines[i] + "\n";
    }
  }
  for (const auto& [engine, script] :
       {std::pair{"[sqlite]", &step.sqlite}, std::pair{"[postgresql]", &step.postgresql}})
    if (splitSqlScript(*script).empty())
      refuseStep(fileName, std::string("its ") + engine + " part holds no statement");
  return step;
}

UpgradeResult upgradeSite(host::MesDatabase& database, const meslib::DatabaseSetting& setting,
                          const std::vector<UpgradeStep>& steps, std::ostream& out) {
  for (std::size_t i = 0; i < steps.size(); ++i)
    if (steps[i].reaches.number != static_cast<int>(i) + 2)
      com::raise(InvalidArgument, "the upgrade steps do not run from schema version 2 on without a gap");
  if (steps.empty()) com::raise(InvalidArgument, "there are no upgrade steps");
  const Engine engine = setting.engine;
  const SchemaVersion& target = steps.back().reaches;
  const std::string site = "the site database " + setting.shown();
  const std::string unchanged = "the upgrade has changed nothing";
  const auto accepted = [&] {
    return acceptedSiteSchema(findSiteSchema(database, engine), setting, target.number, true, unchanged);
  };
  const auto nothingToDo = [&] {
    out << site << " is at " << target.describe() << ", this release's: nothing to do" << std::endl;
  };

  // The steps make and change the owner's tables: a table another role made would not be the site's.
  // (Another role would not even see the tables of a site that has not granted it anything.)
  if (engine == Engine::Postgresql) requireSiteOwner(database, setting, "upgrade it");
  UpgradeResult result;
  result.from = result.reached = accepted();
  if (result.from.number == target.number) {
    nothingToDo();
    return result;
  }
  out << "upgrading " << site << " from " << result.from.describe() << " to " << target.describe()
      << std::endl;

  LockWait wait(out, setting);
  std::optional<ServerUpgradeLock> serverLock;
  if (engine == Engine::Postgresql) serverLock.emplace(database, wait);
  for (;;) {
    std::unique_ptr<Transaction> transaction = beginStep(database, engine, wait);
    // Under the lock: another upgrade may have gone on since the last look.
    const SchemaVersion now = accepted();
    result.reached = now;
    if (now.number == target.number) break;
    const UpgradeStep& step = steps[static_cast<std::size_t>(now.number) - 1];
    out << step.reaches.describe() << ": " << step.title << " ..." << std::flush;
    std::optional<com::Failure> failed;
    std::vector<std::string> kept;
    try {
      runStep(database, step, engine);
      // With the last step, in its transaction: the granted roles get their rights on the tables
      // the steps made anew.
      if (engine == Engine::Postgresql && step.reaches.number == target.number &&
          step.reaches.number >= FirstSchemaVersionWithRoles)
        kept = regrantSiteJobs(database);
      transaction->commit();
    } catch (const com::Failure& failure) {
      failed = failure;
    }
    if (failed) {
      transaction.reset();  // rolled back
      out << " failed" << std::endl;
      com::raise(failed->number(), step.reaches.describe() +
                                       " failed and was rolled back: " + failed->description() +
                                       ". The site database stays at " + now.describe() + ".");
    }
    out << " done" << std::endl;
    for (const std::string& line : kept) out << line << std::endl;
    result.reached = step.reaches;
    ++result.stepsRun;
  }
  if (result.stepsRun == 0)
    nothingToDo();
  else
    out << site << " is at " << result.reached.describe() << std::endl;
  return result;
}

}  // namespace meshost
