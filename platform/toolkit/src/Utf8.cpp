/*
 * Converts Qt text to a UTF-8 string, copying ASCII directly and handing over to Qt's encoder at
 * the first other character.
 */
#include "toolkit/Utf8.h"

#include <QString>
#include <QStringEncoder>

namespace toolkit {

std::string utf8(const QString& text) {
  const QChar* units = text.constData();
  const auto size = static_cast<std::size_t>(text.size());
  std::string out(size, '\0');
  for (std::size_t i = 0; i < size; ++i) {
    if (units[i].unicode() >= 0x80) {
      QStringEncoder encoder(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
      out.resize(static_cast<std::size_t>(encoder.requiredSpace(text.size())));
      // The i units already copied took one byte each, so i is also the byte offset: "aé" resumes
      // at byte 1 and ends at 3.
      char* end = encoder.appendToBuffer(out.data() + i, QStringView(text).mid(static_cast<qsizetype>(i)));
      out.resize(static_cast<std::size_t>(end - out.data()));
      return out;
    }
    out[i] = static_cast<char>(units[i].unicode());
  }
  return out;
}

}  // namespace toolkit
