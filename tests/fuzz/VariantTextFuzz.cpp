// Variant text conversions: text that is no number raises a failure (13, or 6 out of range), never
// anything else; whole numbers and finite doubles written as text read back.
#include <cmath>
#include <cstring>

#include "FuzzTarget.h"
#include "ado/Variant.h"
#include "com/Failure.h"

namespace {

template <class Convert>
void convertOrFail(Convert&& convert) {
  try {
    convert();
  } catch (const com::Failure& failure) {
    FUZZ_CHECK(failure.number() == com::failures::TypeMismatch ||
               failure.number() == com::failures::Overflow);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const ado::Variant text{std::string(fuzz::text(data, size))};
  FUZZ_CHECK(text.toText() == fuzz::text(data, size));
  convertOrFail([&] { text.toInteger(); });
  convertOrFail([&] { text.toDouble(); });
  convertOrFail([&] { text.toBool(); });

  if (size >= sizeof(std::int64_t)) {
    std::int64_t whole = 0;
    std::memcpy(&whole, data, sizeof whole);
    FUZZ_CHECK(ado::Variant(ado::Variant(whole).toText()).toInteger() == whole);
    double real = 0;
    std::memcpy(&real, data, sizeof real);
    if (std::isfinite(real)) {
      const std::string written = ado::Variant(real).toText();
      // Fifteen significant digits: the text is the nearest such number, not the double itself;
      // near the largest double that number lies past it and reads back as an overflow (6), as
      // in the host runtime.
      try {
        const double back = ado::Variant(written).toDouble();
        FUZZ_CHECK(real == 0 ? back == 0 : std::fabs(back - real) <= std::fabs(real) * 1e-14);
      } catch (const com::Failure& failure) {
        FUZZ_CHECK(failure.number() == com::failures::Overflow && std::fabs(real) > 1.797693134862315e308);
      }
    }
  }
  return 0;
}
