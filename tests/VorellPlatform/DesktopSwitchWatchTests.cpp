/*
 * Checks that a watch reports changes of the root window's properties that go with a desktop
 * switch, and falls silent once destroyed. A second X client changes the property, and the notice
 * reaches the watch through Qt's event loop, so the tests must keep that loop running while they
 * wait. Both need Qt to run on X and are skipped otherwise.
 */
#include "tests/Support/CaseName.h"
#include "VorellPlatform/Display/DesktopSwitchWatch.h"
#include "tests/Support/X11TestClient.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <functional>
#include <memory>

using namespace VorellPlatform;

namespace {

// Runs the event loop until the condition holds or the time is up; merely sleeping would leave the
// notices undelivered. The condition is asked once more at the end, so a change in the last round
// still counts.
bool waitFor(const std::function<bool()>& condition, int milliseconds = 3000) {
  QElapsedTimer clock;
  clock.start();
  while (!condition() && clock.elapsed() < milliseconds) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  return condition();
}

// The name is both the X property to change and the label of the case in test output.
struct PropertyCase {
  const char* name;
  xcb_atom_t type;
  friend void PrintTo(const PropertyCase& row, std::ostream* out) { *out << row.name; }
};

class DesktopSwitchWatchTest : public ::testing::TestWithParam<PropertyCase> {
protected:
  void SetUp() override {
    if (QGuiApplication::platformName() != QStringLiteral("xcb")) GTEST_SKIP() << "needs an X display";
  }
};

TEST_P(DesktopSwitchWatchTest, HearsTheRootAnnounceASwitch) {
  int switches = 0;
  // The watch has to exist before the property is touched, because X reports changes only to
  // clients that have already asked for them.
  DesktopSwitchWatch watch([&switches] { ++switches; });
  VorellTest::X11TestClient manager;

  manager.touchRootProperty(GetParam().name, GetParam().type);

  EXPECT_TRUE(watch.isWatching());
  // More than zero, not exactly one, since other programs in the session may change the same
  // property.
  EXPECT_TRUE(waitFor([&] { return switches > 0; }));
}

INSTANTIATE_TEST_SUITE_P(Properties, DesktopSwitchWatchTest,
                         ::testing::Values(PropertyCase{"_NET_ACTIVE_WINDOW", XCB_ATOM_WINDOW},
                                           PropertyCase{"_NET_CURRENT_DESKTOP", XCB_ATOM_CARDINAL}),
                         VorellTest::CaseName{});

// Other windows of the session keep activating while a test runs, so only the silence
// of a watch that is gone is certain.
TEST(DesktopSwitchWatchEndTest, AWatchThatIsGoneHearsNothing) {
  if (QGuiApplication::platformName() != QStringLiteral("xcb")) GTEST_SKIP() << "needs an X display";
  int switches = 0;
  auto watch = std::make_unique<DesktopSwitchWatch>([&switches] { ++switches; });
  int stillWatching = 0;
  // The witness shows that the change was delivered. Without it, a count of zero could just mean
  // that the notice had not arrived yet.
  DesktopSwitchWatch witness([&stillWatching] { ++stillWatching; });
  VorellTest::X11TestClient manager;

  watch.reset();
  manager.touchRootProperty("_NET_ACTIVE_WINDOW", XCB_ATOM_WINDOW);
  waitFor([&] { return stillWatching > 0; });

  EXPECT_GT(stillWatching, 0);
  EXPECT_EQ(switches, 0);
}

}  // namespace
