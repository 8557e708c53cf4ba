#include "toolkit/Utf8.h"

#include <gtest/gtest.h>

#include <QString>
#include <string>
#include <vector>

namespace {

struct Case {
  QString text;
  std::string utf8;
};

QString units(std::initializer_list<char16_t> list) {
  QString text;
  for (const char16_t unit : list) text.append(QChar(unit));
  return text;
}

// The ASCII fast path and the encoder must agree on where one ends and the other begins.
TEST(Utf8, EveryTextReadsAsItsUtf8Bytes) {
  const std::vector<Case> cases = {
      {QString(), ""},
      {QStringLiteral(""), ""},
      {QStringLiteral("R000001"), "R000001"},
      {QStringLiteral("a longer ASCII text than a short string holds"),
       "a longer ASCII text than a short string holds"},
      {QString::fromUtf8("原因说明"), "原因说明"},
      {QString::fromUtf8("R01 原因 – ü"), "R01 原因 – ü"},
      {QString::fromUtf8("ab😀"), "ab😀"},
      {units({u'a', 0x0000, u'b'}), std::string("a\0b", 3)},
      {units({u'a', 0x007F, 0x0080}), "a\x7F\xC2\x80"},
      // A lone surrogate, at the end or in the middle, becomes U+FFFD.
      {units({u'a', 0xD800}), "a\xEF\xBF\xBD"},
      {units({0xDC00, u'b'}),
       "\xEF\xBF\xBD"
       "b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.utf8);
    EXPECT_EQ(toolkit::utf8(c.text), c.utf8);
  }
}

}  // namespace
