// The caption file reader, through the translator's LoadCharset: any file is loaded or refused
// with a failure that names it.
#include <filesystem>
#include <fstream>

#include "FuzzTarget.h"
#include "com/Failure.h"
#include "meslib/MesLibrary.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::filesystem::path file = fuzz::scratchFolder() / "Charset_EN.ini";
  std::ofstream(file, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  static com::Ref<host::CaptionTranslator> translator = meslib::createCaptionTranslator();
  std::string path = file.string();
  try {
    translator->LoadCharset(path);
  } catch (const com::Failure& failure) {
    FUZZ_CHECK(failure.description().find("Charset_EN.ini") != std::string::npos);
  }
  return 0;
}
