/*
 * Flies the welcome icon over an ordinary window on a real X display and checks that it bows
 * upwards, leaves focus and clicks to the window below, and reports its landing once. The test
 * runs twice, without a compositing manager and with xcompmgr, which the fixture starts beforehand
 * and kills afterwards. Positions and focus are read back from the X server rather than from Qt,
 * so the checks rest on what the display really holds. The flight is held at 0.45 while it is
 * measured and clicked through, then released to land.
 */
#include "tests/VorellAppDisplay/DisplayTestSupport.h"
#include "VorellApp/Interface/Screens.h"
#include "VorellApp/Interface/WindowTranslucency.h"
#include "VorellApp/Welcome/WelcomeFlight.h"
#include "VorellCore/Interface/OwnPanels.h"
#include "VorellPlatform/Display/Compositing.h"
#include "tests/Support/ReviewFolder.h"

#include <QCursor>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QProcess>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

using namespace Vorell;

namespace {

using VorellTest::applicationX11;
using VorellTest::waitUntil;

// A window under the flight's way that counts the presses it receives.
class Below : public QWidget {
public:
  // Spans x 200 to 1099 and y 150 to 649, which takes in both ends of the flight, so a click at
  // the held icon has this window beneath it.
  Below() {
    setObjectName(QStringLiteral("underTheFlight"));
    setGeometry(200, 150, 900, 500);
  }
  int presses = 0;
  QPoint lastPress;

protected:
  void mousePressEvent(QMouseEvent* event) override {
    ++presses;
    lastPress = event->globalPosition().toPoint();
  }
};

// Where the X server has a window's top-left corner on the root, whoever framed it.
std::optional<QRect> onServer(const QWidget& window) {
  auto* connection = applicationX11();
  // internalWinId, unlike winId, does not create a native window, so a widget that has none yet
  // gives no place.
  if (connection == nullptr || window.internalWinId() == 0) return std::nullopt;
  const auto id = static_cast<xcb_window_t>(window.internalWinId());
  auto* geometry = xcb_get_geometry_reply(connection, xcb_get_geometry(connection, id), nullptr);
  if (geometry == nullptr) return std::nullopt;
  const xcb_window_t root = geometry->root;
  const QSize size(geometry->width, geometry->height);
  std::free(geometry);
  // The geometry reply counts x and y from the parent, which may be a window manager's frame;
  // translating the window's own 0,0 to the root gives the screen position.
  auto* place =
      xcb_translate_coordinates_reply(connection, xcb_translate_coordinates(connection, id, root, 0, 0), nullptr);
  if (place == nullptr) return std::nullopt;
  const QRect found(QPoint(place->dst_x, place->dst_y), size);
  std::free(place);
  return found;
}

// Reads the focus as the window manager publishes it on the root window. Gives 0 without a
// connection or when the property is absent, since the reply then carries no value bytes.
xcb_window_t activeWindow() {
  auto* connection = applicationX11();
  if (connection == nullptr) return 0;
  const xcb_atom_t atom = VorellTest::atomNamed(connection, "_NET_ACTIVE_WINDOW");
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
  auto* reply =
      xcb_get_property_reply(connection, xcb_get_property(connection, 0, root, atom, XCB_ATOM_WINDOW, 0, 1), nullptr);
  xcb_window_t active = 0;
  if (reply != nullptr && xcb_get_property_value_length(reply) >= 4) {
    active = *static_cast<xcb_window_t*>(xcb_get_property_value(reply));
  }
  std::free(reply);
  return active;
}

enum class Compositing { none, xcompmgr };

class WelcomeFlightOnScreenTest : public ::testing::TestWithParam<Compositing> {
protected:
  void SetUp() override {
    if (QGuiApplication::platformName() != QStringLiteral("xcb")) GTEST_SKIP() << "needs an X display";
    // A manager already running would spoil the case without one, and would let the wait after
    // starting xcompmgr pass at once.
    ASSERT_FALSE(VorellPlatform::hasCompositingManager()) << "the test display has a compositing manager already";
    if (GetParam() == Compositing::xcompmgr) {
      compositor_.start(QStringLiteral("xcompmgr"), {});
      ASSERT_TRUE(compositor_.waitForStarted()) << "xcompmgr is not installed";
      // A started process is not yet a compositing manager; it counts only once the display
      // reports one.
      ASSERT_TRUE(waitUntil([] { return VorellPlatform::hasCompositingManager(); }, 5000));
    }
    setTranslucentWindowsOverride(GetParam() == Compositing::xcompmgr);
  }
  void TearDown() override {
    // A test that an assertion ended early leaves its flight current, with a landing callback that
    // refers to a local of the finished test, so the flight goes before anything here waits.
    WelcomeFlight::setCurrent(nullptr);
    setTranslucentWindowsOverride(std::nullopt);
    if (compositor_.state() != QProcess::NotRunning) {
      // It does not end on SIGTERM while it draws; its selection goes with its connection.
      compositor_.kill();
      compositor_.waitForFinished(5000);
      // SetUp insists on a display without a manager, so the next case must not begin before this
      // one has gone.
      waitUntil([] { return !VorellPlatform::hasCompositingManager(); }, 5000);
    }
  }

private:
  QProcess compositor_;
};

TEST_P(WelcomeFlightOnScreenTest, FlightBowsUpwardsWithoutTakingFocusOrClicks) {
  Below below;
  below.show();
  below.raise();
  below.activateWindow();
  // The window must hold the focus before the flight starts, or the later focus checks would prove
  // nothing.
  ASSERT_TRUE(waitUntil([&] { return activeWindow() == below.winId() && below.windowHandle()->isExposed(); }, 5000));

  // From the left of the window to the right of it, level on the screen.
  const PlacementScreens space = currentPlacementScreens();
  const QRectF start = space.toPlacement(QRectF(300, 400, 100, 100));
  const QRectF landingOnScreen(950, 430, 40, 40);
  int arrivals = 0;
  auto owned = std::make_unique<WelcomeFlight>(
      WelcomeLanding{space.toPlacement(landingOnScreen), true, [&] { ++arrivals; }}, start);
  // setCurrent takes ownership; this plain pointer serves only while the flight is held and so
  // cannot end.
  WelcomeFlight* flight = owned.get();
  WelcomeFlight::setCurrent(std::move(owned));
  // Set before the start, so the icon cannot run past the point to be measured.
  flight->hold(0.45);
  flight->start();
  QPointer<QWidget> panel = flight->panel();
  const QRect expected = panel->geometry();
  // Qt knows the asked-for geometry at once; the wait lasts until the server shows the panel there
  // too.
  ASSERT_TRUE(waitUntil([&] { return panel->windowHandle()->isExposed() && onServer(*panel) == expected; }, 5000));
  VorellTest::waitForServer();

  // Half way there, the icon stands well above the straight line between start and landing.
  const QPointF middle = QRectF(*onServer(*panel)).center();
  // Start and landing both have their centre at y 450 (400 + 50 and 430 + 20), so the icon's
  // centre must lie above 410.
  const double straightY = 450;
  EXPECT_LT(middle.y(), straightY - 40) << "the icon does not bow upwards on screen";
  EXPECT_GT(middle.x(), 400);
  EXPECT_LT(middle.x(), 950);
  EXPECT_EQ(activeWindow(), below.winId()) << "the flight took the focus";
  EXPECT_TRUE(isOwnPanel(panel->windowHandle()));
  if (GetParam() == Compositing::none) {
    EXPECT_FALSE(panel->mask().isEmpty()) << "without compositing the panel is cut to the icon";
  } else {
    EXPECT_TRUE(panel->testAttribute(Qt::WA_TranslucentBackground));
  }

  // The screen around the held icon, for looking at by eye.
  const QPixmap seen = QGuiApplication::primaryScreen()->grabWindow(0, 250, 150, 900, 400);
  // Each case has its own file name, so the second run does not overwrite the first picture.
  EXPECT_TRUE(seen.save(VorellTest::reviewFolder(QStringLiteral("welcome-review"))
                            .filePath(QStringLiteral("flight-%1.png")
                                          .arg(GetParam() == Compositing::none ? QStringLiteral("opaque")
                                                                               : QStringLiteral("composited")))));

  const QPoint centre = middle.toPoint();
  // Waiting for the pointer to move needs it somewhere else first.
  if (QCursor::pos() == centre) QCursor::setPos(centre + QPoint(200, 200));
  ASSERT_TRUE(VorellTest::xdotool({"mousemove", "--sync", QString::number(centre.x()), QString::number(centre.y())}));
  ASSERT_TRUE(VorellTest::xdotool({"click", "1"}));
  EXPECT_TRUE(waitUntil([&] { return below.presses == 1; }, 5000)) << "the click did not reach the window below";
  EXPECT_EQ(below.lastPress, centre);
  EXPECT_EQ(activeWindow(), below.winId());

  // Lets the flight run on to its landing, after which it is no longer current and the plain
  // pointer must not be used.
  flight->hold(std::nullopt);
  EXPECT_TRUE(waitUntil([&] { return WelcomeFlight::current() == nullptr; }, 5000));
  EXPECT_EQ(arrivals, 1);
  // The panel may be deleted or merely hidden by then; the QPointer turns null in the first case,
  // so both can be told.
  EXPECT_TRUE(waitUntil([&] { return panel.isNull() || !panel->isVisible(); }, 5000));
}

INSTANTIATE_TEST_SUITE_P(Compositing, WelcomeFlightOnScreenTest,
                         ::testing::Values(Compositing::none, Compositing::xcompmgr),
                         [](const ::testing::TestParamInfo<Compositing>& info) {
                           // GoogleTest builds the test's name from this suffix and accepts only
                           // letters, digits and underscores in it.
                           return info.param == Compositing::none ? std::string("WithoutCompositing")
                                                                  : std::string("WithXcompmgr");
                         });

}  // namespace
