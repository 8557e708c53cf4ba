#include "com/HResult.h"

#include <cstdio>
#include <exception>
#include <stdexcept>

namespace com {

namespace {
thread_local std::optional<ErrorInfo> t_errorInfo;

std::string hex(HResult hr) {
  char text[11];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(hr));
  return text;
}
}  // namespace

void setErrorInfo(ErrorInfo info) noexcept {
  t_errorInfo = std::move(info);
}

std::optional<ErrorInfo> takeErrorInfo() noexcept {
  std::optional<ErrorInfo> info = std::move(t_errorInfo);
  t_errorInfo.reset();
  return info;
}

void checkCall(HResult hr) {
  if (succeeded(hr)) return;
  // Error info belongs to a DISP_E_EXCEPTION only: any other code was returned plainly, and info
  // still lying on the thread then stems from some earlier call.
  std::optional<ErrorInfo> info = takeErrorInfo();
  if (hr == DISP_E_EXCEPTION && info) throw Failure(info->number, std::move(info->description));
  throw Failure(failures::AutomationError, standardDescription(failures::AutomationError) + " " + hex(hr));
}

ErrorInfo currentExceptionInfo() noexcept {
  if (!std::current_exception()) return {failures::AutomationError, "Unknown exception"};
  try {
    try {
      throw;
    } catch (const Failure& f) {
      return {f.number(), f.description()};
    } catch (const std::exception& e) {
      return {failures::AutomationError, e.what()};
    } catch (...) {
      return {failures::AutomationError, "Unknown exception"};
    }
  } catch (...) {
    // Copying the description itself failed (out of memory): keep the number at least.
    return {failures::AutomationError, {}};
  }
}

}  // namespace com
