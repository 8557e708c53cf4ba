#include "diagnostics/ProcedureTrace.h"

#include "com/Strings.h"
#include "diagnostics/AppInfo.h"
#include "diagnostics/ExceptionAlarm.h"
#include "module/ModuleReferences.h"

namespace diagnostics {

namespace {

std::string procedureName(std::string_view module, std::string_view procedure) {
  return "{" + std::string(module) + "." + std::string(procedure) + "}";
}

}  // namespace

std::string ErrorIndent(std::string_view module, std::string_view procedure) {
  return com::text::repeat(' ', com::text::length(module) + com::text::length(procedure) + 1);
}

void LogProcStart(std::string_view module, std::string_view procedure) {
  gLogFile->WriteLog(LevelTrace, procedureName(module, procedure) + " Executing...");
}

void LogProcEnd(std::string_view module, std::string_view procedure, std::int32_t number,
                std::string_view description, std::int32_t line) {
  // 1. The statement number of the failure comes first, before anything could change it.
  const std::string statement = std::to_string(line);
  // 2. Indent width.
  const std::string indent = ErrorIndent(module, procedure);
  // 3. No failure: the completion line.
  if (number == 0) {
    gLogFile->WriteLog(LevelTrace, procedureName(module, procedure) + " Completed...");
    return;
  }
  // 4. The error block, always its five lines in this order.
  const std::string version = std::string(App::Title) + "/" + std::to_string(App::Major) + "." +
                              std::to_string(App::Minor) + "." + std::to_string(App::Revision);
  gLogFile->WriteLog(LevelError, procedureName(module, procedure) + " Completed with Error...");
  gLogFile->WriteLog(LevelError, indent + "AP/Version=" + version);
  gLogFile->WriteLog(LevelError, indent + "Error Line=" + statement);
  gLogFile->WriteLog(LevelError, indent + "Error Number=" + std::to_string(number));
  gLogFile->WriteLog(LevelError, indent + "Error Description=" + std::string(description));
  // 5. The alarm, which swallows its own failures.
  SendExceptionAlarm(std::string(App::Title), std::string(module), std::string(procedure), statement,
                     std::to_string(number) + "-" + std::string(description));
  // 6. Nothing here touches the caller's record: it still holds the failure it passed in.
}

}  // namespace diagnostics
