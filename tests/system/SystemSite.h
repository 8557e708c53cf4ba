// SystemSite: a whole workstation for end-to-end runs of the rule through mes-host.
//
// A site database made from the schema and the demo data on the test run's engine (see
// SiteDatabaseFile), and in a temporary folder: a registry file
// with the OV_CancelScrap module registered (by `mes-host register`, as an engineer would), the
// environment's home folder with the caption files, and a host INI that points at all of it. run()
// starts mes-host as a separate process with a script for the scripted operator and returns what it
// printed and its exit status; the log, the database and the shots can then be inspected.
//
// On PostgreSQL the site's programs connect as the site does it: `run`, `lots`, `history` and
// `reconcile` as a login role granted a workstation's job (by `mes-host grant`, when the site is
// made), `report` as one granted the report's (before the first report), every other command (init, upgrade,
// grant) and the test's own connection as the site's owner.
#pragma once

#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "HostLog.h"
#include "HostProgram.h"
#include "SiteDatabaseFile.h"
#include "SiteSql.h"
#include "ado/Variant.h"
#include "com/Ref.h"
#include "host/MesDatabase.h"

namespace system_test {

// What a run of mes-host printed (message lines, Result lines, operator failures) and its status.
using RunResult = test_support::ProgramRun;
using test_support::grep;

// A window as the operator's dump step wrote it: its name, caption and controls by name.
struct WindowDump {
  std::string window;
  std::string caption;
  std::map<std::string, QJsonObject> controls;
  // The control of that name; a missing one raises std::out_of_range naming it.
  const QJsonObject& control(const std::string& name) const;
  std::string text(const std::string& name) const;  // its "text"
};

class SystemSite {
 public:
  SystemSite();
  // The same workstation on a site database made elsewhere, named by its MES_DATABASE value.
  explicit SystemSite(const std::string& databaseSetting);
  ~SystemSite();
  SystemSite(const SystemSite&) = delete;
  SystemSite& operator=(const SystemSite&) = delete;

  std::filesystem::path dir() const;
  std::filesystem::path iniPath() const { return dir() / "host.ini"; }
  std::filesystem::path logPath() const { return dir() / "mes-host.log"; }
  std::filesystem::path shotsDir() const { return dir() / "shots"; }
  // The MES_DATABASE value naming the site database, as its owner.
  const std::string& databaseSetting() const { return m_setting; }
  // The MES_DATABASE value the programs of a job connect with (on SQLite: databaseSetting()); the
  // role is granted the job first when it has not been since the site was made or last changed.
  std::string jobSetting(const std::string& job);
  // On PostgreSQL: the MES_DATABASE value for the login role of that name, made when it is not
  // there yet, with whatever rights it holds (SiteDatabaseFile::settingAs).
  std::string settingAs(const std::string& role) const {
    return m_site ? m_site->settingAs(role) : databaseSetting();
  }
  // The login roles of the jobs on PostgreSQL.
  static std::string jobRole(const std::string& job) { return "mes_test_" + job; }
  // Says that the site's tables or views were made anew (by the test's own SQL): the next program of
  // each job grants it again.
  void siteChanged() { m_granted.clear(); }
  std::filesystem::path registryPath() const { return dir() / "registry"; }

  // Sets one value of the host INI (the file is rewritten; comments are not kept).
  void setIni(const std::string& section, const std::string& key, const std::string& value);
  std::string iniValue(const std::string& section, const std::string& key) const;
  // Leaves the key out of the host INI (the file is rewritten).
  void removeIni(const std::string& section, const std::string& key);

  // Runs `mes-host run OV_CancelScrap.RuleInstance --lot L ... --ini host.ini --user USER --script S
  // --shots DIR`, the script text written to a file first; lots empty means no --lot. extra: more
  // arguments. Waits for the process to end (bounded).
  RunResult run(const std::vector<std::string>& lots, const std::string& script,
                const std::string& user = "op01", const std::vector<std::string>& extra = {});
  // Overrides an environment variable of the mes-host processes started from now on.
  void setEnv(const std::string& name, const std::string& value) { m_env.emplace_back(name, value); }
  // Runs mes-host with exactly these arguments, in the site's environment.
  RunResult mesHost(const std::vector<std::string>& arguments);
  // Starts mes-host with these arguments (and extra environment) without waiting for it; finish()
  // waits for it (bounded) and collects what it printed.
  std::unique_ptr<QProcess> startMesHost(const std::vector<std::string>& arguments,
                                         const std::vector<std::pair<std::string, std::string>>& env = {});
  static RunResult finish(QProcess& process);
  // Puts the host INI's message bus on an endpoint in the site's folder (a run waiting up to
  // subscriberWaitMs for a subscriber) and starts `mes-alarms --raw` there for count alarms
  // (AlarmEvent), ending by itself after timeoutMs at the latest.
  std::unique_ptr<QProcess> startAlarmSubscriber(int count, int timeoutMs, int subscriberWaitMs);
  // The arguments of a scripted run of the rule on one lot by another workstation of this site: its
  // own INI (this site's, with ClientId and log file of its own, without a message bus) and its own
  // script file.
  std::vector<std::string> workstationRun(const std::string& clientId, const std::string& lotId,
                                          const std::string& script, const std::string& user = "op01");
  std::filesystem::path workstationLog(const std::string& clientId) const;
  // The MES_SCRAP rows of a lot addScrappedLot puts in.
  enum class ScrapRows {
    ActiveAndOneCancelledEarlier,  // two active rows and one cancelled by an earlier cancellation
    None,
    OnlyCancelledEarlier,  // the one row cancelled by an earlier cancellation
  };
  // Puts a scrapped, active lot into the host and the site tables, standing where LOT-A001 stands
  // (status "W" once cancelled): Lot_Scrap "Y", site lot status "P", and its scrap rows.
  void addScrappedLot(const std::string& lotId, ScrapRows rows = ScrapRows::ActiveAndOneCancelledEarlier);

  // The dump NAME.json that a `dump NAME` step wrote into shotsDir().
  WindowDump dump(const std::string& name) const;

  // The log's lines without their time stamps: "[L] TEXT".
  std::vector<std::string> logLines() const { return test_support::logLines(logPath()); }
  std::vector<std::string> logLines(const std::filesystem::path& log) const {  // of another log
    return test_support::logLines(log);
  }

  // Opens the test's own connection again (after the server was restarted).
  void reconnect();
  // Reads and writes the site database directly (its own connection).
  std::vector<std::vector<ado::Variant>> query(const std::string& sql, const host::Values& values = {});
  void execute(const std::string& sql, const host::Values& values = {});
  // Redefines LOTBROWSER so that it leaves out one lot the host still holds (its columns unchanged).
  void hideFromLotBrowser(const std::string& lotId);
  // A row trigger on either engine: body (statements that each end in ";") runs for every row that
  // an event ("BEFORE INSERT", "AFTER UPDATE", ...) touches, or when condition is given (an SQL
  // condition over NEW.column or OLD.column), for those rows that meet it.
  void addTrigger(const std::string& event, const std::string& table, const std::string& body,
                  const std::string& condition = {});
  // A row trigger that refuses the statements of kind ("INSERT", "UPDATE" or "DELETE") on table
  // with message, or only those whose rows meet condition.
  void failStatements(const std::string& kind, const std::string& table, const std::string& message,
                      const std::string& condition = {});

 private:
  QTemporaryDir m_dir;
  SystemSite(std::unique_ptr<test_support::SiteDatabaseFile> site, const std::string& given = {});
  std::unique_ptr<test_support::SiteDatabaseFile> m_site;
  std::string m_setting;
  std::unique_ptr<test_support::SiteSql> m_db;
  std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>> m_ini;
  std::vector<std::pair<std::string, std::string>> m_env;
  std::vector<std::string> m_granted;  // the jobs granted since the site was made or last changed
  void writeIni() const;
  // The setting a mes-host command connects with.
  std::string commandSetting(const std::vector<std::string>& arguments);
};

}  // namespace system_test
