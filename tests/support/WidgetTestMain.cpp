// main of a test program with real windows: the offscreen platform unless another is asked for, and
// the application fonts the host sets up (a Chinese-capable family), so text fits as it will there.
#include <QApplication>

#include <gtest/gtest.h>

#include "toolkit/Fonts.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  toolkit::initApplicationFonts();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
