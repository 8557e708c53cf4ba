#include "hostobjects/Host.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <system_error>
#include <thread>

#include "com/Failure.h"
#include "com/Loader.h"
#include "host/FwComment.h"
#include "host/ParmQuery.h"
#include "hostobjects/HostAttributes.h"
#include "hostobjects/HostClient.h"
#include "hostobjects/HostComment.h"
#include "hostobjects/HostLot.h"
#include "hostobjects/HostObjects.h"
#include "hostobjects/HostUserManager.h"
#include "hostobjects/IniFile.h"
#include "hostobjects/LogFile.h"
#include "hostobjects/LotPropertiesForm.h"
#include "hostobjects/MessageBus.h"
#include "hostobjects/ParmQueryComponent.h"
#include "meslib/MesLibrary.h"
#include "sitestore/HostFailures.h"
#include "sitestore/LotStore.h"
#include "sitestore/SiteSchema.h"

namespace meshost {

namespace {

constexpr std::int32_t ErrorLevel = 3;
constexpr const char* LotPropertiesRule = "OV_LotProperties";
// How long a host waits for its site database to answer again before the next lot.
constexpr std::chrono::seconds SiteDatabaseWait{30};

// A whole positive number written alone, else 0.
std::int64_t positiveNumber(const std::string& text) {
  if (text.empty()) return 0;
  char* end = nullptr;
  const long long value = std::strtoll(text.c_str(), &end, 10);
  return (*end == '\0' && value > 0) ? value : 0;
}

// The folder where the rule looks for its caption files, as it builds their paths (RootPath +
// Environment + "\" + "INI\Charset_....ini", read with "/" for "\"), and a warning when neither
// file is there. An INI that names neither RootPath nor Environment has no environment folder to
// warn about.
std::optional<std::string> captionFolderWarning(IniFile& ini) {
  if (!ini.value("Host", "RootPath") && !ini.value("Host", "Environment")) return std::nullopt;
  const std::string root = ini.RootPath();
  std::string folder = root + ini.Environment() + "\\INI\\";
  std::replace(folder.begin(), folder.end(), '\\', '/');
  std::error_code error;
  for (const char* file : {"Charset_BIG5.ini", "Charset_EN.ini"})
    if (std::filesystem::is_regular_file(folder + file, error)) return std::nullopt;
  std::string warning = "no caption file (Charset_BIG5.ini, Charset_EN.ini) in " + folder +
                        ", the folder RootPath + Environment + \"/INI/\" of " + ini.path().string() +
                        ": the rules' windows keep their built-in texts";
  if (!root.empty() && root.back() != '/' && root.back() != '\\')
    warning += " (RootPath \"" + root + "\" does not end in \"/\")";
  return warning;
}

}  // namespace

struct Host::State {
  com::Ref<IniFile> ini;
  com::Ref<LogFile> log;
  com::Ref<host::MesDatabase> database;
  std::shared_ptr<LotStore> store;
  com::Ref<MessageBus> bus;
  com::Ref<HostClient> client;
  com::Ref<HostObjects> objects;
  RuleEngine engine;
  std::vector<std::string> warnings;

  void logError(const std::string& text) const {
    try {
      log->WriteLog(ErrorLevel, text);
    } catch (...) {
    }
  }
  void warn(const std::string& text) {
    warnings.push_back(text);
    logError("host: " + text);
  }
};

Host::Host(const HostOptions& options) : m_state(std::make_unique<State>()) {
  State& s = *m_state;
  s.ini = IniFile::open(options.iniPath);
  // The ClientId goes into every group history key: one the key cannot hold is refused before
  // anything else is opened. "ClientId=" is the empty id; no key at all, the host's own.
  std::string clientId;
  if (const std::optional<std::string> configured = s.ini->value("Host", "ClientId")) {
    if (const std::optional<std::string> problem = unusableClientId(*configured))
      com::raise(com::failures::InvalidArgument, "host INI " + options.iniPath.string() + ": " + *problem);
    clientId = *configured;
  } else {
    clientId = defaultClientId(options.iniPath);
  }

  const std::string logFile = s.ini->ReadValue("Host", "LogFile");
  s.log = com::make<LogFile>(logFile.empty() ? std::filesystem::path("mes-host.log")
                                             : std::filesystem::path(logFile));
  s.ini->setFailureSink([log = s.log](const std::string& text) {
    try {
      log->WriteLog(ErrorLevel, "host: " + text);
    } catch (...) {
    }
  });

  if (const std::optional<std::string> warning = captionFolderWarning(*s.ini)) s.warn(*warning);

  const std::string timeout = s.ini->ReadValue("Host", "StatementTimeout");
  if (!timeout.empty()) {
    const std::int64_t seconds = positiveNumber(timeout);
    if (seconds > 0 && seconds <= 24 * 3600)
      meslib::setStatementTimeout(std::chrono::seconds(seconds));
    else
      s.logError("host: [Host] StatementTimeout=" + timeout +
                 " is not a number of seconds from 1 to 86400; " +
                 std::to_string(meslib::kDefaultStatementTimeout.count()) + " s apply");
  }
  if (!options.database.empty()) ::setenv("MES_DATABASE", options.database.c_str(), 1);
  s.database = meslib::createMesDatabase();
  s.database->SetLogFileName(s.log->LogFileName());
  std::string message;
  if (!s.database->Connect(message, false))
    com::raise(com::failures::AutomationError, "host store: cannot connect: " + message);
  // Before anything of the site is read: a site of another schema version is refused.
  requireCurrentSiteSchema(*s.database);
  s.store = std::make_shared<LotStore>(s.database);

  const std::string endpoint = s.ini->ReadValue("MessageBus", "Endpoint");
  if (!endpoint.empty()) {
    try {
      s.bus = MessageBus::open(endpoint);
    } catch (const com::Failure& failure) {
      s.warn(failure.description() + "; running without a message bus");
    }
  }
  if (s.bus) {
    const std::int64_t waitMs = positiveNumber(s.ini->ReadValue("MessageBus", "SubscriberWaitMs"));
    if (waitMs > 0 && !s.bus->waitForSubscribers(1, std::chrono::milliseconds(waitMs)))
      s.logError("host: no subscriber on " + s.bus->endpoint() + " after " + std::to_string(waitMs) + " ms");
  }

  s.client = com::make<HostClient>(
      clientId, [this](const std::string& ruleName, const std::string& user, com::Ref<host::FwLot>& lot,
                       com::Ref<host::FwItem>& item, com::Ref<host::FwAttributes>& attributes) {
        executeRule(ruleName, user, lot, item, attributes);
      });
  s.objects = com::make<HostObjects>(s.store, com::make<HostUserManager>(options.user), s.bus, s.client);

  std::weak_ptr<LotStore> store = s.store;
  com::registerBuiltinClass(host::ParmQueryProgId, [store]() -> com::Ref<com::IUnknown> {
    auto open = store.lock();
    if (!open)
      com::raise(com::failures::CannotCreateObject, "the host that served the parameter query is closed");
    return com::make<ParmQueryComponent>(open);
  });
  com::registerBuiltinClass(host::FwCommentProgId,
                            []() -> com::Ref<com::IUnknown> { return com::make<HostComment>(); });
}

Host::~Host() {
  com::unregisterBuiltinClass(host::ParmQueryProgId);
  com::unregisterBuiltinClass(host::FwCommentProgId);
  // A rule may still hold the client, whose runner points back here.
  if (m_state->client) m_state->client->detach();
  if (m_state->objects) {
    m_state->objects->SetSelectedLot(nullptr);
    m_state->objects->SetSelectedItem(nullptr);
  }
}

com::Ref<HostObjects> Host::objects() const {
  return m_state->objects;
}
com::Ref<IniFile> Host::ini() const {
  return m_state->ini;
}
com::Ref<LogFile> Host::log() const {
  return m_state->log;
}
com::Ref<MessageBus> Host::bus() const {
  return m_state->bus;
}
LotStore& Host::store() const {
  return *m_state->store;
}
const std::shared_ptr<LotStore>& Host::sharedStore() const {
  return m_state->store;
}
com::Ref<host::MesDatabase> Host::database() const {
  return m_state->database;
}
const std::vector<std::string>& Host::warnings() const {
  return m_state->warnings;
}

bool Host::awaitSiteDatabase() {
  State& s = *m_state;
  const auto until = std::chrono::steady_clock::now() + SiteDatabaseWait;
  for (bool waiting = false;;) {
    try {
      std::string time;
      s.database->GetServerTime(time);
      return true;
    } catch (const com::Failure& failure) {
      if (std::chrono::steady_clock::now() >= until) {
        s.logError("host: the site database did not answer for " + std::to_string(SiteDatabaseWait.count()) +
                   " s: " + failure.description());
        return false;
      }
      if (!waiting) s.logError("host: waiting for the site database to answer: " + failure.description());
      waiting = true;
    }
    std::this_thread::sleep_for(std::chrono::seconds(1));
  }
}

bool Host::selectLot(const std::string& lotId) {
  com::Ref<HostLot> lot = HostLot::find(m_state->store, lotId);
  m_state->objects->SetSelectedLot(lot);
  m_state->objects->SetSelectedItem(nullptr);
  return static_cast<bool>(lot);
}

RuleOutcome Host::runRule(const std::string& progId) {
  State& s = *m_state;
  auto attributes = com::make<HostAttributes>();
  com::Ref<host::FwLot> selected = s.objects->SelectedLot();
  std::string stepName;
  if (auto* own = selected ? dynamic_cast<HostLot*>(selected.get()) : nullptr)
    stepName = own->currentStepName();
  attributes->set("LotId", selected ? selected->LotId() : std::string());
  attributes->set("StepName", stepName);
  s.objects->SetRuleAttributes(attributes);
  return s.engine.run(progId, s.objects, s.ini, s.log);
}

void Host::executeRule(const std::string& ruleName, const std::string&, com::Ref<host::FwLot>& lot,
                       com::Ref<host::FwItem>& item, com::Ref<host::FwAttributes>& attributes) {
  State& s = *m_state;
  const std::string progId = s.ini->ReadValue("Rules", ruleName);
  if (progId.empty()) {
    if (ruleName != LotPropertiesRule)
      com::raise(failures::RuleNotConfigured,
                 "rule " + ruleName + " is not configured in [Rules] of " + s.ini->path().string());
    if (!lot) com::raise(com::failures::ObjectNotSet, "no lot given to " + ruleName);
    LotPropertiesForm::Attributes entries;
    com::Ref<host::FwAttributes> lotAttributes = lot->Attributes();
    for (std::int32_t i = 1, n = lotAttributes ? lotAttributes->Count() : 0; i <= n; ++i)
      entries.emplace_back(lotAttributes->NameAt(i), lotAttributes->ItemAt(i)->Value());
    auto form = com::make<LotPropertiesForm>(lot->LotId(), std::move(entries));
    form->ShowModal();
    form->Unload();
    return;
  }

  // The rule runs on the given lot, item and attributes; the caller's selection comes back after.
  com::Ref<host::FwLot> savedLot = s.objects->SelectedLot();
  com::Ref<host::FwItem> savedItem = s.objects->SelectedItem();
  com::Ref<host::FwAttributes> savedAttributes = s.objects->RuleAttributes();
  s.objects->SetSelectedLot(lot);
  s.objects->SetSelectedItem(item);
  s.objects->SetRuleAttributes(attributes);
  const RuleOutcome outcome = s.engine.run(progId, s.objects, s.ini, s.log);
  lot = s.objects->SelectedLot();
  item = s.objects->SelectedItem();
  attributes = s.objects->RuleAttributes();
  s.objects->SetSelectedLot(savedLot);
  s.objects->SetSelectedItem(savedItem);
  s.objects->SetRuleAttributes(savedAttributes);
  if (!outcome.completed())
    com::raise(failures::RuleFailed, "rule " + ruleName + " (" + progId + "): " + outcome.summary());
}

}  // namespace meshost
