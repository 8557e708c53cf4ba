// The INI reader and writer, on texts the host would read (UTF-8, no NUL): setting a key gives a
// text that reads that value back and every other key as before.
#include <vector>

#include "FuzzTarget.h"
#include "com/Failure.h"
#include "com/IniText.h"
#include "com/Strings.h"

namespace {

using Line = com::IniText::Line;

// The keys the text holds, as (section, key), in reachable sections only.
std::vector<std::pair<std::string, std::string>> keysOf(const com::IniText& ini) {
  std::vector<std::pair<std::string, std::string>> keys;
  for (const Line& line : ini.lines())
    if (line.kind == Line::Kind::Key && line.section != "\n") keys.emplace_back(line.section, line.key);
  return keys;
}

void checkChange(const com::IniText& before, const std::string& section, const std::string& key) {
  std::string changed;
  try {
    changed = before.withValue(section, key, "fuzz value");
  } catch (const com::Failure& failure) {
    FUZZ_CHECK(failure.number() == com::failures::InvalidArgument);  // a name that cannot be written
    return;
  }
  const com::IniText after(changed);
  FUZZ_CHECK(after.value(section, key) == std::optional<std::string>("fuzz value"));
  for (const auto& [s, k] : keysOf(before)) {
    if (com::IniText("[" + s + "]\n" + k + "=\n").value(section, key)) continue;  // the same key
    FUZZ_CHECK(after.value(s, k) == before.value(s, k));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::text(data, size);
  if (text.find('\0') != std::string_view::npos ||
      com::text::firstInvalidUtf8(text) != std::string_view::npos)
    return 0;  // refused by the file reader before the INI reader sees it
  const com::IniText ini{std::string(text)};
  std::vector<std::pair<std::string, std::string>> keys = keysOf(ini);
  if (keys.size() > 4) keys.resize(4);
  for (const auto& [section, key] : keys) checkChange(ini, section, key);
  checkChange(ini, "Language", "Language");
  checkChange(ini, "New Section", "Key");
  return 0;
}
