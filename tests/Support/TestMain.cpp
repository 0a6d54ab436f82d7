#include <QApplication>
#include <QByteArray>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>

// Test programs share one Qt application so that fonts, images and widgets work.
// Listing the tests (as CTest does at build time) must not need a display.
int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  const bool listing = ::testing::GTEST_FLAG(list_tests);

  const bool wantsDisplay = std::strcmp(VORELL_TEST_PLATFORM, "display") == 0;
  if (listing || !wantsDisplay || qEnvironmentVariableIsEmpty("DISPLAY")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  // Keeps Qt's offscreen plugin quiet about features it does not have.
  QLoggingCategory::setFilterRules(QStringLiteral("qt.qpa.*=false"));

  // Thumbnails and other caches go to a folder of the run's own, never the user's.
  QTemporaryDir cache;
  if (cache.isValid()) qputenv("XDG_CACHE_HOME", cache.path().toUtf8());

  std::unique_ptr<QApplication> application;
  if (!listing) {
    application = std::make_unique<QApplication>(argc, argv);
  }
  return RUN_ALL_TESTS();
}
