// The failure a traced procedure recorded: its number (0 when none), its description and the
// statement during which it happened. Each traced procedure keeps its own record, so a failure it
// handled is still there to test after its exit block, whatever the procedures it called did.
#pragma once

#include <cstdint>
#include <string>

namespace diagnostics {

struct ErrorRecord {
  std::int32_t Number = 0;
  std::string Description;
  std::int32_t Line = 0;

  // Records the exception being handled (call only inside a catch block) as a failure of the
  // statement: a com::Failure as it is, anything else as failure 440 with its text.
  void Capture(std::int32_t statement) noexcept;
  void Clear() noexcept;
  bool Failed() const noexcept { return Number != 0; }
};

}  // namespace diagnostics
