/*
 * Looks at the selection overlay as the X server shows it, by grabbing the root window and
 * comparing pixels. The first test grabs the screen before the selection, while hovering and while
 * dragging, and checks the dimming, the clear hole, the answered area and the return of the focus.
 * The second opens two selections in a row, recolours the backdrop between them and checks that
 * the second shows the new colour. Both lay a plain backdrop over an assumed 1920 by 1080 screen,
 * so the sampled points have a known colour.
 */
#include "VorellApp/Capture/OverlayView.h"
#include "VorellApp/Capture/SelectionOverlay.h"
#include "tests/VorellAppDisplay/DisplayTestSupport.h"
#include "VorellApp/Keys/HotkeyCenter.h"
#include "VorellCore/Settings/SettingsStore.h"
#include "tests/Support/TemporaryFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPainter>
#include <QProcess>
#include <QThread>
#include <QWidget>

#include "VorellPlatform/Capture/ScreenGrabber.h"
#include "VorellPlatform/Capture/X11Display.h"
#include "VorellCore/Defaults/Defaults.h"
#include <gtest/gtest.h>

#include <iostream>

using namespace Vorell;

namespace {

using VorellTest::serveEvents;

bool pointer(const QStringList& arguments) {
  return VorellTest::xdotool(arguments);
}

// A plain window with stripes, so dimming and the clear hole are easy to see.
class StripedWindow : public QWidget {
public:
  StripedWindow() {
    setObjectName(QStringLiteral("stripedTestWindow"));
    setWindowTitle(QStringLiteral("Striped"));
    // Covers x 300 to 940 and y 200 to 600, so the pointer's start at (500, 400) is inside and the
    // sample point (1700, 950) outside.
    setGeometry(300, 200, 640, 400);
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    for (int x = 0; x < width(); x += 40) {
      painter.fillRect(x, 0, 20, height(), QColor(40, 160, 230));
      painter.fillRect(x + 20, 0, 20, height(), QColor(250, 250, 250));
    }
  }
};

// The plain sum of the channels, from 0 for black to 765 for white.
int brightness(QRgb pixel) {
  return qRed(pixel) + qGreen(pixel) + qBlue(pixel);
}

// An unset and an empty variable both fall back to the temporary folder.
QString picturesFolder() {
  const QString wanted = qEnvironmentVariable("VORELL_TEST_PICTURES");
  return wanted.isEmpty() ? QDir::tempPath() : wanted;
}

TEST(OverlayOnScreenTest, DimsTheScreenOutlinesTheWindowAndAnswersADragWithTheInputHeld) {
  if (QGuiApplication::platformName() != QStringLiteral("xcb")) GTEST_SKIP() << "needs an X display";
  VorellTest::TemporaryFolder folder;
  SettingsStore settings(std::make_shared<Vorell::Defaults>(folder.path(), "settings"));
  settings.setCapturesOwnWindows(true);  // the striped window is ours
  settings.setShowsMagnifier(true);
  HotkeyCenter hotkeys;
  // A light window over the whole screen behind the striped one, so that dimming shows.
  QWidget backdrop(nullptr, Qt::FramelessWindowHint);
  backdrop.setObjectName(QStringLiteral("backdropTestWindow"));
  backdrop.setStyleSheet(QStringLiteral("background: #b8c4d0"));
  backdrop.setGeometry(0, 0, 1920, 1080);
  backdrop.show();
  VorellTest::settle();
  StripedWindow striped;
  striped.show();
  ASSERT_TRUE(pointer({"mousemove", "500", "400"}));
  striped.activateWindow();
  VorellTest::settle();
  // Kept so that the check at the end means something: the focus can only be given back to a
  // window that had it.
  const bool stripedActiveBefore = striped.isActiveWindow();
  VorellPlatform::ScreenGrabber grabber(VorellPlatform::X11Display::shared());
  const QRect screen(0, 0, 1920, 1080);
  const auto before = grabber.grabRoot(screen, VorellPlatform::ScreenGrabber::Method::plainImage);
  ASSERT_TRUE(before.has_value());
  // A list, so that a second answer would be noticed as well as a missing one.
  std::vector<std::optional<CaptureTarget>> answers;

  SelectionOverlay overlay(hotkeys, settings);
  overlay.beginSelection(std::nullopt, std::nullopt,
                         [&](std::optional<CaptureTarget> answer) { answers.push_back(answer); });
  VorellTest::settle();
  ASSERT_FALSE(overlay.views().empty());
  const std::uint32_t displayID = overlay.views().front()->display().id;
  const bool heldInput = overlay.holdsInput();
  const auto hovering = grabber.grabRoot(screen, VorellPlatform::ScreenGrabber::Method::plainImage);
  ASSERT_TRUE(pointer({"mousedown", "1"}));
  ASSERT_TRUE(pointer({"mousemove", "900", "700"}));
  VorellTest::settle();
  const auto dragging = grabber.grabRoot(screen, VorellPlatform::ScreenGrabber::Method::plainImage);
  // A copy taken with the button still down, as the release ends the selection.
  const OverlayState whileDragging = overlay.views().front()->picture().state();
  ASSERT_TRUE(pointer({"mouseup", "1"}));
  VorellTest::settle();

  ASSERT_TRUE(hovering && dragging);
  hovering->save(picturesFolder() + QStringLiteral("/vorell-overlay-hovering.png"));
  dragging->save(picturesFolder() + QStringLiteral("/vorell-overlay-dragging.png"));
  std::cout << "overlay pictures in " << picturesFolder().toStdString() << "\n";
  // Inside the hovered window the screen is as it was; away from it, dimmed.
  const QPoint insideWindow(340, 300);
  const QPoint awayFromEverything(1700, 950);
  EXPECT_EQ(hovering->pixel(insideWindow), before->pixel(insideWindow));
  // The backdrop sums to 184 + 196 + 208 = 588, so the dimmed point must stay below about 353. The
  // floor of 300 keeps a dark screen, where dimming hardly shows, from deciding the check.
  ASSERT_GT(brightness(before->pixel(awayFromEverything)), 300);
  EXPECT_LT(brightness(hovering->pixel(awayFromEverything)), brightness(before->pixel(awayFromEverything)) * 0.6);
  EXPECT_TRUE(heldInput);
  // The pointer is held: the drag went to the overlay and answered its area.
  EXPECT_EQ(whileDragging.readout, QString::fromUtf8("400 \xC3\x97 300"));
  ASSERT_EQ(answers.size(), 1u);
  // From the press at (500, 400) to the release at (900, 700) is 400 by 300. Its lower edge passes
  // the striped window's end at 600, so the answer is the drag and not the hovered window.
  EXPECT_EQ(answers.front(), CaptureTarget::region(displayID, QRectF(500, 400, 400, 300)));
  EXPECT_FALSE(overlay.isOpen());
  // The keys go back where they were.
  EXPECT_TRUE(stripedActiveBefore);
  EXPECT_TRUE(striped.isActiveWindow());
}

// The next selection soon after shows its picture in the last one's windows: what shows
// is the screen as it is now, never the last selection's frame.
TEST(OverlayOnScreenTest, ASelectionSoonAfterShowsTheScreenAsItIsNow) {
  if (QGuiApplication::platformName() != QStringLiteral("xcb")) GTEST_SKIP() << "needs an X display";
  VorellTest::TemporaryFolder folder;
  SettingsStore settings(std::make_shared<Vorell::Defaults>(folder.path(), "settings"));
  settings.setShowsMagnifier(false);
  HotkeyCenter hotkeys;
  QWidget backdrop(nullptr, Qt::FramelessWindowHint);
  backdrop.setObjectName(QStringLiteral("backdropTestWindow"));
  backdrop.setGeometry(0, 0, 1920, 1080);
  const QColor before(0xb8, 0xc4, 0xd0), now(0xe0, 0xc0, 0x60);
  backdrop.setStyleSheet(QStringLiteral("background: %1").arg(before.name()));
  backdrop.show();
  ASSERT_TRUE(pointer({"mousemove", "20", "20"}));
  VorellTest::settle();
  VorellPlatform::ScreenGrabber grabber(VorellPlatform::X11Display::shared());
  const QPoint away(1700, 950);
  SelectionOverlay overlay(hotkeys, settings);
  const auto open = [&] {
    overlay.beginSelection(std::nullopt, std::nullopt, [](std::optional<CaptureTarget>) {});
    VorellTest::settle();
  };

  open();
  const auto first = overlay.windows();
  overlay.endSelection(std::nullopt);
  // Recoloured while no selection is open, so the first frame and the present screen differ.
  backdrop.setStyleSheet(QStringLiteral("background: %1").arg(now.name()));
  VorellTest::settle();
  open();
  const auto shown = grabber.grabRoot(QRect(away, QSize(1, 1)), VorellPlatform::ScreenGrabber::Method::plainImage);
  const auto windows = overlay.windows();
  overlay.endSelection(std::nullopt);

  // Without the same windows the colour checks would prove nothing about a stale frame, as new
  // windows have none.
  EXPECT_EQ(windows, first) << "the last selection's windows are not shown again";
  ASSERT_TRUE(shown);
  const QColor dimmed = QColor::fromRgb(shown->pixel(0, 0));
  // Half of the new colour is 112, 96, 48; half of the old one is 92, 98, 104. Red and blue tell
  // them apart at a tolerance of 8, green does not.
  EXPECT_NEAR(dimmed.red(), now.red() / 2, 8) << dimmed.name().toStdString();
  EXPECT_NEAR(dimmed.green(), now.green() / 2, 8) << dimmed.name().toStdString();
  EXPECT_NEAR(dimmed.blue(), now.blue() / 2, 8) << dimmed.name().toStdString();
}

}  // namespace
