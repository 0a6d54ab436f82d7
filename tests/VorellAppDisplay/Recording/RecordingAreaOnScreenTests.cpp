#include "VorellCore/Defaults/Defaults.h"
#include "VorellCore/Keys/KeyCombo.h"
#include "VorellCore/Settings/SettingsStore.h"
#include "tests/Support/ApplicationRun.h"
#include "tests/Support/Eventually.h"
#include "tests/Support/X11TestUser.h"
#include "tests/VorellAppDisplay/DisplayTestSupport.h"

#include <QGuiApplication>
#include <QProcess>
#include <QScreen>

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>

using VorellTest::ApplicationRun;
using VorellTest::X11TestClient;
namespace Pointer = VorellTest::X11TestPointer;

namespace {

// A generous limit for a broken run, not a measure of speed.
bool waitUntil(const std::function<bool()>& condition) {
  return VorellTest::eventually(condition, 20000);
}

constexpr QRgb backdropColor = 0xffc8d2dc;
// The frame's border, as the screen shows it.
constexpr std::uint32_t borderYellow = 0xffd100;

class RecordingAreaOnScreenTest : public ::testing::Test {
protected:
  void SetUp() override {
    if (QGuiApplication::platformName() != QStringLiteral("xcb")) GTEST_SKIP() << "needs an X display";
    backdrop_ = std::make_unique<VorellTest::Backdrop>(backdropColor);
    backdrop_->show();
    ASSERT_TRUE(waitUntil([&] { return pixel(probe()) == (backdropColor & 0xffffffu); }));
  }

  // A backdrop point away from the area and from the toolbar.
  QPoint probe() const {
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    return QPoint(screen.right() - 60, 60);
  }
  std::optional<std::uint32_t> pixel(QPoint at) { return Pointer::screenPixel(user_, at.x(), at.y()); }
  bool dimmed() { return pixel(probe()) != (backdropColor & 0xffffffu); }

  void drag(QPoint from, QPoint to) {
    Pointer::moveTo(user_, from.x(), from.y());
    Pointer::press(user_);
    constexpr int steps = 8;
    for (int step = 1; step <= steps; ++step) {
      Pointer::moveTo(user_, from.x() + (to.x() - from.x()) * step / steps,
                      from.y() + (to.y() - from.y()) * step / steps);
    }
    Pointer::release(user_);
  }
  void shift(bool down) {
    xcb_test_fake_input(user_.connection(), down ? XCB_KEY_PRESS : XCB_KEY_RELEASE, VorellTest::X11Keys::leftShift,
                        XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    user_.waitForServer();
  }

  X11TestClient user_;
  std::unique_ptr<VorellTest::Backdrop> backdrop_;
};

// As a user: the record shortcut, an area dragged, its right handle dragged with Shift, and Esc.
TEST_F(RecordingAreaOnScreenTest, TheChosenAreaIsFramedResizedAndPutAwayWithEscape) {
  ApplicationRun run;
  Vorell::SettingsStore settings(std::make_shared<Vorell::Defaults>(run.settingsFolder(), "app.vorell.Vorell"));
  settings.setShowsLauncher(false);
  settings.setLogsDetails(true);
  const Vorell::KeyCombo record = settings.shortcut(Vorell::ShortcutAction::videoCapture);
  QProcess application;
  ASSERT_TRUE(run.start(application, run.environment()));
  ASSERT_TRUE(waitUntil([&] { return run.logSays("shortcuts: 6 of 6 registered"); })) << run.log();

  Pointer::moveTo(user_, 400, 300);
  VorellTest::typeCombination(user_, record);
  ASSERT_TRUE(waitUntil([&] { return dimmed(); })) << "no selection came up\n" << run.log();
  drag(QPoint(400, 300), QPoint(1000, 700));

  // The border lies just outside the area, the rest of the screen dimmed around it.
  ASSERT_TRUE(waitUntil([&] { return pixel(QPoint(399, 360)) == borderYellow; })) << run.log();
  EXPECT_TRUE(dimmed());
  EXPECT_EQ(pixel(QPoint(1000, 360)), borderYellow);

  // With Shift the right handle keeps 16:9: 800 wide, so 450 high below the same top.
  shift(true);
  drag(QPoint(1000, 500), QPoint(1200, 500));
  shift(false);
  EXPECT_TRUE(waitUntil([&] { return pixel(QPoint(700, 751)) == borderYellow; })) << "the area is not 800 × 450";
  EXPECT_EQ(pixel(QPoint(1201, 360)), borderYellow);
  EXPECT_NE(pixel(QPoint(700, 701)), borderYellow) << "the old bottom edge is gone";

  user_.tap(VorellTest::x11KeycodeOf(Vorell::KeyCombo{53, {}}));
  EXPECT_TRUE(waitUntil([&] { return !dimmed() && pixel(QPoint(399, 360)) != borderYellow; }))
      << "the frame is still on the screen";

  application.terminate();
  application.waitForFinished(15000);
}

}  // namespace
