// RuleEngine: runs one rule by ProgID in the order every rule relies on:
//
//   create the rule (by ProgID: built-in classes, else the registry, MES_REGISTRY)
//   write FWObjects, IniFile, LogFile
//   PreExecute; Execute only when PreExecute returned true
//   read Result
//   release the rule
//
// The first call that returns a failed code ends the run (the rule is still released) and its
// failure is reported with the number and description the rule left in the thread's error info.
#pragma once

#include <cstdint>
#include <string>

#include "com/Ref.h"
#include "host/FwObjects.h"
#include "host/IniReader.h"
#include "host/LogWriter.h"

namespace meshost {

struct RuleOutcome {
  enum class Status {
    Completed,   // every call succeeded; result holds the rule's Result
    NotCreated,  // the rule could not be created; failureDescription holds the loader's message
    Failed,      // a call into the rule returned a failed code; failedCall names it
  };
  Status status = Status::Completed;
  bool preExecuteResult = false;
  bool executed = false;  // Execute was called
  std::string result;
  std::int32_t failureNumber = 0;
  std::string failureDescription;
  std::string failedCall;  // "FWObjects", "IniFile", "LogFile", "PreExecute", "Execute", "Result"

  bool completed() const noexcept { return status == Status::Completed; }
  // One line for the operator: "Result: TEXT", or what went wrong.
  std::string summary() const;
};

class RuleEngine {
 public:
  // log, when given, receives one line (level 3) for a rule that could not be created or failed.
  RuleOutcome run(const std::string& progId, const com::Ref<host::FwObjects>& objects,
                  const com::Ref<host::IniReader>& ini, const com::Ref<host::LogWriter>& log) const;
};

}  // namespace meshost
