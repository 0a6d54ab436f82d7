/*
 * Reads pixels back from the X screen to check what shows around a glass panel while translucent
 * windows are switched off by an override. The fixture lays a plainly coloured window below; a
 * test then puts a panel or a notice over it, lets the events settle, and compares points of the
 * grabbed picture with that colour. The window below has to be on the screen before the panel
 * comes up. The override outlives a single test, so it is set before the body and cleared after
 * it.
 */
#include "VorellApp/Interface/GlassPanel.h"
#include "VorellApp/Interface/NoticeCenter.h"
#include "VorellApp/Interface/NoticeKind.h"
#include "VorellApp/Interface/WindowTranslucency.h"
#include "VorellCore/Interface/InterfaceColors.h"
#include "tests/VorellAppDisplay/DisplayTestSupport.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <memory>

using namespace Vorell;

namespace {

using VorellTest::serveEvents;
using VorellTest::waitUntil;

const QColor windowColor(200, 60, 60);

// The content widget is made without a parent and handed to the panel; the caller owns the panel
// through the returned pointer.
std::unique_ptr<GlassPanel> panelOf(QSize content, const NamedColor& color) {
  auto* inside = new QWidget;
  inside->setFixedSize(content);
  std::unique_ptr<GlassPanel> panel(makeGlassPanel(inside, color, std::nullopt, false));
  // Where a window manager puts a window is not what these check: the panels stay where they are put.
  panel->setWindowFlag(Qt::X11BypassWindowManagerHint);
  return panel;
}

// Window id 0 grabs the screen itself, so the picture holds whatever is visible in that rectangle,
// not just the widget's own painting. Its pixel (0, 0) is the window's top left corner.
QImage screenUnder(const QWidget* window) {
  return QGuiApplication::primaryScreen()
      ->grabWindow(0, window->x(), window->y(), window->width(), window->height())
      .toImage();
}

// Compares channel by channel: with tolerance 4, a red of 200 accepts 196 to 204. One channel
// further off is enough to fail.
bool near(const QColor& seen, const QColor& expected, int tolerance) {
  return std::abs(seen.red() - expected.red()) <= tolerance && std::abs(seen.green() - expected.green()) <= tolerance &&
         std::abs(seen.blue() - expected.blue()) <= tolerance;
}

class OpaqueCornersOnScreenTest : public ::testing::Test {
protected:
  void SetUp() override {
    // A skip here keeps the test body from running, but TearDown still runs and clears an override
    // that was never set.
    if (QGuiApplication::platformName() != QStringLiteral("xcb")) GTEST_SKIP() << "needs an X display";
    setTranslucentWindowsOverride(false);
    below.setObjectName(QStringLiteral("belowTheNotices"));
    QPalette colors = below.palette();
    colors.setColor(QPalette::Window, windowColor);
    below.setPalette(colors);
    below.setAutoFillBackground(true);
    below.setGeometry(200, 200, 800, 400);
    below.show();
    // The window handle is null until the native window exists, so it is tested before it is asked
    // for exposure.
    ASSERT_TRUE(waitUntil([&] { return below.windowHandle() && below.windowHandle()->isExposed(); }, 2000));
    VorellTest::settle();
  }
  void TearDown() override { setTranslucentWindowsOverride(std::nullopt); }

  QWidget below;
};

TEST_F(OpaqueCornersOnScreenTest, ARoundedCornerShowsTheWindowBelowAroundIt) {
  auto panel = panelOf(QSize(260, 40), noticeRoleColor(NoticeKind::info).withAlpha(0.86));
  panel->move(400, 400);
  panel->show();
  VorellTest::settle();

  const QImage shown = screenUnder(panel.get());

  EXPECT_TRUE(panel->underlay().isTaken());
  // Without a widget mask the window keeps its full rectangle, so the colour at the corner has to
  // be painted there.
  EXPECT_TRUE(panel->mask().isEmpty());
  EXPECT_TRUE(near(shown.pixelColor(0, 0), windowColor, 4)) << "the margin shows the window below";
  const int m = GlassPanel::margin;
  EXPECT_TRUE(near(shown.pixelColor(m + 1, m + 1), windowColor, 12)) << "so does the face's rounded corner";
  // Half of the 260 by 40 content, well away from the rounded corners.
  EXPECT_FALSE(near(shown.pixelColor(m + 130, m + 20), windowColor, 40)) << "the face itself is drawn";
}

// A notice stays up for seconds over windows in use: around its glass the screen shows what
// lies below it now, not what lay there when it came up (an earlier notice, an old frame).
TEST_F(OpaqueCornersOnScreenTest, ANoticeShowsWhatLiesBelowItNowAroundItsGlass) {
  const QColor after(60, 70, 200);
  // Under the bottom of the screen, where notices show.
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  // On a 1920 by 1080 screen at the origin this gives x 100, y 540, 1720 wide and 520 high.
  below.setGeometry(screen.adjusted(100, screen.height() / 2, -100, -20));
  VorellTest::settle();
  NoticeCenter center(true);
  center.showNotice(QStringLiteral("Moved to the Trash: Vorell 1.png"), NoticeKind::success, MessagePlace::bottom(),
                    60);
  GlassPanel* panel = center.noticePanel();
  ASSERT_NE(panel, nullptr);
  ASSERT_TRUE(waitUntil([&] { return panel->windowHandle() && panel->windowHandle()->isExposed(); }, 2000));
  VorellTest::settle();
  // If the notice reached past the window below, a margin pixel could show something else and the
  // colour check would mean nothing.
  ASSERT_TRUE(below.geometry().contains(panel->geometry()));

  // The colour changes only once the notice is up. A margin kept from the moment of showing would
  // still have red 200 where 60 is expected, far beyond the tolerance of 4.
  QPalette colors = below.palette();
  colors.setColor(QPalette::Window, after);
  below.setPalette(colors);
  below.update();
  VorellTest::settle();
  const QImage shown = screenUnder(panel);

  EXPECT_TRUE(near(shown.pixelColor(1, 1), after, 4)) << "the margin shows the window below as it is now";
  const int m = GlassPanel::margin;
  EXPECT_FALSE(near(shown.pixelColor(m + 40, shown.height() / 2), after, 40)) << "the glass itself is drawn";
}

}  // namespace
