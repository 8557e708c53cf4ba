/*
 * Encodes Qt strings into UTF-8 and checks raw bytes in one forward pass that stops at the first
 * malformed sequence.
 */
#include "Utf8.h"

#include <QString>
#include <QStringEncoder>

namespace meslib {

std::string utf8(const QString& text) {
  QStringEncoder encoder(QStringEncoder::Utf8);
  // Sized for the worst case, so the encoder cannot overrun; the resize below cuts the unused
  // tail.
  std::string out(static_cast<std::size_t>(encoder.requiredSpace(text.size())), '\0');
  char* end = encoder.appendToBuffer(out.data(), text);
  out.resize(static_cast<std::size_t>(end - out.data()));
  return out;
}

bool isWellFormedUtf8(const char* bytes, std::size_t size) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes);
  const auto* const end = p + size;
  while (p < end) {
    const unsigned char lead = *p;
    if (lead < 0x80) {
      ++p;
      continue;
    }
    // The allowed range of the second byte depends on the lead byte (Unicode's table 3-7).
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      // E0 80 80 would be an overlong NUL, so E0 needs A0 or more; ED A0 80 would be surrogate
      // U+D800.
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    } else {
      return false;
    }
    // The length test comes first, so a sequence cut short by the end fails before p[1] is read.
    if (static_cast<std::size_t>(end - p) < length || p[1] < low || p[1] > high) return false;
    for (std::size_t i = 2; i < length; ++i)
      if ((p[i] & 0xC0) != 0x80) return false;
    p += length;
  }
  return true;
}

}  // namespace meslib
