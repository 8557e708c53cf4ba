/*
 * Keeps one process-wide failure reporter and hands it the text of exceptions that nobody handled.
 * The text goes to stderr first, so it is there even when no reporter is set or the reporter
 * throws.
 */
#include "toolkit/Events.h"

#include <iostream>
#include <mutex>

#include "com/Failure.h"

namespace toolkit {

namespace {
std::mutex reporterLock;
FailureReporter& installedReporter() {
  static FailureReporter reporter;
  return reporter;
}
}  // namespace

void setFailureReporter(FailureReporter reporter) {
  const std::lock_guard lock(reporterLock);
  installedReporter() = std::move(reporter);
}

void reportUnhandled(std::exception_ptr failure) noexcept {
  std::string what;
  try {
    std::rethrow_exception(failure);
  } catch (const com::Failure& f) {
    what = std::to_string(f.number()) + " " + f.description();
  } catch (const std::exception& e) {
    what = e.what();
  } catch (...) {
    what = "unknown exception";
  }
  try {
    std::cerr << "unhandled failure: " << what << std::endl;
    FailureReporter reporter;
    {
      // Only the copy is made under the lock. The call below runs without it, so a reporter may
      // itself call setFailureReporter without a deadlock.
      const std::lock_guard lock(reporterLock);
      reporter = installedReporter();
    }
    if (reporter) reporter(what);
  } catch (...) {
    // A reporter that fails itself has nowhere left to report to; stderr already has the line.
  }
}

}  // namespace toolkit
