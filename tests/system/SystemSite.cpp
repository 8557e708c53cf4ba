#include "SystemSite.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "SiteDatabaseFile.h"
#include "com/IniText.h"

namespace system_test {

namespace fs = std::filesystem;

SystemSite::SystemSite()
    : SystemSite(std::make_unique<test_support::SiteDatabaseFile>(
          test_support::SiteDatabaseFile::Content::WithDemo)) {}

SystemSite::SystemSite(const std::string& databaseSetting) : SystemSite(nullptr, databaseSetting) {}

SystemSite::SystemSite(std::unique_ptr<test_support::SiteDatabaseFile> site, const std::string& given)
    : m_site(std::move(site)), m_setting(m_site ? m_site->setting() : given) {
  if (!m_dir.isValid()) throw std::runtime_error("no temporary folder");
  const fs::path data = MES_DATA_DIR;
  const fs::path captions = dir() / "home" / "TEST" / "INI";
  fs::create_directories(captions);
  for (const auto& entry : fs::directory_iterator(data / "INI"))
    fs::copy_file(entry.path(), captions / entry.path().filename());
  fs::create_directories(shotsDir());

  m_ini = {{"Host",
            {{"RootPath", (dir() / "home").string() + "/"},
             {"Environment", "TEST"},
             {"ClientId", "WS01.1234"},
             {"LogFile", logPath().string()}}},
           {"LotBasic",
            {{"Table", "LOTBROWSER"},
             {"Columns", "LOTID,PRODUCT,QUANTITY,STATUS,STEPNAME,LOT_SCRAP"},
             {"ItemColumn", "LOTID"}}},
           {"Language", {{"Language", "0"}}}};
  writeIni();

  RunResult reg = mesHost({"register", OV_CANCELSCRAP_MODULE});
  if (reg.exitCode != 0) throw std::runtime_error("mes-host register failed: " + reg.out + reg.err);
  // The workstations' role gets its rights before a test changes the site (drops a view, stamps
  // another version) in ways a grant would refuse.
  jobSetting("workstation");

  reconnect();
}

void SystemSite::reconnect() {
  // The in-process runs connect through MES_DATABASE too.
  qputenv("MES_DATABASE", QByteArray::fromStdString(databaseSetting()));
  m_db = std::make_unique<test_support::SiteSql>(databaseSetting());
}

// Drops the test's connection before the members are destroyed, so it is released ahead of the
// database m_site owns and the temporary folder.
SystemSite::~SystemSite() {
  m_db = nullptr;
}

fs::path SystemSite::dir() const {
  return fs::path(m_dir.path().toStdString());
}

// Three cases: a known key gets the new value in place, a new key goes to the end of its section,
// and a new section goes to the end of the file. Names are compared exactly, including case.
// Returning right after emplace_back also ends the walk through the entries.
void SystemSite::setIni(const std::string& section, const std::string& key, const std::string& value) {
  for (auto& [name, entries] : m_ini) {
    if (name != section) continue;
    for (auto& [k, v] : entries)
      if (k == key) {
        v = value;
        return writeIni();
      }
    entries.emplace_back(key, value);
    return writeIni();
  }
  m_ini.push_back({section, {{key, value}}});
  writeIni();
}

// A missing section or key is no error. A section that loses its last key stays in the file as a
// bare heading.
void SystemSite::removeIni(const std::string& section, const std::string& key) {
  for (auto& [name, entries] : m_ini)
    if (name == section) std::erase_if(entries, [&](const auto& entry) { return entry.first == key; });
  writeIni();
}

// A missing key and a key with an empty value both come back as an empty string.
std::string SystemSite::iniValue(const std::string& section, const std::string& key) const {
  // Read back from the file, as the host reads it: the rule may have written it.
  return com::IniText::read(iniPath()).value(section, key).value_or(std::string());
}

// The file is rebuilt from m_ini alone, so a value the rule wrote into it lasts only until the
// next setIni() or removeIni(). Read such values with iniValue() before changing a setting.
void SystemSite::writeIni() const {
  std::ofstream out(iniPath(), std::ios::trunc);
  for (const auto& [section, entries] : m_ini) {
    out << "[" << section << "]\n";
    for (const auto& [k, v] : entries) out << k << "=" << v << "\n";
    out << "\n";
  }
}

// The temporary process object lives until finish() has returned, so its output can still be read
// there.
RunResult SystemSite::mesHost(const std::vector<std::string>& arguments) {
  return finish(*startMesHost(arguments));
}

std::string SystemSite::jobSetting(const std::string& job) {
  if (!m_site || !test_support::SiteDatabaseFile::onPostgresql()) return databaseSetting();
  // A test that names the database itself (setEnv) has its programs connect there, as it says.
  for (const auto& [name, value] : m_env)
    if (name == "MES_DATABASE") return databaseSetting();
  const std::string role = jobRole(job);
  const std::string setting = m_site->settingAs(role);
  if (std::find(m_granted.begin(), m_granted.end(), job) == m_granted.end()) {
    const RunResult granted = mesHost({"grant", job, role});
    if (granted.exitCode != 0)
      throw std::runtime_error("mes-host grant failed: " + granted.out + granted.err);
    m_granted.push_back(job);
  }
  return setting;
}

std::string SystemSite::commandSetting(const std::vector<std::string>& arguments) {
  const std::string command = arguments.empty() ? std::string() : arguments.front();
  if (command == "run" || command == "lots" || command == "history" || command == "reconcile")
    return jobSetting("workstation");
  if (command == "report") return jobSetting("report");
  return databaseSetting();
}

std::unique_ptr<QProcess> SystemSite::startMesHost(
    const std::vector<std::string>& arguments,
    const std::vector<std::pair<std::string, std::string>>& extra) {
  test_support::ProgramEnvironment env = {{"MES_DATABASE", commandSetting(arguments)},
                                          {"MES_REGISTRY", registryPath().string()},
                                          {"QT_QPA_PLATFORM", "offscreen"}};
  env.insert(env.end(), m_env.begin(), m_env.end());
  env.insert(env.end(), extra.begin(), extra.end());
  QStringList args;
  for (const auto& a : arguments) args << QString::fromStdString(a);
  return test_support::startProgram(MES_HOST_PATH, args, dir(), env);
}

// Call this before starting the run that should raise the alarms, because the endpoint reaches the
// host through the INI. The settings stay in m_ini, so later runs of this site use the bus too.
// The caller waits for the returned process and reads its output.
std::unique_ptr<QProcess> SystemSite::startAlarmSubscriber(int count, int timeoutMs, int subscriberWaitMs) {
  const std::string endpoint = "ipc://" + (dir() / "bus").string();
  setIni("MessageBus", "Endpoint", endpoint);
  setIni("MessageBus", "SubscriberWaitMs", std::to_string(subscriberWaitMs));
  auto alarms = std::make_unique<QProcess>();
  alarms->start(MES_ALARMS_PATH,
                {"--endpoint", QString::fromStdString(endpoint), "--subject", "AlarmEvent", "--raw",
                 "--count", QString::number(count), "--timeout-ms", QString::number(timeoutMs)});
  if (!alarms->waitForStarted(10000)) throw std::runtime_error("mes-alarms did not start");
  return alarms;
}

RunResult SystemSite::finish(QProcess& process) {
  return test_support::finishProgram(process);
}

RunResult SystemSite::run(const std::vector<std::string>& lots, const std::string& script,
                          const std::string& user, const std::vector<std::string>& extra) {
  const fs::path scriptPath = dir() / "script.txt";
  // The temporary stream closes at the end of this statement, so the script is complete on disk
  // before the host starts. Each run overwrites the previous script.
  std::ofstream(scriptPath, std::ios::trunc) << script;
  std::vector<std::string> args = {"run", "OV_CancelScrap.RuleInstance"};
  for (const auto& lot : lots) {
    args.push_back("--lot");
    args.push_back(lot);
  }
  for (const std::string& a :
       std::vector<std::string>{"--ini", iniPath().string(), "--user", user, "--script", scriptPath.string(),
                                "--shots", shotsDir().string()})
    args.push_back(a);
  args.insert(args.end(), extra.begin(), extra.end());
  return mesHost(args);
}

fs::path SystemSite::workstationLog(const std::string& clientId) const {
  return dir() / ("mes-host-" + clientId + ".log");
}

// Starts nothing: it writes the files and returns arguments meant for startMesHost(), so several
// workstations can run at once. The INI is a snapshot of m_ini, and later setIni() calls do not
// reach it.
std::vector<std::string> SystemSite::workstationRun(const std::string& clientId, const std::string& lotId,
                                                    const std::string& script, const std::string& user) {
  const fs::path ini = dir() / ("host-" + clientId + ".ini");
  const fs::path scriptPath = dir() / ("script-" + clientId + ".txt");
  std::ofstream(scriptPath, std::ios::trunc) << script;
  {
    // The enclosing block closes the stream, so the INI is flushed before the arguments are handed
    // out.
    std::ofstream out(ini, std::ios::trunc);
    for (const auto& [section, entries] : m_ini) {
      if (section == "MessageBus") continue;  // the site's bus belongs to its first workstation
      out << "[" << section << "]\n";
      for (const auto& [k, v] : entries) {
        if (section == "Host" && k == "ClientId") {
          out << k << "=" << clientId << "\n";
        } else if (section == "Host" && k == "LogFile") {
          out << k << "=" << workstationLog(clientId).string() << "\n";
        } else {
          out << k << "=" << v << "\n";
        }
      }
    }
  }
  return {"run",      "OV_CancelScrap.RuleInstance",
          "--lot",    lotId,
          "--ini",    ini.string(),
          "--user",   user,
          "--script", scriptPath.string(),
          "--shots",  shotsDir().string()};
}

void SystemSite::addScrappedLot(const std::string& lotId, ScrapRows rows) {
  const std::string from = "LOT-A001";
  execute(
      "INSERT INTO FW_LOT (LOTID, STATUS, STEP_SELECTOR, PRODUCT, QUANTITY) "
      "SELECT ?, STATUS, STEP_SELECTOR, PRODUCT, QUANTITY FROM FW_LOT WHERE LOTID = ?",
      {lotId, from});
  execute("INSERT INTO FW_LOT_ATTRIBUTE (LOTID, NAME, VALUE, POSITION) VALUES (?, 'Lot_Scrap', 'Y', 1)",
          {lotId});
  execute(
      "INSERT INTO FW_LOT_STEP (LOTID, POSITION, NAME, RULE_INDEX) "
      "SELECT ?, POSITION, NAME, RULE_INDEX FROM FW_LOT_STEP WHERE LOTID = ?",
      {lotId, from});
  execute(
      "INSERT INTO FW_STEP_RULE (LOTID, STEP_POSITION, POSITION, NAME) "
      "SELECT ?, STEP_POSITION, POSITION, NAME FROM FW_STEP_RULE WHERE LOTID = ?",
      {lotId, from});
  const std::string earlier = "051.0000000000000000000000000099.021.0001.++++++++++WS-ETCH-01.A++++";
  if (rows != ScrapRows::None)
    execute(
        "INSERT INTO MES_SCRAP (SCRAPLOTID, GROUPHISTKEY, SCRAPDATE, SCRAPUSER, SCRAPQTY, REASONCODE, "
        "DELETEFLAG, GROUPHISTKEY_CANCEL, CANCELDATE, CANCELUSER, MODIFYDATE, MODIFYUSER) VALUES "
        "(?, 'S1', '2026-12-01 08:00:00', 'op01', 3, 'SC01', 'Y', ?, '2026-12-02 09:00:00', 'eng01', "
        "'2026-12-02 09:00:00', 'eng01')",
        {lotId, earlier});
  if (rows == ScrapRows::ActiveAndOneCancelledEarlier)
    execute(
        "INSERT INTO MES_SCRAP (SCRAPLOTID, GROUPHISTKEY, SCRAPDATE, SCRAPUSER, SCRAPQTY, REASONCODE, "
        "DELETEFLAG, GROUPHISTKEY_CANCEL, CANCELDATE, CANCELUSER, MODIFYDATE, MODIFYUSER) VALUES "
        "(?, 'S2', '2026-12-14 09:12:40', 'op01', 25, 'SC01', 'N', NULL, NULL, NULL, '2026-12-14 09:12:40', "
        "'op01'), "
        "(?, 'S3', '2026-12-14 09:12:41', 'op01', 5, 'SC02', 'N', NULL, NULL, NULL, '2026-12-14 09:12:41', "
        "'op01')",
        {lotId, lotId});
  execute(
      "INSERT INTO MES_LOT_INFO (LotId, OVLotStatus, ModifyDate, ModifyUser) VALUES (?, 'P', "
      "'2026-12-14 09:12:40', 'op01')",
      {lotId});
}

// The reference points into this dump's map, so keep the WindowDump alive while using it.
const QJsonObject& WindowDump::control(const std::string& name) const {
  const auto it = controls.find(name);
  if (it == controls.end()) throw std::out_of_range("no control " + name + " in the dump of " + window);
  return it->second;
}

std::string WindowDump::text(const std::string& name) const {
  return control(name)["text"].toString().toStdString();
}

// A missing file throws, but content that is not valid JSON gives an empty dump, which shows up
// later as a missing control. If two controls share a name, the later one is kept.
WindowDump SystemSite::dump(const std::string& name) const {
  const fs::path path = shotsDir() / (name + ".json");
  QFile file(QString::fromStdString(path.string()));
  if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("no dump " + path.string());
  const QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
  WindowDump dump;
  dump.window = root["window"].toString().toStdString();
  dump.caption = root["caption"].toString().toStdString();
  for (const auto& value : root["controls"].toArray()) {
    const QJsonObject control = value.toObject();
    dump.controls[control["name"].toString().toStdString()] = control;
  }
  return dump;
}

std::vector<std::vector<ado::Variant>> SystemSite::query(const std::string& sql, const host::Values& values) {
  return m_db->query(sql, values);
}

void SystemSite::execute(const std::string& sql, const host::Values& values) {
  m_db->execute(sql, values);
}

void SystemSite::hideFromLotBrowser(const std::string& lotId) {
  // The view as the schema made it lives on under another name; LOTBROWSER filters it.
  std::string quoted;
  for (char c : lotId) quoted += c == '\'' ? std::string("''") : std::string(1, c);
  if (test_support::SiteDatabaseFile::onPostgresql()) {
    execute("ALTER VIEW LOTBROWSER RENAME TO LOTBROWSER_ALL");
  } else {
    const auto rows = query("SELECT sql FROM sqlite_master WHERE type = 'view' AND name = 'LOTBROWSER'");
    if (rows.empty()) throw std::runtime_error("the site database has no LOTBROWSER view");
    std::string definition = rows[0][0].toText();
    const std::size_t at = definition.find("LOTBROWSER");
    definition.replace(at, std::string("LOTBROWSER").size(), "LOTBROWSER_ALL");
    execute("DROP VIEW LOTBROWSER");
    execute(definition);
  }
  execute("CREATE VIEW LOTBROWSER AS SELECT * FROM LOTBROWSER_ALL WHERE LOTID <> '" + quoted + "'");
  siteChanged();
}

void SystemSite::addTrigger(const std::string& event, const std::string& table, const std::string& body,
                            const std::string& condition) {
  static int counter = 0;
  const std::string name = "TEST_TRIGGER_" + std::to_string(++counter);
  if (test_support::SiteDatabaseFile::onPostgresql()) {
    // With the owner's rights: the fault is the site's own, whichever role's statement sets it off.
    execute("CREATE FUNCTION " + name + "() RETURNS trigger LANGUAGE plpgsql SECURITY DEFINER AS $$ BEGIN " +
            body + " IF TG_OP = 'DELETE' THEN RETURN OLD; END IF; RETURN NEW; END $$");
    execute("CREATE TRIGGER " + name + " " + event + " ON " + table + " FOR EACH ROW" +
            (condition.empty() ? "" : " WHEN (" + condition + ")") + " EXECUTE FUNCTION " + name + "()");
  } else {
    execute("CREATE TRIGGER " + name + " " + event + " ON " + table +
            (condition.empty() ? "" : " WHEN " + condition) + " BEGIN " + body + " END");
  }
}

void SystemSite::failStatements(const std::string& kind, const std::string& table, const std::string& message,
                                const std::string& condition) {
  std::string text;
  for (char c : message) text += c == '\'' ? std::string("''") : std::string(1, c);
  addTrigger("BEFORE " + kind, table,
             test_support::SiteDatabaseFile::onPostgresql() ? "RAISE EXCEPTION '" + text + "';"
                                                            : "SELECT RAISE(ABORT, '" + text + "');",
             condition);
}

}  // namespace system_test
