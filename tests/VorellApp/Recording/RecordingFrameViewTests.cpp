/*
 * Drives the recording frame's view by calling its drag, countdown and still-picture methods
 * directly, then reads back its region, layers and drawn pixels. A drag runs in the order
 * beginDrag, dragFrame, endDrag, and each dragFrame is measured from the area held at the press.
 * Layers are read after layoutFrameLayers has run, so a state change is followed by that call
 * before its effect is checked. The repaint checks compare pictures of the whole view taken before
 * and after a change. A last check covers the overlay window that lets presses through to what
 * lies beneath.
 */
#include "VorellApp/Recording/RecordingFrameView.h"

#include "VorellApp/Recording/RecordingFrameOverlay.h"

#include "tests/Support/CaseName.h"
#include "tests/Support/GeometryPrinting.h"

#include <QPainter>
#include <QWindow>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using namespace Vorell;
using Handle = RecordingFrame::Handle;
using Kind = RecordingFrameView::Drag::Kind;

namespace {

// The repaint check writes a quarter of this size out as 800 * 600 / 4, so the two change
// together.
const QSizeF screenSize(800, 600);

// A picture whose every pixel differs from its neighbours, so a piece drawn from the wrong
// place, or left undrawn, shows.
QImage screenPicture() {
  // Masking with 255 wraps each channel: pixel (100, 100) gets red 100, green 100 and blue 1000 &
  // 255 = 232. The dimming check reads that pixel.
  QImage picture(screenSize.toSize(), QImage::Format_RGB32);
  for (int y = 0; y < picture.height(); ++y) {
    for (int x = 0; x < picture.width(); ++x) picture.setPixel(x, y, qRgb(x & 255, y & 255, (x * 3 + y * 7) & 255));
  }
  return picture;
}

// An empty kind means the press starts no drag. The handle is compared only for resizing, so the
// other rows leave it at {}.
struct PressCase {
  const char* name;
  QPointF press;
  std::optional<Kind> kind;
  Handle handle;
};

class FramePressTest : public ::testing::TestWithParam<PressCase> {};

// On a 32-point area the corner and middle handles are 16 points apart: a press between two
// is within 8 points of both.
TEST_P(FramePressTest, GrabsTheFirstHandleWithinReachElseMovesInsideTheArea) {
  const PressCase& row = GetParam();
  RecordingFrameView view(screenSize, QRectF(100, 100, 32, 32), true);
  int changes = 0;
  view.onChange = [&](const QRectF&) { ++changes; };

  view.beginDrag(row.press);

  // Asserted, since a mismatch would let the lines below read an empty optional.
  ASSERT_EQ(view.drag().has_value(), row.kind.has_value());
  if (!row.kind) {
    view.dragFrame(QPointF(300, 300), false);
    EXPECT_EQ(changes, 0) << "a drag that never started moves nothing";
    EXPECT_EQ(view.region(), QRectF(100, 100, 32, 32));
    return;
  }
  EXPECT_EQ(view.drag()->kind, *row.kind);
  if (*row.kind == Kind::resizing) EXPECT_EQ(view.drag()->handle, row.handle);
}

// The handles sit at 100, 116 and 132 on both axes. (108, 100) is 8 from topLeft and from top, and
// topLeft wins; (124, 100) goes to top before topRight, and (100, 124) to bottomLeft before left.
// (140, 116) is outside the area but exactly 8 from right. (117, 109) is just over 9 from top, out
// of reach, so it moves.
INSTANTIATE_TEST_SUITE_P(
    Cases, FramePressTest,
    ::testing::Values(PressCase{"betweenTopLeftAndTop", {108, 100}, Kind::resizing, Handle::topLeft},
                      PressCase{"betweenTopAndTopRight", {124, 100}, Kind::resizing, Handle::top},
                      PressCase{"betweenBottomLeftAndLeft", {100, 124}, Kind::resizing, Handle::bottomLeft},
                      PressCase{"nearAHandleOutsideTheArea", {140, 116}, Kind::resizing, Handle::right},
                      PressCase{"insideAwayFromHandles", {117, 109}, Kind::moving, {}},
                      PressCase{"outsideAwayFromHandles", {200, 200}, std::nullopt, {}}),
    VorellTest::CaseName{});

TEST(RecordingFrameViewTest, AMovePushedAgainstTheEdgeLeavesItOnlyWhereItStarted) {
  RecordingFrameView view(screenSize, QRectF(100, 100, 200, 100), true);
  std::vector<QRectF> told;
  view.onChange = [&](const QRectF& region) { told.push_back(region); };

  view.beginDrag(QPointF(150, 150));
  // The pointer goes 450 left, which would put the area at x -350; it is held at 0. Back at 100
  // the offset is -50, giving x 50. Were steps added to the held area instead, that second step
  // would jump 400 to the right.
  view.dragFrame(QPointF(-300, 150), false);
  view.dragFrame(QPointF(100, 150), false);
  view.dragFrame(QPointF(150, 150), false);
  view.dragFrame(QPointF(160, 150), false);

  ASSERT_EQ(told.size(), 4u);
  EXPECT_EQ(told[0], QRectF(0, 100, 200, 100));
  EXPECT_EQ(told[1], QRectF(50, 100, 200, 100)) << "each step starts from the area as the drag began";
  EXPECT_EQ(told[2], QRectF(100, 100, 200, 100));
  EXPECT_EQ(told[3], QRectF(110, 100, 200, 100));
}

TEST(RecordingFrameViewTest, ShiftCountsFromTheNextStepOfAResize) {
  RecordingFrameView view(screenSize, QRectF(100, 100, 200, 100), true);

  // This is the middle of the right side, so only the width follows the pointer: 420 - 100 = 320.
  view.beginDrag(QPointF(300, 150));
  view.dragFrame(QPointF(420, 150), false);
  const QRectF free = view.region();
  // The pointer stays where it was and only the flag differs. The height becomes 320 * 9 / 16 =
  // 180 with the top kept; the 2 to 1 shape of the start would have given 160.
  view.dragFrame(QPointF(420, 150), true);

  EXPECT_EQ(free, QRectF(100, 100, 320, 100));
  EXPECT_EQ(view.region(), QRectF(100, 100, 320, 180));
}

TEST(RecordingFrameViewTest, RendersACountdownNumberOnlyWhenItChanges) {
  RecordingFrameView view(screenSize, QRectF(100, 100, 400, 300), true);

  view.setCountdown(3);
  view.layoutFrameLayers();
  view.setCountdown(2);
  view.layoutFrameLayers();
  const int afterTwo = view.countdownRenders();
  // The same number again, with a layout after it, must leave the count at the two renders made
  // for 3 and 2.
  view.setCountdown(2);
  view.layoutFrameLayers();

  EXPECT_EQ(afterTwo, 2);
  EXPECT_EQ(view.countdownRenders(), 2);
  EXPECT_EQ(view.countdownShown(), 2);
  EXPECT_TRUE(view.layers().countdownShown);
  EXPECT_EQ(view.layers().countdown.center(), QRectF(100, 100, 400, 300).center());

  view.setCountdown(std::nullopt);
  view.layoutFrameLayers();
  EXPECT_FALSE(view.layers().countdownShown);
  EXPECT_EQ(view.countdownShown(), std::nullopt);
}

TEST(RecordingFrameViewTest, AFixedFrameHasNoCursorsAndTakesNoPress) {
  RecordingFrameView view(screenSize, QRectF(100, 100, 200, 100), true);
  // Checked while still adjustable, so that the empty answers further down can only come from
  // setAdjustable(false).
  EXPECT_EQ(view.cursorAt(QPointF(100, 100)), Qt::CrossCursor);
  EXPECT_EQ(view.cursorAt(QPointF(150, 150)), Qt::OpenHandCursor);
  EXPECT_EQ(view.cursorAt(QPointF(400, 400)), std::nullopt);

  view.setAdjustable(false);
  view.layoutFrameLayers();
  view.beginDrag(QPointF(150, 150));

  EXPECT_EQ(view.cursorAt(QPointF(100, 100)), std::nullopt);
  EXPECT_EQ(view.cursorAt(QPointF(150, 150)), std::nullopt);
  EXPECT_FALSE(view.drag().has_value());
  EXPECT_FALSE(view.layers().dimmingShown);
  EXPECT_FALSE(view.layers().handlesShown);
}

// The whole view drawn, as the window system would.
QImage drawnAll(RecordingFrameView& view) {
  QImage picture(view.size(), QImage::Format_RGB32);
  // A new QImage holds undefined pixels. One fixed colour makes any spot the view leaves unpainted
  // equal in two pictures.
  picture.fill(Qt::magenta);
  view.render(&picture);
  return picture;
}

// The picture before, with the areas asked for drawn again from the view as it is now.
QImage drawnOnly(const QImage& before, RecordingFrameView& view, const QRegion& area) {
  QImage now = drawnAll(view);
  // The copy shares its pixels until the painter writes, then gets its own, so the caller's
  // picture stays as it was.
  QImage shown = before;
  QPainter painter(&shown);
  painter.setClipRegion(area);
  painter.drawImage(0, 0, now);
  painter.end();
  return shown;
}

int pixelsIn(const QRegion& region) {
  int pixels = 0;
  // The rectangles of a QRegion do not overlap, so their sizes add up to its area.
  for (const QRect& rect : region) pixels += rect.width() * rect.height();
  return pixels;
}

// Both pictures must have the same size, as the loops run over the first one's.
int differingPixels(const QImage& first, const QImage& second) {
  int differing = 0;
  for (int y = 0; y < first.height(); ++y) {
    for (int x = 0; x < first.width(); ++x) differing += first.pixel(x, y) != second.pixel(x, y) ? 1 : 0;
  }
  return differing;
}

struct RepaintStep {
  const char* name;
  QPointF press;
  QPointF to;
  bool fixAfterwards;
  friend void PrintTo(const RepaintStep& row, std::ostream* out) { *out << row.name; }
};

class FrameRepaintTest : public ::testing::TestWithParam<RepaintStep> {};

// Over the still picture, drawing again only where the view asks leaves the window as drawing
// all of it would.
TEST_P(FrameRepaintTest, DrawsAgainEverywhereSomethingChanged) {
  const RepaintStep& row = GetParam();
  // The edges lie inside pixels, at 200.5 and 150.25, so an area to repaint that left out partly
  // covered pixels would show up as a difference.
  RecordingFrameView view(screenSize, QRectF(200.5, 150.25, 300, 200), false);
  view.setStill(screenPicture());
  view.layoutFrameLayers();
  const QImage before = drawnAll(view);
  QRegion asked;

  view.beginDrag(row.press);
  view.dragFrame(row.to, false);
  asked += view.lastChangedArea();
  view.endDrag();
  if (row.fixAfterwards) {
    view.setAdjustable(false);
    view.layoutFrameLayers();
    // Joined to the drag's area, because the picture before was taken ahead of both changes.
    asked += view.lastChangedArea();
  }

  ASSERT_FALSE(asked.isEmpty());
  // A pixel that changed outside the asked area keeps its old colour in the first picture and is
  // counted. Fixing the frame also takes away the dimming around it, so that row is let off the
  // size limit.
  EXPECT_EQ(differingPixels(drawnOnly(before, view, asked), drawnAll(view)), 0);
  // A drag step is far less than the whole screen.
  if (!row.fixAfterwards) EXPECT_LT(pixelsIn(asked), 800 * 600 / 4);
}

INSTANTIATE_TEST_SUITE_P(Cases, FrameRepaintTest,
                         ::testing::Values(RepaintStep{"move", {300, 250}, {337.5, 211}, false},
                                           RepaintStep{"growRight", {500.5, 250}, {611, 260}, false},
                                           RepaintStep{"shrinkTopLeft", {200.5, 150.25}, {250, 170}, false},
                                           RepaintStep{"moveThenFix", {300, 250}, {280, 260}, true}),
                         VorellTest::CaseName{});

TEST(RecordingFrameViewTest, DimsTheStillAroundTheAreaAndCutsAFixedFrameToItsBorder) {
  const QRectF area(200, 150, 300, 200);
  RecordingFrameView view(screenSize, area, false);
  const QImage still = screenPicture();
  view.setStill(still);
  view.layoutFrameLayers();

  const QImage adjustable = drawnAll(view);
  const QColor inside = adjustable.pixelColor(350, 250);
  const QColor outside = adjustable.pixelColor(100, 100);

  EXPECT_EQ(inside, still.pixelColor(350, 250));
  // Red goes from 100 to 60 and blue from 232 to 139.2; the tolerance of 1 leaves room for
  // rounding.
  EXPECT_NEAR(outside.red(), still.pixelColor(100, 100).red() * 0.6, 1.0);
  EXPECT_NEAR(outside.blue(), still.pixelColor(100, 100).blue() * 0.6, 1.0);
  // x 199 is the first pixel left of the area, and y 200 lies midway between the handles at 150
  // and 250, so the border's own colour is read.
  EXPECT_EQ(adjustable.pixel(199, 200), QColor::fromRgbF(1.0f, 0.82f, 0.0f).rgb()) << "the border lies outside";

  view.setAdjustable(false);
  view.layoutFrameLayers();
  const QRegion shown = view.shownWithoutStill();

  EXPECT_TRUE(shown.contains(QPoint(199, 250)));
  EXPECT_TRUE(shown.contains(QPoint(501, 250)));
  EXPECT_FALSE(shown.contains(QPoint(350, 250))) << "the live screen shows inside the area";
  EXPECT_FALSE(shown.contains(QPoint(100, 100))) << "and around it";
}

}  // namespace

namespace {

TEST(RecordingFrameOverlayTest, LetsPressesThroughWithoutMakingANewWindow) {
  RecordingFrameOverlay overlay(nullptr, QRectF(0, 0, 1, 1), true, std::nullopt);
  overlay.bringToFront();
  // Taken once the overlay is up; the same id later proves that the native window was kept.
  const WId made = overlay.window()->winId();
  ASSERT_TRUE(overlay.takesMouse());

  overlay.setTakesMouse(false);

  EXPECT_FALSE(overlay.takesMouse());
  EXPECT_EQ(overlay.window()->winId(), made);
  // Read from the QWindow, where the flag takes effect. Changing flags through
  // QWidget::setWindowFlags would hide the window, hence the visibility check after it.
  EXPECT_TRUE(overlay.window()->windowHandle()->flags().testFlag(Qt::WindowTransparentForInput));
  EXPECT_TRUE(overlay.window()->isVisible());

  overlay.setTakesMouse(true);

  EXPECT_EQ(overlay.window()->winId(), made);
  EXPECT_FALSE(overlay.window()->windowHandle()->flags().testFlag(Qt::WindowTransparentForInput));
}

}  // namespace
