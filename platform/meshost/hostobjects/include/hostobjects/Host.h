// Host: a real MES host in the calling process, as mes-host runs it and as tests stand one up.
//
//   meshost::Host host({.iniPath = dir / "host.ini", .user = "op1"});
//   host.store().addLot("LOT1", "Active");          // put a lot into the host store
//   host.selectLot("LOT1");                         // false (and nothing selected) when unknown
//   meshost::RuleOutcome run = host.runRule("OV_CancelScrap.RuleInstance");
//   run.completed(), run.result, run.failureNumber, run.failureDescription
//
// Opening reads the INI file (failure 53 naming it when it is missing), checks its [Host] ClientId
// (failure 5 naming the value and the limits when the group history key cannot hold it; without
// the key the ClientId is defaultClientId's, HostClient.h), opens the log ([Host]
// LogFile, default mes-host.log in the working folder), connects the host's own database object
// to the database named by MES_DATABASE (or options.database, which then sets MES_DATABASE for the
// whole process, so a rule's own connection reaches the same database), refuses a site database of
// another schema version (sitestore/SiteSchema.h) before it reads anything, and binds the message bus
// when [MessageBus] Endpoint names one. [Host] StatementTimeout (seconds, default 30) bounds every
// statement of the process's database objects on a server (meslib::setStatementTimeout). A bus that
// cannot bind is logged once and left out: the host runs without it (objects()->MessageBus() is
// nothing). With [MessageBus] SubscriberWaitMs set, opening waits that long at most for a first
// subscriber. A caption folder (RootPath + Environment + "/INI/", when the INI names either) without
// either caption file is a warning: the rules' windows would keep their built-in texts, and the rule
// itself says nothing about it.
//
// While a Host is open it serves the built-in classes host::ParmQueryProgId (the parameter query
// over this host's store) and host::FwCommentProgId. The application object (QApplication) and
// the UI thread belong to the caller; rules and the built-in windows need a QApplication.
//
// Use one Host per thread, on the thread that made it.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "com/Ref.h"
#include "host/MesDatabase.h"
#include "hostobjects/RuleEngine.h"

namespace meshost {

class HostObjects;
class IniFile;
class LogFile;
class LotStore;
class MessageBus;

struct HostOptions {
  std::filesystem::path iniPath;  // required
  std::string user;               // the active user; "" for the login name
  std::string database;           // "sqlite:/path/site.db"; "" to use MES_DATABASE as it is
};

class Host {
 public:
  // Raises a Failure naming what could not be opened (INI file, log, database).
  explicit Host(const HostOptions& options);
  ~Host();
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  com::Ref<HostObjects> objects() const;
  com::Ref<IniFile> ini() const;
  com::Ref<LogFile> log() const;
  com::Ref<MessageBus> bus() const;  // nothing when none is configured or it could not bind
  LotStore& store() const;
  const std::shared_ptr<LotStore>& sharedStore() const;
  com::Ref<host::MesDatabase> database() const;  // the host's own connection

  // What opening the host warned about (a caption folder without caption files, a message bus
  // that could not bind), each also in the log; mes-host run prints them on stderr.
  const std::vector<std::string>& warnings() const;

  // Before the next lot: waits until the site database answers the host's connection (a lost
  // connection is opened again), trying once a second for up to 30 s. False when it never did;
  // the waiting and its cause are in the host log.
  bool awaitSiteDatabase();

  // Makes the lot the selected lot (true), or selects nothing when the store does not hold it
  // (false). The selected item is cleared either way.
  bool selectLot(const std::string& lotId);

  // Runs the rule by ProgID for the selected lot. The run's attribute set (RuleAttributes) holds
  // "LotId" and "StepName" (the lot's current step) of the selected lot, empty texts without one.
  RuleOutcome runRule(const std::string& progId);

  // What ExecuteRule does: the INI's [Rules] NAME=PROGID runs through runRule with the given lot,
  // item and attributes (written back afterwards); "OV_LotProperties" without such an entry shows
  // the built-in lot-properties window. Anything else raises failures::RuleNotConfigured; a rule
  // that could not be created or failed raises failures::RuleFailed with its failure.
  void executeRule(const std::string& ruleName, const std::string& user, com::Ref<host::FwLot>& lot,
                   com::Ref<host::FwItem>& item, com::Ref<host::FwAttributes>& attributes);

 private:
  struct State;
  std::unique_ptr<State> m_state;
};

}  // namespace meshost
