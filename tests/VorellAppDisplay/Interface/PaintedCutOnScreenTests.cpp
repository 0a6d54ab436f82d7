#include "tests/Support/TemporaryFolder.h"
#include "tests/VorellAppDisplay/DisplayTestSupport.h"
#include "VorellApp/Capture/CountdownBadge.h"
#include "VorellApp/Interface/GlassButton.h"
#include "VorellApp/Interface/WindowTranslucency.h"
#include "VorellApp/Shell/LauncherBar.h"
#include "VorellApp/Shell/Puck.h"
#include "VorellCore/Settings/SettingsStore.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

using namespace Vorell;

namespace paintedCut {

using VorellTest::waitUntil;

const QColor belowColor(200, 60, 60);

// A window of the screen's size under the floating ones, counting the presses it is given.
class Below : public QWidget {
public:
  int presses = 0;

protected:
  void mousePressEvent(QMouseEvent*) override { ++presses; }
};

bool near(const QColor& seen, const QColor& expected, int tolerance) {
  return std::abs(seen.red() - expected.red()) <= tolerance && std::abs(seen.green() - expected.green()) <= tolerance &&
         std::abs(seen.blue() - expected.blue()) <= tolerance;
}

// The rectangles the X server shows of a window (its bounding shape), as the server has it.
int shapeRectangles(const QWidget& window) {
  xcb_connection_t* connection = VorellTest::applicationX11();
  const auto id = static_cast<xcb_window_t>(window.internalWinId());
  auto* reply = xcb_shape_get_rectangles_reply(
      connection, xcb_shape_get_rectangles(connection, id, XCB_SHAPE_SK_BOUNDING), nullptr);
  if (reply == nullptr) return 0;
  const int count = xcb_shape_get_rectangles_rectangles_length(reply);
  std::free(reply);
  return count;
}

QImage screenUnder(const QWidget& window) {
  const QRect place = window.geometry();
  return QGuiApplication::primaryScreen()->grabWindow(0, place.x(), place.y(), place.width(), place.height()).toImage();
}

class PaintedCutOnScreenTest : public ::testing::Test {
protected:
  void SetUp() override {
    if (QGuiApplication::platformName() != QStringLiteral("xcb")) GTEST_SKIP() << "needs an X display";
    setTranslucentWindowsOverride(false);
    QPalette colors = below.palette();
    colors.setColor(QPalette::Window, belowColor);
    below.setPalette(colors);
    below.setAutoFillBackground(true);
    // An ordinary window under the window manager's care, so the floating windows stand above it.
    below.setWindowFlag(Qt::FramelessWindowHint);
    // A pixel short of the screen: a borderless window covering all of it is put above every other.
    below.setGeometry(QGuiApplication::primaryScreen()->geometry().adjusted(0, 0, -1, -1));
    below.show();
    ASSERT_TRUE(waitUntil([&] { return VorellTest::isFramed(below) && below.windowHandle()->isExposed(); }, 5000));
    VorellTest::settle();
  }
  void TearDown() override { setTranslucentWindowsOverride(std::nullopt); }

  // Shown and cut: the corner of the window shows the window below and takes no press, while
  // the piece at `inside` (window coordinates) is drawn.
  void expectCut(QWidget& window, QPoint inside) {
    const bool cut = waitUntil([&] { return window.isVisible() && shapeRectangles(window) > 1; }, 5000);
    VorellTest::settle();
    VorellTest::waitForServer();
    const QImage shown = screenUnder(window);
    const QPoint corner = window.mapToGlobal(QPoint(1, 1));
    VorellTest::xdotool({QStringLiteral("mousemove"), QString::number(corner.x()), QString::number(corner.y())});
    VorellTest::xdotool({QStringLiteral("click"), QStringLiteral("1")});
    const bool pressedBelow = waitUntil([&] { return below.presses > 0; }, 5000);

    EXPECT_TRUE(cut) << "the window keeps its whole rectangle";
    for (const QPoint at : {QPoint(0, 0), QPoint(shown.width() - 1, 0), QPoint(0, shown.height() - 1),
                            QPoint(shown.width() - 1, shown.height() - 1)}) {
      EXPECT_TRUE(near(shown.pixelColor(at), belowColor, 4))
          << "corner " << at.x() << "," << at.y() << " is " << shown.pixelColor(at).name().toStdString();
    }
    EXPECT_FALSE(near(shown.pixelColor(inside), belowColor, 40)) << "the piece itself is drawn";
    EXPECT_TRUE(pressedBelow) << "a press on the corner reaches the window below";
  }

  Below below;
};

TEST_F(PaintedCutOnScreenTest, TheCountdownBadgeStandsOnTheScreenWithoutABox) {
  CountdownBadge badge(5);
  badge.start();
  expectCut(*badge.panel(), QPoint(CountdownBadge::side / 2, CountdownBadge::side / 2));
  badge.stop();
}

TEST_F(PaintedCutOnScreenTest, TheBarOpenAndFoldedShowsOnlyItsPieces) {
  VorellTest::TemporaryFolder folder;
  SettingsStore settings(std::make_shared<Defaults>(folder.path(), "app.vorell.Vorell"));
  LauncherBar bar(settings);
  bar.reducesMotion = [] { return true; };
  bar.setShown(true);
  QWidget& panel = *bar.panel();
  GlassButton* capture = bar.buttonsByCommand().at(Command::capture);
  expectCut(panel, capture->mapTo(&panel, capture->rect().center()));

  // Folded, the pieces that slid under the handle leave no pixels behind.
  below.presses = 0;
  bar.toggleFolded();
  ASSERT_TRUE(waitUntil([&] { return bar.isCompact() && !bar.isFolding(); }, 5000));
  expectCut(panel, bar.puck()->mapTo(&panel, bar.puck()->rect().center()));
}

}  // namespace paintedCut
