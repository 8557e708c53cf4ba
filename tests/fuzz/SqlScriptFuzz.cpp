// The SQL script reader: any text splits into statements, none empty or only blanks and comments,
// each a part of the script.
#include "FuzzTarget.h"
#include "sitestore/SqlScript.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view script = fuzz::text(data, size);
  for (const std::string& statement : meshost::splitSqlScript(script)) {
    FUZZ_CHECK(!statement.empty());
    FUZZ_CHECK(script.find(statement) != std::string_view::npos);
  }
  return 0;
}
