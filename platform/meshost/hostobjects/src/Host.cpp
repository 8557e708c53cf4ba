#include "hostobjects/Host.h"

#include <cstdlib>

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

std::int64_t milliseconds(const std::string& text) {
  if (text.empty()) return 0;
  char* end = nullptr;
  const long long value = std::strtoll(text.c_str(), &end, 10);
  return (*end == '\0' && value > 0) ? value : 0;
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

  void logError(const std::string& text) const {
    try {
      log->WriteLog(ErrorLevel, text);
    } catch (...) {
    }
  }
};

Host::Host(const HostOptions& options) : m_state(std::make_unique<State>()) {
  State& s = *m_state;
  s.ini = IniFile::open(options.iniPath);

  const std::string logFile = s.ini->ReadValue("Host", "LogFile");
  s.log = com::make<LogFile>(logFile.empty() ? std::filesystem::path("mes-host.log")
                                             : std::filesystem::path(logFile));
  s.ini->setFailureSink([log = s.log](const std::string& text) {
    try {
      log->WriteLog(ErrorLevel, "host: " + text);
    } catch (...) {
    }
  });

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
      s.logError("host: " + failure.description() + "; running without a message bus");
    }
  }
  if (s.bus) {
    const std::int64_t waitMs = milliseconds(s.ini->ReadValue("MessageBus", "SubscriberWaitMs"));
    if (waitMs > 0 && !s.bus->waitForSubscribers(1, std::chrono::milliseconds(waitMs)))
      s.logError("host: no subscriber on " + s.bus->endpoint() + " after " + std::to_string(waitMs) + " ms");
  }

  s.client = com::make<HostClient>(
      s.ini->ReadValue("Host", "ClientId"),
      [this](const std::string& ruleName, const std::string& user, com::Ref<host::FwLot>& lot,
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
