#include "CaseName.h"
#include "Display/DesktopSwitchWatch.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>

using namespace VorellPlatform;

namespace {

// Another client writing the root window's properties, as a window manager does.
class WindowManagerStandIn {
public:
  WindowManagerStandIn() : connection_(xcb_connect(nullptr, nullptr)) {
    root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
  }
  ~WindowManagerStandIn() { xcb_disconnect(connection_); }
  WindowManagerStandIn(const WindowManagerStandIn&) = delete;
  WindowManagerStandIn& operator=(const WindowManagerStandIn&) = delete;

  // Appends nothing to the property, of its own type: it keeps its value, and the
  // change is announced all the same.
  void touch(const char* property, xcb_atom_t type) {
    const xcb_atom_t atom = atomNamed(property);
    xcb_change_property(connection_, XCB_PROP_MODE_APPEND, root_, atom, type, 32, 0, nullptr);
    std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
  }

private:
  xcb_atom_t atomNamed(const char* name) {
    auto* reply = xcb_intern_atom_reply(
        connection_, xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return atom;
  }

  xcb_connection_t* connection_;
  xcb_window_t root_;
};

bool waitFor(const std::function<bool()>& condition, int milliseconds = 3000) {
  QElapsedTimer clock;
  clock.start();
  while (!condition() && clock.elapsed() < milliseconds) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  return condition();
}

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
  DesktopSwitchWatch watch([&switches] { ++switches; });
  WindowManagerStandIn manager;

  manager.touch(GetParam().name, GetParam().type);

  EXPECT_TRUE(watch.isWatching());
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
  DesktopSwitchWatch witness([&stillWatching] { ++stillWatching; });
  WindowManagerStandIn manager;

  watch.reset();
  manager.touch("_NET_ACTIVE_WINDOW", XCB_ATOM_WINDOW);
  waitFor([&] { return stillWatching > 0; });

  EXPECT_GT(stillWatching, 0);
  EXPECT_EQ(switches, 0);
}

}  // namespace
