#include "toolkit/Fonts.h"

#include <fontconfig/fontconfig.h>
#include <pthread.h>
#include <sched.h>

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QPointer>
#include <QStringList>

namespace toolkit {

namespace {

FontPreload* runningPreload = nullptr;   // the preload the application's fonts wait for
QPointer<QCoreApplication> fontsSetFor;  // the application whose fonts are set

// The cores the process may use, or none when they cannot be told.
bool allowedCores(cpu_set_t& allowed) {
  return sched_getaffinity(0, sizeof allowed, &allowed) == 0;
}

// Lets the thread run on any of the allowed cores except `cpu`; leaves it be when there is no other.
void keepOffCpu(std::thread& thread, cpu_set_t allowed, int cpu) {
  if (cpu < 0 || !CPU_ISSET(cpu, &allowed) || CPU_COUNT(&allowed) < 2) return;
  CPU_CLR(cpu, &allowed);
  pthread_setaffinity_np(thread.native_handle(), sizeof allowed, &allowed);
}

}  // namespace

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
  if (runningPreload) runningPreload->wait();
  fontsSetFor = QCoreApplication::instance();
  const std::string family = chineseFontFamily();
  if (family.empty()) return;
  QFont font = QApplication::font();
  font.setFamilies({QString::fromStdString(family), font.family()});
  QApplication::setFont(font);
}

void ensureApplicationFonts() {
  if (fontsSetFor != QCoreApplication::instance()) initApplicationFonts();
}

bool hasChineseFont() {
  if (QFontDatabase::families(QFontDatabase::SimplifiedChinese).isEmpty()) return false;
  const QFontMetrics metrics(QApplication::font());
  const QString sample = QStringLiteral("原因代码");
  for (const QChar ch : sample)
    if (!metrics.inFont(ch)) return false;
  return true;
}

FontPreload::FontPreload() {
  cpu_set_t allowed;
  const bool known = allowedCores(allowed);
  if (known && CPU_COUNT(&allowed) < 2) return;  // one core: nothing to run beside the caller
  const int callerCpu = sched_getcpu();
  // FcInit makes the loaded configuration the current one, which Qt's font database then uses.
  m_thread = std::thread([] { FcInit(); });
  if (known) keepOffCpu(m_thread, allowed, callerCpu);
  runningPreload = this;
}

FontPreload::~FontPreload() {
  wait();
  if (runningPreload == this) runningPreload = nullptr;
}

void FontPreload::wait() {
  if (m_thread.joinable()) m_thread.join();
}

}  // namespace toolkit
