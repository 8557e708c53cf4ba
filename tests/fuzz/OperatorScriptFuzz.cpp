// The operator script reader: any text is a list of steps or one ScriptError, and every step it
// gives can be described.
#include "FuzzTarget.h"
#include "toolkit/Script.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    for (const toolkit::ScriptStep& step : toolkit::parseScript(fuzz::text(data, size))) {
      FUZZ_CHECK(step.line >= 1);
      FUZZ_CHECK(!step.describe().empty());
    }
  } catch (const toolkit::ScriptError& error) {
    FUZZ_CHECK(error.line() >= 1);
  }
  return 0;
}
