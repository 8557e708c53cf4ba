#include "hostobjects/RuleEngine.h"

#include "com/HResult.h"
#include "com/Loader.h"
#include "host/IRule.h"

namespace meshost {

namespace {

constexpr std::int32_t ErrorLevel = 3;

void logLine(const com::Ref<host::LogWriter>& log, const std::string& text) {
  if (!log) return;
  try {
    log->WriteLog(ErrorLevel, text);
  } catch (...) {
    // The outcome is reported to the caller in any case.
  }
}

}  // namespace

std::string RuleOutcome::summary() const {
  switch (status) {
    case Status::Completed:
      return "Result: " + result;
    case Status::NotCreated:
      return "host: rule not created: " + failureDescription;
    case Status::Failed:
      break;
  }
  return "host: rule failed: " + std::to_string(failureNumber) + " " + failureDescription;
}

RuleOutcome RuleEngine::run(const std::string& progId, const com::Ref<host::FwObjects>& objects,
                            const com::Ref<host::IniReader>& ini,
                            const com::Ref<host::LogWriter>& log) const {
  RuleOutcome outcome;
  com::Ref<host::IRule> rule;
  try {
    rule = com::createInstance<host::IRule>(progId);
  } catch (...) {
    const com::ErrorInfo info = com::currentExceptionInfo();
    outcome.status = RuleOutcome::Status::NotCreated;
    outcome.failureNumber = info.number;
    outcome.failureDescription = info.description;
    logLine(log, "host: rule " + progId + " not created: " + info.description);
    return outcome;
  }

  // Each call: a failed code ends the run with the failure the rule reported.
  auto call = [&](const char* name, com::HResult hr) {
    if (com::succeeded(hr)) return true;
    const std::optional<com::ErrorInfo> info = com::takeErrorInfo();
    outcome.status = RuleOutcome::Status::Failed;
    outcome.failedCall = name;
    outcome.failureNumber = info ? info->number : hr;
    outcome.failureDescription = info ? info->description : "the call returned a failed code";
    logLine(log, "host: rule " + progId + " failed in " + name + ": " +
                     std::to_string(outcome.failureNumber) + " " + outcome.failureDescription);
    return false;
  };

  bool ok = call("FWObjects", rule->SetFWObjects(objects.get())) &&
            call("IniFile", rule->SetIniFile(ini.get())) && call("LogFile", rule->SetLogFile(log.get())) &&
            call("PreExecute", rule->PreExecute(&outcome.preExecuteResult));
  if (ok && outcome.preExecuteResult) {
    outcome.executed = true;
    ok = call("Execute", rule->Execute());
  }
  if (ok) call("Result", rule->Result(&outcome.result));
  rule = nullptr;
  return outcome;
}

}  // namespace meshost
