/*
 * Turns the exception in flight into a number, text and statement that outlive the catch block, or
 * resets them so that Failed() is false.
 */
#include "diagnostics/ErrorRecord.h"

#include "com/HResult.h"

namespace diagnostics {

void ErrorRecord::Capture(std::int32_t statement) noexcept {
  com::ErrorInfo info = com::currentExceptionInfo();
  Number = info.number;
  Description = std::move(info.description);
  Line = statement;
}

void ErrorRecord::Clear() noexcept {
  Number = 0;
  Description.clear();
  Line = 0;
}

}  // namespace diagnostics
