#include "toolkit/Fonts.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QStringList>

namespace toolkit {

std::string chineseFontFamily() {
  const QStringList families = QFontDatabase::families(QFontDatabase::SimplifiedChinese);
  if (families.isEmpty()) return {};
  // Families known to carry the whole simplified Chinese set come first, in this order.
  static const QStringList preferred = {QStringLiteral("WenQuanYi Micro Hei"),
                                        QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Noto Sans SC"),
                                        QStringLiteral("WenQuanYi Zen Hei")};
  for (const QString& family : preferred)
    if (families.contains(family, Qt::CaseInsensitive)) return family.toStdString();
  return families.front().toStdString();
}

void initApplicationFonts() {
  const std::string family = chineseFontFamily();
  if (family.empty()) return;
  QFont font = QApplication::font();
  font.setFamilies({QString::fromStdString(family), font.family()});
  QApplication::setFont(font);
}

bool hasChineseFont() {
  if (QFontDatabase::families(QFontDatabase::SimplifiedChinese).isEmpty()) return false;
  const QFontMetrics metrics(QApplication::font());
  const QString sample = QStringLiteral("原因代码");
  for (const QChar ch : sample)
    if (!metrics.inFont(ch)) return false;
  return true;
}

}  // namespace toolkit
