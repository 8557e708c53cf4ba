// TracedProcedure: the one way a traced procedure of the component is written.
//
//   void frmMain::cmdCancel_Click() {
//     TracedProcedure proc("frmMain", "cmdCancel_Click");  // (10) failure handling, (20) procedure text
//     try {
//       proc.at(30); proc.LogStart();
//       proc.at(40); gRuleResult = "CANCEL";
//       proc.at(50); Hide();
//     } catch (...) {
//       proc.Fail();  // records the failure of the current statement; control goes on to the exit block
//     }
//     proc.at(60); proc.LogEnd();  // the exit block
//   }
//
// Statements are marked with at(n) before they run, so a failure is reported with the number of
// the statement during which it happened. A procedure that returns from inside its body skips the
// exit block, and writes no completion line for that call. After LogEnd the recorded failure can still be
// tested (proc.Failed(), proc.Err()). A failure inside the exit block itself is not caught again: it leaves
// the procedure and becomes a failure of the caller's statement.
#pragma once

#include <cstdint>
#include <string_view>

#include "diagnostics/ErrorRecord.h"
#include "diagnostics/ProcedureTrace.h"

namespace diagnostics {

class TracedProcedure {
 public:
  TracedProcedure(std::string_view module, std::string_view procedure) noexcept
      : m_module(module), m_procedure(procedure) {}
  TracedProcedure(const TracedProcedure&) = delete;
  TracedProcedure& operator=(const TracedProcedure&) = delete;

  // Marks the statement about to run.
  void at(std::int32_t statement) noexcept { m_statement = statement; }
  std::int32_t Statement() const noexcept { return m_statement; }

  void LogStart() const { LogProcStart(m_module, m_procedure); }
  // Call in the catch block of the body.
  void Fail() noexcept { m_err.Capture(m_statement); }
  void LogEnd() const { LogProcEnd(m_module, m_procedure, m_err.Number, m_err.Description, m_err.Line); }

  const ErrorRecord& Err() const noexcept { return m_err; }
  bool Failed() const noexcept { return m_err.Failed(); }
  std::string_view Module() const noexcept { return m_module; }
  std::string_view Procedure() const noexcept { return m_procedure; }

 private:
  std::string_view m_module;
  std::string_view m_procedure;
  std::int32_t m_statement = 10;
  ErrorRecord m_err;
};

// For the few procedures that pass over a failing statement and go on with the next one, with no
// report: runs one statement and swallows its failure.
template <class Statement>
void SkipFailure(Statement&& statement) noexcept {
  try {
    statement();
  } catch (...) {
  }
}

}  // namespace diagnostics
