#include "VorellApp/Capture/OverlayAppearance.h"
#include "VorellApp/Capture/OverlayView.h"
#include "tests/Support/CaseName.h"

#include <QBackingStore>
#include <QCoreApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <vector>

using namespace Vorell;

namespace {

const QSizeF viewSize(400, 300);

// A picture whose every pixel differs from its neighbours, so a piece drawn from the
// wrong place shows.
QImage screenPicture(double scale, const QSizeF& size = viewSize) {
  QImage picture((size * scale).toSize(), QImage::Format_RGB32);
  for (int y = 0; y < picture.height(); ++y) {
    for (int x = 0; x < picture.width(); ++x) picture.setPixel(x, y, qRgb(x & 255, y & 255, (x * 3 + y * 7) & 255));
  }
  return picture;
}

// What the window shows after the area is drawn again over what it showed: as for a
// translucent window, the area is cleared first.
QImage drawnOver(const OverlayAppearance& appearance, QImage shown, const QRegion& area) {
  QPainter painter(&shown);
  painter.setClipRegion(area);
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  painter.fillRect(shown.rect(), Qt::transparent);
  painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
  appearance.paint(painter, area);
  painter.end();
  return shown;
}

QImage blank() {
  QImage image(viewSize.toSize(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  return image;
}

OverlayState pointerAt(QPointF at, std::optional<QRectF> hovered = std::nullopt, bool magnifier = true) {
  OverlayState state;
  state.pointer = at;
  state.hoveredWindow = hovered;
  state.readout = QStringLiteral("%1, %2").arg(int(at.x())).arg(int(at.y()));
  state.showsMagnifier = magnifier;
  return state;
}

OverlayState dragging(QRectF selection, QPointF at) {
  OverlayState state;
  state.pointer = at;
  state.selection = selection;
  state.readout = QStringLiteral("%1 × %2").arg(int(selection.width())).arg(int(selection.height()));
  return state;
}

struct RepaintCase {
  const char* name;
  OverlayState before;
  OverlayState after;
  bool frozen;
  double scale;
  friend void PrintTo(const RepaintCase& row, std::ostream* out) { *out << row.name; }
};

class OverlayRepaintTest : public ::testing::TestWithParam<RepaintCase> {};

// Drawing only the area a change names must leave the window exactly as drawing it all.
TEST_P(OverlayRepaintTest, DrawingTheChangedAreaShowsWhatDrawingEverythingShows) {
  const RepaintCase& row = GetParam();
  OverlayAppearance appearance(viewSize, row.scale);
  if (row.frozen) appearance.showFrozen(screenPicture(row.scale));
  appearance.apply(row.before);
  const QImage before = drawnOver(appearance, blank(), QRegion(0, 0, 400, 300));

  const QRegion changed = appearance.apply(row.after);
  const QImage partly = drawnOver(appearance, before, changed);
  const QImage wholly = drawnOver(appearance, blank(), QRegion(0, 0, 400, 300));

  EXPECT_EQ(partly, wholly);
}

INSTANTIATE_TEST_SUITE_P(
    Table, OverlayRepaintTest,
    ::testing::Values(RepaintCase{"pointerMovesOverTheDimmedScreen", pointerAt({40, 40}), pointerAt({210, 160}), true,
                                  1},
                      RepaintCase{"pointerMovesWithoutAFrozenPicture", pointerAt({40, 40}, std::nullopt, false),
                                  pointerAt({41, 43}, std::nullopt, false), false, 1},
                      RepaintCase{"aWindowComesUnderThePointer", pointerAt({40, 40}),
                                  pointerAt({120, 90}, QRectF(100, 80, 150, 120)), true, 1},
                      RepaintCase{"theHoverMovesToAnotherWindow", pointerAt({120, 90}, QRectF(100, 80, 150, 120)),
                                  pointerAt({300, 250}, QRectF(260, 200, 120, 90)), true, 2},
                      RepaintCase{"theSelectionGrows", dragging(QRectF(50, 50, 60, 40), {110, 90}),
                                  dragging(QRectF(50, 50, 180, 130), {230, 180}), true, 1},
                      RepaintCase{"theDragBeginsOverAHoveredWindow", pointerAt({120, 90}, QRectF(100, 80, 150, 120)),
                                  dragging(QRectF(120, 90, 10, 10), {130, 100}), false, 1},
                      RepaintCase{"thePointerLeaves", pointerAt({390, 290}), OverlayState{}, true, 2}),
    VorellTest::CaseName{});

TEST(OverlayRepaintAreaTest, APointerMoveRedrawsAFewBandsNotTheScreen) {
  OverlayAppearance appearance(QSizeF(3840, 2160), 1);
  appearance.showFrozen(QImage(3840, 2160, QImage::Format_RGB32));
  appearance.apply(pointerAt({1000, 800}));

  const QRegion changed = appearance.apply(pointerAt({1004, 803}));

  qint64 covered = 0;
  for (const QRect& piece : changed) covered += qint64(piece.width()) * piece.height();
  EXPECT_LT(covered, 3840 * 2160 / 20);
  EXPECT_TRUE(changed.contains(QPoint(5, 800)));   // the old guide's far end
  EXPECT_TRUE(changed.contains(QPoint(1004, 5)));  // the new guide's top
  EXPECT_FALSE(changed.contains(QPoint(3000, 1500)));
}

// The overlay writes the frozen picture's pixels itself where it can (a plain picture as
// the surface); where it cannot (here a picture of three bytes a pixel) the painter
// draws them. Both must give the same pixels, dimmed around the clear area and untouched
// inside it, at either scale, and on a large display whose rows are shared out.
struct SurfaceCase {
  const char* name;
  OverlayState state;
  double scale;
  QSizeF size = viewSize;
  friend void PrintTo(const SurfaceCase& row, std::ostream* out) { *out << row.name; }
};

class OverlaySurfaceTest : public ::testing::TestWithParam<SurfaceCase> {};

TEST_P(OverlaySurfaceTest, WritingThePixelsItselfGivesWhatThePainterDraws) {
  const SurfaceCase& row = GetParam();
  OverlayAppearance appearance(row.size, row.scale);
  appearance.showFrozen(screenPicture(row.scale, row.size));
  appearance.apply(row.state);
  // Whole and in bands, as a pointer move asks for.
  const QRect whole(QPoint(0, 0), row.size.toSize());
  QRegion area(whole);
  area -= QRegion(0, 100, whole.width(), 37);
  area += QRegion(37, 0, 5, whole.height());
  const auto drawnOn = [&](QImage::Format format) {
    QImage surface((row.size * row.scale).toSize(), format);
    surface.setDevicePixelRatio(row.scale);
    surface.fill(qRgb(250, 10, 130));
    QPainter painter(&surface);
    // As a window's paint is clipped to the area it asks for.
    painter.setClipRegion(area);
    appearance.paint(painter, area);
    painter.end();
    return surface.convertToFormat(QImage::Format_RGB32);
  };

  const QImage written = drawnOn(QImage::Format_RGB32);
  const QImage writtenTranslucent = drawnOn(QImage::Format_ARGB32_Premultiplied);
  const QImage painted = drawnOn(QImage::Format_RGB888);

  EXPECT_EQ(written, painted);
  EXPECT_EQ(writtenTranslucent, painted);
  // Left alone outside the area.
  EXPECT_EQ(written.pixel((QPointF(200, 120) * row.scale).toPoint()), qRgb(250, 10, 130));
}

OverlayState guidesOnly(QPointF at, std::optional<QRectF> hovered) {
  OverlayState state;
  state.pointer = at;
  state.hoveredWindow = hovered;
  return state;
}

INSTANTIATE_TEST_SUITE_P(
    Table, OverlaySurfaceTest,
    ::testing::Values(SurfaceCase{"allDimmed", OverlayState{}, 1},
                      SurfaceCase{"aHoveredWindowWithGuides", guidesOnly({150, 118}, QRectF(30, 40, 200, 150)), 1},
                      SurfaceCase{"aHoveredWindowAtScaleTwo", guidesOnly({150.5, 118}, QRectF(30.5, 40, 200, 150.5)),
                                  2},
                      SurfaceCase{"aSelectionAtTheEdges",
                                  [] {
                                    OverlayState state;
                                    state.selection = QRectF(0, 0, 400, 120);
                                    return state;
                                  }(),
                                  1},
                      SurfaceCase{"aLargeDisplayWithAHoveredWindow", guidesOnly({700, 500}, QRectF(300, 200, 900, 700)),
                                  1, QSizeF(1600, 1000)}),
    VorellTest::CaseName{});

// What the window holds after the pointer moved twice must be what drawing the last state
// whole gives: no guide, magnifier or readout left behind where the pointer was.
TEST(OverlayWindowMemoryTest, APointerMoveLeavesNothingBehindInTheWindow) {
  const Display display{1, QRectF(QPointF(0, 0), viewSize), 1};
  const std::vector<WindowSnapshot> windows{{7, QRectF(200, 150, 150, 100), 0, 42, 1}};
  OverlayView view(display, windows, -1, nullptr, true, false, nullptr);
  view.picture().showFrozen(screenPicture(1));
  view.show();
  QCoreApplication::processEvents();
  ASSERT_NE(view.backingStore(), nullptr);

  for (const QPointF at : {QPointF(60, 50), QPointF(250, 190)}) {
    QMouseEvent event(QEvent::MouseMove, at, view.mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&view, &event);
    QCoreApplication::processEvents();
  }

  QPaintDevice* device = view.backingStore()->paintDevice();
  ASSERT_TRUE(device != nullptr && device->devType() == QInternal::Image);
  const QImage shown = static_cast<QImage*>(device)->convertToFormat(QImage::Format_RGB32);
  QImage whole(viewSize.toSize(), QImage::Format_RGB32);
  QPainter painter(&whole);
  view.picture().paint(painter, QRegion(0, 0, 400, 300));
  painter.end();
  ASSERT_TRUE(view.picture().layout().showsGuides);
  EXPECT_EQ(shown.copy(0, 0, 400, 300), whole);
}

}  // namespace

// An opaque window's surface is not cleared before a paint: the frozen screen must show
// at half brightness around the selection and untouched inside it, whatever the surface
// held, and drawing it again must not darken it further.
TEST(OverlayFrozenDimmingTest, HalvesTheScreenAroundTheSelectionOnlyAndOnceOnAnOpaqueSurface) {
  OverlayAppearance appearance(viewSize, 1);
  const QImage picture = screenPicture(1);
  appearance.showFrozen(picture);
  const QRectF selection(100, 60, 120, 90);
  appearance.apply(dragging(selection, {220, 150}));

  QImage surface(viewSize.toSize(), QImage::Format_RGB32);
  surface.fill(qRgb(250, 10, 130));
  const QRegion whole(0, 0, 400, 300);
  QPainter painter(&surface);
  appearance.paint(painter, whole);
  appearance.paint(painter, whole);
  painter.end();

  const auto near = [](int got, int want) { return std::abs(got - want) <= 1; };
  const std::vector<QPoint> dimmed{{5, 5}, {99, 100}, {300, 200}, {399, 299}};
  for (const QPoint& at : dimmed) {
    const QRgb got = surface.pixel(at);
    const QRgb source = picture.pixel(at);
    EXPECT_TRUE(near(qRed(got), qRed(source) / 2) && near(qGreen(got), qGreen(source) / 2) &&
                near(qBlue(got), qBlue(source) / 2))
        << at.x() << "," << at.y();
  }
  // Well inside the outline and away from the guides and the readout.
  const std::vector<QPoint> clear{{110, 70}, {150, 80}, {130, 130}};
  for (const QPoint& at : clear) EXPECT_EQ(surface.pixel(at), picture.pixel(at)) << at.x() << "," << at.y();
}
