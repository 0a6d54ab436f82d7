/*
 * Checks the glass widgets: when a piece gets its blur, how corner radii are limited, where
 * shadows fall, and how floating panels are sized, shaped and refitted. Most tests build widgets,
 * show or render them, and read back geometry or single pixels. The translucency override and the
 * current glass material are shared state outside the widgets, so a test that changes one has to
 * put it back. The last suite compares two ways of computing the same shadow.
 */
#include "tests/Support/CaseName.h"
#include "VorellApp/Interface/Glass.h"
#include "VorellApp/Interface/WindowTranslucency.h"
#include "VorellApp/Interface/GlassFill.h"
#include "VorellApp/Interface/GlassPainting.h"
#include "VorellApp/Interface/GlassPanel.h"
#include "VorellApp/Interface/GlassPiece.h"
#include "VorellCore/Interface/InterfaceColors.h"
#include "VorellApp/Interface/SheetFill.h"
#include "tests/VorellApp/KitTestSupport.h"

#include <QLabel>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

using namespace Vorell;

namespace {

class GlassTest : public ::testing::Test {
protected:
  // The override outlives a test, so it is cleared here even when an assertion has ended the test
  // early.
  void TearDown() override { setTranslucentWindowsOverride(std::nullopt); }
};

// One piece goes through four states: no parent, an opaque window, a see-through window, and the
// opaque one again. The blur is made at the third step and the same object is kept at the fourth.
TEST_F(GlassTest, ThePieceGetsItsBlurOnlyInASeeThroughWindowAndKeepsIt) {
  setTranslucentWindowsOverride(true);
  QWidget opaque;
  QWidget seeThrough;
  seeThrough.setAttribute(Qt::WA_TranslucentBackground);
  auto* piece = new GlassPiece(false, 12);

  EXPECT_EQ(piece->blur(), nullptr);
  piece->setParent(&opaque);
  opaque.show();
  EXPECT_EQ(piece->blur(), nullptr);

  piece->setParent(&seeThrough);
  seeThrough.show();
  // Changing the parent hides a widget in Qt, so the piece has to be shown again after each move.
  piece->show();
  ASSERT_NE(piece->blur(), nullptr);
  QWidget* blur = piece->blur();

  piece->setParent(&opaque);
  piece->show();
  EXPECT_EQ(piece->blur(), blur);
}

// The window asks for a translucent background, but the override says the session cannot provide
// one. The attribute alone must not bring a blur.
TEST_F(GlassTest, WithoutACompositingManagerNoWindowIsSeeThrough) {
  setTranslucentWindowsOverride(false);
  QWidget window;
  window.setAttribute(Qt::WA_TranslucentBackground);
  auto* piece = new GlassPiece(false, 12, &window);

  window.show();

  EXPECT_EQ(piece->blur(), nullptr);
  EXPECT_FALSE(isInNonOpaqueWindow(piece));
}

// The radius is what the piece is asked for, drawn is what it should use at that size.
struct RadiusCase {
  const char* name;
  QSize size;
  double radius;
  double drawn;
  friend void PrintTo(const RadiusCase& row, std::ostream* out) { *out << row.name; }
};

class GlassRadiusTest : public ::testing::TestWithParam<RadiusCase> {};

// The drawn radius is the asked one held between 0 and half the shorter side: 30 on a 100 by 20
// piece gives 10, on 16 by 100 it gives 8, and -4 gives 0. The asked value itself is kept
// unchanged, so a piece that grows later can still use it.
TEST_P(GlassRadiusTest, DrawsAtMostHalfTheShorterSide) {
  QWidget host;
  auto* piece = new GlassPiece(false, GetParam().radius, &host);
  piece->resize(GetParam().size);

  EXPECT_DOUBLE_EQ(piece->drawnCornerRadius(), GetParam().drawn);
  EXPECT_DOUBLE_EQ(piece->cornerRadius(), GetParam().radius);
}

INSTANTIATE_TEST_SUITE_P(Cases, GlassRadiusTest,
                         ::testing::Values(RadiusCase{"fits", QSize(100, 40), 12, 12},
                                           RadiusCase{"tooLargeForTheHeight", QSize(100, 20), 30, 10},
                                           RadiusCase{"tooLargeForTheWidth", QSize(16, 100), 30, 8},
                                           RadiusCase{"zeroSized", QSize(0, 0), 16, 0},
                                           RadiusCase{"negative", QSize(50, 50), -4, 0}),
                         VorellTest::CaseName{});

TEST_F(GlassTest, TheShadowFallsOnlyOutsideTheOutline) {
  QWidget host;
  host.resize(300, 200);
  auto* piece = new GlassPiece(false, 16, &host);
  piece->setGeometry(100, 60, 120, 32);
  host.show();

  const QImage picture = VorellTest::renderedAlone(&host);

  // Under the piece's bottom edge the shadow shows; inside the piece nothing is drawn.
  EXPECT_GT(qAlpha(picture.pixel(160, 60 + 32 + 2)), 0);
  // The piece covers y from 60 up to 92, so row 94 lies just below it and row 76 is its middle.
  // The pixel at (5, 5) is too far away for the shadow to reach.
  EXPECT_EQ(qAlpha(picture.pixel(160, 76)), 0);
  EXPECT_EQ(qAlpha(picture.pixel(5, 5)), 0);
  // The path is in the piece's own coordinates: y -10 is just above the piece, 16 is its middle,
  // and -44 is already past the path's outer limit.
  EXPECT_TRUE(piece->outsidePath().contains(QPointF(60, -10)));
  EXPECT_FALSE(piece->outsidePath().contains(QPointF(60, 16)));
  EXPECT_FALSE(piece->outsidePath().contains(QPointF(60, -44)));
}

TEST_F(GlassTest, ReplacingTheContentTakesTheOldOneOut) {
  GlassPiece piece(false, 8);
  auto* first = new QLabel(QStringLiteral("first"));
  auto second = std::make_unique<QLabel>(QStringLiteral("second"));

  piece.setContentView(first);
  // Replacing the content leaves the old label without a parent, so nothing else would delete it.
  // The new label is let go only after the piece has become its parent; released earlier, it would
  // have had no owner.
  std::unique_ptr<QLabel> released(first);
  piece.setContentView(second.get());
  second.release();

  EXPECT_EQ(piece.contentView()->objectName(), QString());
  EXPECT_EQ(first->parentWidget(), nullptr);
  EXPECT_EQ(piece.contentView()->parentWidget(), &piece);
}

// With no radius set the ends are half the height, 30 / 2 = 15. A set radius of 40 is limited to
// the same 15, while 6 fits and is used as it is.
TEST_F(GlassTest, AFillWithoutRadiusIsACapsule) {
  GlassFill fill(glassFillColor());
  fill.resize(200, 30);

  EXPECT_DOUBLE_EQ(fill.drawnCornerRadius(), 15);
  fill.setCornerRadius(40);
  EXPECT_DOUBLE_EQ(fill.drawnCornerRadius(), 15);
  fill.setCornerRadius(6);
  EXPECT_DOUBLE_EQ(fill.drawnCornerRadius(), 6);
  EXPECT_TRUE(fill.drawsGlass());
}

TEST_F(GlassTest, TheOwnGlassIsLighterAtTheTopRim) {
  QWidget host;
  host.resize(200, 40);
  // Both colours are the same grey, so the result does not depend on which of the two is in use.
  auto* fill = new GlassFill(NamedColor(QColor(40, 40, 40), QColor(40, 40, 40)), &host);
  fill->setCornerRadius(4);
  fill->setGeometry(0, 0, 200, 40);

  const QImage picture = VorellTest::renderedAlone(&host);

  const int top = qGray(picture.pixel(100, 0));
  const int middle = qGray(picture.pixel(100, 30));
  const int bottom = qGray(picture.pixel(100, 39));
  EXPECT_GT(top, bottom);
  EXPECT_GT(top, middle);
}

// The scoped override wins while its block lasts, and the setting made before it returns
// afterwards. The system material stays the effective one here, yet the fill still draws its own
// glass.
TEST_F(GlassTest, TheSystemMaterialReadsAsTheOwnLookHere) {
  setCurrentGlassMaterial(GlassMaterial::system);
  {
    GlassMaterialOverride scoped(GlassMaterial::own);
    EXPECT_EQ(effectiveGlassMaterial(), GlassMaterial::own);
  }

  EXPECT_EQ(effectiveGlassMaterial(), GlassMaterial::system);
  EXPECT_FALSE(usesSystemGlass());
  EXPECT_TRUE(GlassFill(glassFillColor()).drawsGlass());
  setCurrentGlassMaterial(GlassMaterial::own);
}

// Half the shorter side would be 20, but a sheet reports the full 80 and must still paint its
// middle with a radius that large.
TEST_F(GlassTest, ASheetKeepsItsRadiusUnclamped) {
  SheetFill sheet(80);
  sheet.resize(100, 40);

  EXPECT_DOUBLE_EQ(sheet.cornerRadius(), 80);
  const QImage picture = VorellTest::renderedAlone(&sheet);
  EXPECT_GT(qAlpha(picture.pixel(50, 20)), 0);
}

// An empty radius asks the panel to work one out from the height of its content.
struct PanelCase {
  const char* name;
  QSize content;
  std::optional<double> radius;
  QSize panel;
  double drawnRadius;
  friend void PrintTo(const PanelCase& row, std::ostream* out) { *out << row.name; }
};

class GlassPanelTest : public ::testing::TestWithParam<PanelCase> {};

// The panel adds 10 on each side, so content of 200 by 30 gives 220 by 50. Without a given radius
// it takes half the content's height up to 24: 30 gives 15, and 120 would give 60 but stops at 24.
// The panel comes back hidden at the origin, so placing and showing it is left to the caller.
TEST_P(GlassPanelTest, PutsTheGlassTenPointsInside) {
  auto* content = new QWidget;
  content->setFixedSize(GetParam().content);

  std::unique_ptr<GlassPanel> panel(makeGlassPanel(content, hintFillColor(), GetParam().radius, false));

  EXPECT_EQ(panel->size(), GetParam().panel);
  EXPECT_EQ(panel->glass()->geometry(), QRect(QPoint(10, 10), GetParam().content));
  EXPECT_DOUBLE_EQ(panel->glass()->cornerRadius(), GetParam().drawnRadius);
  EXPECT_FALSE(panel->isVisible());
  EXPECT_EQ(panel->pos(), QPoint(0, 0));
}

INSTANTIATE_TEST_SUITE_P(Cases, GlassPanelTest,
                         ::testing::Values(PanelCase{"halfTheHeight", QSize(200, 30), std::nullopt, QSize(220, 50), 15},
                                           PanelCase{"atMost24", QSize(200, 48), std::nullopt, QSize(220, 68), 24},
                                           PanelCase{"tallStays24", QSize(300, 120), std::nullopt, QSize(320, 140), 24},
                                           PanelCase{"givenRadius", QSize(80, 28), 14, QSize(100, 48), 14}),
                         VorellTest::CaseName{});

TEST(GlassPanelFlagsTest, NeverTakesTheKeyboardOrTheMouse) {
  std::unique_ptr<GlassPanel> panel(makeGlassPanel(new QWidget, hintFillColor(), std::nullopt, true));

  const Qt::WindowFlags flags = panel->windowFlags();
  EXPECT_TRUE(flags.testFlag(Qt::WindowDoesNotAcceptFocus));
  EXPECT_TRUE(flags.testFlag(Qt::WindowTransparentForInput));
  EXPECT_TRUE(flags.testFlag(Qt::FramelessWindowHint));
  EXPECT_TRUE(flags.testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_EQ(panel->windowType(), Qt::Tool);
  EXPECT_TRUE(panel->testAttribute(Qt::WA_ShowWithoutActivating));
}

TEST(GlassPanelFlagsTest, TheOpaqueFormIsShapedToTheGlass) {
  setTranslucentWindowsOverride(false);
  auto* content = new QWidget;
  content->setFixedSize(200, 30);

  std::unique_ptr<GlassPanel> panel(makeGlassPanel(content, hintFillColor(), std::nullopt, false));

  EXPECT_FALSE(panel->isTranslucent());
  EXPECT_FALSE(panel->testAttribute(Qt::WA_TranslucentBackground));
  EXPECT_TRUE(panel->mask().contains(QPoint(110, 25)));
  EXPECT_FALSE(panel->mask().contains(QPoint(2, 2)));
  // The glass starts at (10, 10) with a radius of 15. The point (11, 11) is inside its rectangle
  // but outside the rounded corner, so the mask must follow the curve and not just the rectangle.
  EXPECT_FALSE(panel->mask().contains(QPoint(11, 11)));
  // A translucent panel can leave its surroundings unpainted and needs no mask. This suite has no
  // fixture to clear the override, so the test does that itself at the end.
  setTranslucentWindowsOverride(true);
  std::unique_ptr<GlassPanel> seeThrough(makeGlassPanel(new QWidget, hintFillColor(), std::nullopt, false));
  EXPECT_TRUE(seeThrough->testAttribute(Qt::WA_TranslucentBackground));
  EXPECT_TRUE(seeThrough->mask().isEmpty());
  setTranslucentWindowsOverride(std::nullopt);
}

TEST(GlassPanelFitTest, RefitsOnlyWhenTheContentChangedSize) {
  auto* content = new QWidget;
  content->setFixedSize(200, 30);
  std::unique_ptr<GlassPanel> panel(makeGlassPanel(content, hintFillColor(), std::nullopt, false));
  // The odd position serves as a marker: if the next fit did any work, the glass would go back to
  // (10, 10).
  panel->glass()->move(12, 12);

  fitGlassPanel(panel.get(), content);
  EXPECT_EQ(panel->glass()->pos(), QPoint(12, 12));

  content->setFixedSize(260, 60);
  fitGlassPanel(panel.get(), content);

  EXPECT_EQ(panel->size(), QSize(280, 80));
  EXPECT_EQ(panel->glass()->geometry(), QRect(10, 10, 260, 60));
  // Refitting changes size and position but leaves the radius alone: content 60 high would give 24
  // in a new panel, and this one stays at 15.
  EXPECT_DOUBLE_EQ(panel->glass()->cornerRadius(), 15);
}

}  // namespace

namespace {

// The piece is the size of the shape that casts the shadow; the picture around it is made larger.
struct ShadowCase {
  const char* name;
  QSize piece;
  double radius;
  friend void PrintTo(const ShadowCase& row, std::ostream* out) { *out << row.name; }
};

class SoftShadowTest : public ::testing::TestWithParam<ShadowCase> {};

// The stretched shadow is the shadow blurred over the whole picture, pixel for pixel.
TEST_P(SoftShadowTest, StretchingTheMiddleChangesNothing) {
  // The picture leaves room for the blur around the piece: 32 by 32 becomes 112 by 112. The
  // outline lies 2 lower than the centre, so the shadow is not the same above and below.
  const QSize size = GetParam().piece + QSize(80, 80);
  const QRectF outline(40, 42, GetParam().piece.width(), GetParam().piece.height());

  const QImage fast = GlassPainting::softShadow(size, outline, GetParam().radius, 6);
  const QImage whole = GlassPainting::softShadowWhole(size, outline, GetParam().radius, 6);

  ASSERT_EQ(fast.size(), whole.size());
  int worst = 0;
  for (int y = 0; y < size.height(); ++y) {
    for (int x = 0; x < size.width(); ++x)
      worst = std::max(worst, std::abs(qAlpha(fast.pixel(x, y)) - qAlpha(whole.pixel(x, y))));
  }
  // The largest difference in alpha over all pixels is what counts, and one level of 255 is
  // tolerated.
  EXPECT_LE(worst, 1);
  // Two blank pictures would also agree, so a pixel 2 below the outline must have shadow, unless
  // the piece is empty and must cast none.
  const int underneath = qAlpha(whole.pixel(size.width() / 2, 42 + GetParam().piece.height() + 2));
  EXPECT_EQ(underneath > 0, !GetParam().piece.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Cases, SoftShadowTest,
                         ::testing::Values(ShadowCase{"button", QSize(32, 32), 16},
                                           ShadowCase{"wideButton", QSize(140, 32), 16},
                                           ShadowCase{"card", QSize(300, 200), 16},
                                           ShadowCase{"tallAndNarrow", QSize(20, 300), 4},
                                           ShadowCase{"emptyPieceCastsNothing", QSize(0, 0), 0}),
                         VorellTest::CaseName{});

}  // namespace
