// The forms show Chinese captions: a font that covers simplified Chinese must be installed.
#include <gtest/gtest.h>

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
TEST(Fonts, AnUnwaitedPreloadIsJoinedAndFontsSetWhileOneRunsAreTheSame) {
  { FontPreload unused; }
  FontPreload preload;
  initApplicationFonts();
  EXPECT_TRUE(QApplication::font().families().contains(QString::fromStdString(chineseFontFamily())));
  EXPECT_TRUE(hasChineseFont());
}

}  // namespace
}  // namespace toolkit
