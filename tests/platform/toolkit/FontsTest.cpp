// The forms show Chinese captions: a font that covers simplified Chinese must be installed.
#include <gtest/gtest.h>
#include <sched.h>

#include <QApplication>
#include <QFontInfo>

#include "toolkit/Fonts.h"

namespace toolkit {
namespace {

TEST(Fonts, ASimplifiedChineseFontIsFoundAndIsTheDefault) {
  const std::string family = chineseFontFamily();
  ASSERT_FALSE(family.empty()) << "no font for simplified Chinese; scripts/setup installs fonts-wqy-microhei";
  EXPECT_TRUE(hasChineseFont());
  EXPECT_TRUE(QApplication::font().families().contains(QString::fromStdString(family)))
      << "initApplicationFonts makes it the application default";
}

// A program that ends before its first form (a host whose site cannot be opened) drops a preload it
// never waited for, which must not end the program; fonts set while a preload runs come out the same.
// On a single allowed core the preload starts no thread, and the fonts come out the same as well.
TEST(Fonts, AnUnwaitedPreloadIsJoinedAndFontsSetWhileOneRunsAreTheSame) {
  cpu_set_t all;
  ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(sched_getcpu(), &one);
  for (const cpu_set_t* cores : {&all, &one}) {
    SCOPED_TRACE(cores == &all ? "every core" : "one core");
    ASSERT_EQ(sched_setaffinity(0, sizeof *cores, cores), 0);
    { FontPreload unused; }
    FontPreload preload;
    initApplicationFonts();
    EXPECT_TRUE(QApplication::font().families().contains(QString::fromStdString(chineseFontFamily())));
    EXPECT_TRUE(hasChineseFont());
  }
  sched_setaffinity(0, sizeof all, &all);
}

}  // namespace
}  // namespace toolkit
