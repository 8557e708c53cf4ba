// The host interface of a rule: what the rule engine drives. A failure inside a call comes back
// as a failed code with the thread's error info set (com/HResult.h); no exception crosses it.
#pragma once

#include <cstdint>
#include <string>

#include "com/IUnknown.h"
#include "com/Ref.h"

namespace host {

struct IRule : com::IUnknown {
  static constexpr com::Guid iid = com::Guid::of("{F26A5911-02DB-4D67-B0CE-B73FC32D2241}");

  // Property writes: the object must offer the interface the rule expects (FwObjects, IniReader,
  // LogWriter), else the call fails with a type mismatch and the rule keeps what it had. nullptr
  // clears the reference.
  virtual com::HResult SetFWObjects(com::IUnknown* fwObjects) noexcept = 0;
  virtual com::HResult PreExecute(bool* result) noexcept = 0;
  virtual com::HResult Execute() noexcept = 0;
  virtual com::HResult Result(std::string* result) noexcept = 0;
  virtual com::HResult SetLogFile(com::IUnknown* logFile) noexcept = 0;
  virtual com::HResult SetIniFile(com::IUnknown* iniFile) noexcept = 0;
};

}  // namespace host
