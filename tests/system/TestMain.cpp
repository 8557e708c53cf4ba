#include <QCoreApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);  // the site's own database connection needs Qt's SQL plugins
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
