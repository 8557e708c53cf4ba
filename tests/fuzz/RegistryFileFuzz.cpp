// The registry file: any text is a registry or one failure naming the file; a registration into a
// registry that reads keeps its other classes.
#include <filesystem>
#include <fstream>

#include "FuzzTarget.h"
#include "com/Failure.h"
#include "com/Registry.h"

namespace {

// Folds ASCII letters only and ignores the locale; bytes of multi-byte characters pass through
// unchanged.
std::string lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

constexpr com::Guid FuzzClsid = com::Guid::of("{0A1B2C3D-4E5F-4061-8293-A4B5C6D7E8F9}");

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::filesystem::path file = fuzz::scratchFolder() / "registry";
  // The stream is a temporary, so it is flushed and closed at the end of this statement, before
  // the registry opens the file; trunc drops the tail of a longer earlier input.
  std::ofstream(file, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  std::vector<com::ClassEntry> before;
  try {
    before = com::Registry(file).entries();
  } catch (const com::Failure& failure) {
    FUZZ_CHECK(failure.description().find(file.string()) != std::string::npos);
    return 0;
  }
  com::Registry registry(file);
  // Outside the try on purpose of the check: once the text has been read, a failure to register
  // escapes and ends the run.
  registry.registerClass({"Fuzz.Class", FuzzClsid, "/opt/fuzz.so", std::nullopt, ""});
  const com::Registry after(file);
  FUZZ_CHECK(after.findClsid(FuzzClsid) && after.findClsid(FuzzClsid)->modulePath == "/opt/fuzz.so");
  for (const com::ClassEntry& e : before) {
    // An entry goes by either key: "FUZZ.CLASS" under another class id is skipped too.
    if (e.clsid == FuzzClsid || lower(e.progId) == "fuzz.class") continue;  // replaced
    const auto kept = after.findClsid(e.clsid);
    FUZZ_CHECK(kept && kept->progId == e.progId && kept->modulePath == e.modulePath);
  }
  return 0;
}
