/*
 * Checks the projection arithmetic, the stage-to-view mapping, the layered hero view and the end
 * mark. Two helpers reduce a projected layer to a centre and an area, so a turn can be judged by
 * which way the layer moves and whether it shrinks. Tests that depend on window events or paint
 * regions use a shown window and wait for the event loop, while the picture tests draw offscreen.
 * The pose tests apply one frame, note the corners, apply another and compare, so the order of
 * their apply calls matters.
 */
#include "VorellApp/Interface/Screens.h"
#include "VorellApp/Welcome/StageMatrix.h"
#include "VorellApp/Welcome/WelcomeEndMark.h"
#include "VorellApp/Welcome/WelcomeHero.h"
#include "VorellApp/Welcome/WelcomeStage.h"
#include "VorellCore/Interface/InterfaceColors.h"
#include "tests/Support/Eventually.h"
#include "tests/Support/ReviewFolder.h"
#include "tests/VorellApp/Welcome/WelcomeRendering.h"

#include <QImage>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QWindow>

#include <gtest/gtest.h>

#include <cmath>

using namespace Vorell;

namespace {

// The mean of the corners. An empty polygon gives (0, 0) instead of a division by zero.
QPointF centreOf(const QPolygonF& corners) {
  QPointF sum;
  for (const QPointF& corner : corners) sum += corner;
  return corners.isEmpty() ? sum : sum / corners.size();
}

// The shoelace sum, with the modulo joining the last corner back to the first. Taking the absolute
// value makes the winding order irrelevant, so a layer seen from either side has a positive area.
// The unit square (0,0), (1,0), (1,1), (0,1) sums to 2 and gives 1; an empty polygon gives 0.
double areaOf(const QPolygonF& corners) {
  double twice = 0;
  for (int index = 0; index < corners.size(); ++index) {
    const QPointF& a = corners[index];
    const QPointF& b = corners[(index + 1) % corners.size()];
    twice += a.x() * b.y() - b.x() * a.y();
  }
  return std::abs(twice) / 2;
}

// Frames made here differ only in yaw and pitch, since the act, the flag and the time are fixed.
// Comparing two of them therefore shows the turn alone.
WelcomeScene::Frame playing(double yaw, double pitch) {
  return WelcomeScene::frame(WelcomeScene::Act::playing(), true, 0, yaw, pitch);
}

TEST(StageMatrix, TurnsMovesAndProjectsPointsAsTheStageDoes) {
  struct Case {
    const char* name;
    StageMatrix matrix;
    StageMatrix::Point point;
    QPointF expected;
    double depth;
  };
  // With the eye at 820, a point at depth 410 is scaled by 820 / (820 - 410) = 2, while its
  // reported depth stays 410. In a product the left factor acts first: (1, 0, 0) is scaled to (2,
  // 0, 0), turned to (0, 2, 0) and moved to (5, 2, 0). The reverse order would give another point.
  const Case cases[] = {
      {"half way to the eye looks twice as large", StageMatrix::perspective(820), {10, -20, 410}, {20, -40}, 410},
      {"yaw turns +x away from the viewer", StageMatrix::rotation(90, 0, 1, 0), {1, 0, 0}, {0, 0}, -1},
      {"pitch turns +y towards the viewer", StageMatrix::rotation(90, 1, 0, 0), {0, 1, 0}, {0, 0}, 1},
      {"scale, then turn, then move",
       StageMatrix::scale(2, 2, 1) * StageMatrix::rotation(90, 0, 0, 1) * StageMatrix::translation(5, 0, 0),
       {1, 0, 0},
       {5, 2},
       0},
  };
  for (const Case& row : cases) {
    StageMatrix::Projected projected;

    ASSERT_TRUE(row.matrix.project(row.point, projected)) << row.name;

    EXPECT_NEAR(projected.at.x(), row.expected.x(), 1e-9) << row.name;
    EXPECT_NEAR(projected.at.y(), row.expected.y(), 1e-9) << row.name;
    EXPECT_NEAR(projected.depth, row.depth, 1e-9) << row.name;
  }
  StageMatrix::Projected behind;
  // At z = 900 the divisor 820 - 900 is negative and would mirror the point, so project has to
  // refuse it through its return value.
  EXPECT_FALSE(StageMatrix::perspective(820).project({0, 0, 900}, behind)) << "a point behind the eye";
}

TEST(WelcomeStage, ConvertsBetweenTheStageAndTheView) {
  const QSizeF view(760, 600);

  // The stage has its origin in the middle and y pointing up, the view at the top left with y
  // pointing down. So (10, 20) becomes (380 + 10, 300 - 20).
  EXPECT_EQ(WelcomeStage::toView(view).map(QPointF(0, 0)), QPointF(380, 300));
  EXPECT_EQ(WelcomeStage::toView(view).map(QPointF(10, 20)), QPointF(390, 280));
  // An upright rectangle's top-left corner lands on the stage rectangle's top (its larger y).
  const QRectF stageRect(-50, 20, 100, 40);
  // The left transform acts first: the local corner (0, 0) goes to (-50, 60) on the stage and then
  // to (380 - 50, 300 - 60) = (330, 240) in the view.
  const QTransform upright = WelcomeStage::upright(stageRect) * WelcomeStage::toView(view);
  EXPECT_EQ(upright.map(QPointF(0, 0)), QPointF(330, 240));
  EXPECT_EQ(upright.map(QPointF(100, 40)), QPointF(430, 280));
  // Offsets count in half-views from the centre, up being positive: (190 - 380) / 380 and (300 -
  // 450) / 300 are both -0.5.
  EXPECT_EQ(WelcomeStage::offsetFromCentre(QPointF(760, 0), view), QPointF(1, 1));
  EXPECT_EQ(WelcomeStage::offsetFromCentre(QPointF(190, 450), view), QPointF(-0.5, -0.5));
  // A view one point wide measures in whole points, never in halves of one.
  EXPECT_EQ(WelcomeStage::offsetFromCentre(QPointF(1, 0), QSizeF(1, 1)), QPointF(0.5, 0.5));
}

TEST(WelcomeHero, IconCoversTheStageMiddleAtRest) {
  WelcomeHero hero;
  hero.resize(760, 250);

  const QImage image = VorellTest::renderedWelcomeView(hero);

  EXPECT_TRUE(hero.iconCorners().containsPoint(QPointF(380, 125), Qt::OddEvenFill));
  const QColor middle = image.pixelColor(380, 125);
  // The image starts out transparent, so full alpha can only come from something opaque drawn at
  // this pixel.
  EXPECT_EQ(middle.alpha(), 255);
  // The icon's plate, not a card: one of the sunset colours' blends, far from the cards' tints.
  EXPECT_GT(middle.red(), middle.green());
}

TEST(WelcomeHero, PointerRightOfTheCentreTurnsTheStageTowardsIt) {
  QWidget window;
  window.resize(760, 500);
  auto* hero = new WelcomeHero(&window);
  hero->setGeometry(0, 0, 760, 250);
  window.show();
  ASSERT_NE(window.windowHandle(), nullptr);
  // The lean is measured against the whole window, not the hero: x = 570 is 190 of 380 right of
  // the centre, which is 0.5, and y = 250 is half of the window's 500, which is 0. Within the
  // 250-high hero the same y would be the bottom edge.
  QMouseEvent moved(QEvent::MouseMove, QPointF(570, 250), QPointF(570, 250), QPointF(570, 250), Qt::NoButton,
                    Qt::NoButton, Qt::NoModifier);

  // Goes to the native window and not to the hero, so the hero has to pick up pointer moves that
  // are not addressed to it.
  QCoreApplication::sendEvent(window.windowHandle(), &moved);

  ASSERT_TRUE(hero->pointerLean());
  EXPECT_EQ(*hero->pointerLean(), WelcomeScene::lean(0.5, 0));
  // A straight pose first, to give corners that the leaning pose can be compared with.
  hero->apply(playing(0, 0));
  const QPolygonF straightIcon = hero->iconCorners();
  const QPolygonF straightRight = hero->cardCorners(3);
  hero->apply(playing(hero->pointerLean()->yaw, hero->pointerLean()->pitch));
  // The near icon swings right and the card at the right falls back.
  EXPECT_GT(centreOf(hero->iconCorners()).x(), centreOf(straightIcon).x());
  EXPECT_LT(areaOf(hero->cardCorners(3)), areaOf(straightRight));

  QEvent left(QEvent::Leave);
  QCoreApplication::sendEvent(window.windowHandle(), &left);
  // Leaving removes the lean altogether, which is not the same as a lean of zero.
  EXPECT_FALSE(hero->pointerLean());
}

TEST(WelcomeHero, FewerPosesLeaveTheOtherCardsAsTheyWere) {
  WelcomeHero hero;
  hero.resize(760, 250);
  hero.apply(playing(0, 0));
  const QPolygonF lastBefore = hero.cardCorners(4);
  WelcomeScene::Frame shorter = playing(0, 0);
  // Poses match cards by index. Only cards 0 and 1 still have one, so card 4 must keep the corners
  // of the earlier frame.
  shorter.cards.resize(2);
  for (WelcomeScene::Pose& pose : shorter.cards) pose.y += 30;

  hero.apply(shorter);

  EXPECT_EQ(hero.cardCorners(4), lastBefore);
  EXPECT_NE(hero.cardCorners(0), WelcomeHero().cardCorners(0)) << "the posed cards moved";
}

TEST(WelcomeHero, APartRepaintedIsLaidAsInTheWholeFrameAndNothingBeside) {
  WelcomeHero hero;
  hero.resize(760, 250);
  hero.apply(WelcomeScene::frame(WelcomeScene::Act::playing(), false, 3.7, -16, 9));
  // The marker fills the picture before drawing, so pixels that the repaint leaves alone can be
  // told from those it touches.
  const QColor marker(10, 200, 30);
  QImage painted(QSize(1520, 500), QImage::Format_ARGB32_Premultiplied);
  painted.setDevicePixelRatio(2);
  painted.fill(marker);
  QImage whole = painted;
  hero.render(&whole, QPoint(), QRegion(), QWidget::DrawChildren);
  // Across the icon and two cards, and a strip whose edges fall inside a band of rows.
  const QRegion part = QRegion(150, 37, 460, 101) + QRegion(300, 180, 20, 3);
  // What a correct partial repaint looks like: the whole frame inside the part, the bare marker
  // outside it.
  QImage expected = painted;
  {
    QPainter painter(&expected);
    painter.setClipRegion(part);
    painter.drawImage(0, 0, whole);
  }

  // The part lies where it lies in the view.
  hero.render(&painted, part.boundingRect().topLeft(), part, QWidget::DrawChildren);

  // A row cut by the part's edge is stepped from that edge: a smoothed pixel may round one level
  // apart.
  EXPECT_LE(VorellTest::differenceBetween(painted, expected).largest, 1);
  // Keeps the comparison above meaningful: if the part held all that the stage draws, drawing
  // beyond it could not show up.
  EXPECT_NE(painted, whole) << "the stage shows outside the part too";
}

// A paint event's region, kept as it comes.
class PaintRegions : public QObject {
public:
  explicit PaintRegions(QWidget* widget) { widget->installEventFilter(this); }
  std::vector<QRegion> regions;

protected:
  bool eventFilter(QObject*, QEvent* event) override {
    // The region is copied because the event does not outlive its delivery. Returning false below
    // lets the paint go on to the widget.
    if (event->type() == QEvent::Paint) regions.push_back(static_cast<QPaintEvent*>(event)->region());
    return false;
  }
};

TEST(WelcomeHero, APoseRepaintsWhereTheLayersWereAndAreAndNotTheRest) {
  QWidget window;
  window.resize(760, 400);
  auto* hero = new WelcomeHero(&window);
  hero->setGeometry(0, 0, 760, 250);
  PaintRegions painted(hero);
  window.show();
  ASSERT_TRUE(VorellTest::eventually([&] { return !painted.regions.empty(); }));
  const WelcomeScene::Frame before = playing(0, 0);
  hero->apply(before);
  // The paints for the show and for the first pose must both be over before the record is cleared.
  // A late full repaint would cover every corner and hide a region that the second pose forgot.
  ASSERT_TRUE(VorellTest::eventually([&] { return painted.regions.size() >= 2; }));
  std::vector<QPolygonF> was;
  for (std::size_t index = 0; index < WelcomeScene::cards.size(); ++index) was.push_back(hero->cardCorners(index));
  was.push_back(hero->iconCorners());
  painted.regions.clear();
  // The whole stage to the right: what it left at the left must be repainted too.
  WelcomeScene::Frame after = before;
  for (WelcomeScene::Pose& card : after.cards) card.x += 100;
  after.icon.x += 100;

  hero->apply(after);

  ASSERT_TRUE(VorellTest::eventually([&] { return !painted.regions.empty(); }));
  // One update may arrive as several paints, so their regions are joined before the corners are
  // looked up.
  QRegion repainted;
  for (const QRegion& region : painted.regions) repainted += region;
  std::vector<QPolygonF> now;
  for (std::size_t index = 0; index < WelcomeScene::cards.size(); ++index) now.push_back(hero->cardCorners(index));
  now.push_back(hero->iconCorners());
  for (const std::vector<QPolygonF>* corners : {&was, &now}) {
    for (const QPolygonF& layer : *corners) {
      for (const QPointF& corner : layer)
        EXPECT_TRUE(repainted.contains(corner.toPoint())) << corner.x() << ", " << corner.y();
    }
  }
  // The corners of the view lie beyond every layer and its shadow.
  EXPECT_FALSE(repainted.contains(QPoint(2, 2)));
  EXPECT_FALSE(repainted.contains(QPoint(2, 247)));
}

TEST(WelcomeEndMark, ScreenRectIsTheIconsBodyOnScreen) {
  QWidget window;
  window.setGeometry(100, 80, 1000, 800);
  auto* mark = new WelcomeEndMark(&window);
  mark->setGeometry(window.rect());
  EXPECT_FALSE(mark->screenRect()) << "not shown yet";
  window.show();

  mark->place(20, 10, 512, 1);

  const auto onScreen = mark->screenRect();
  ASSERT_TRUE(onScreen);
  // The 512-point square centred 20 right and 10 up of the centre, 50 points inside on each side.
  const QRectF body(window.mapToGlobal(QPointF(500 + 20 - 256 + 50, 400 - 10 - 256 + 50)), QSizeF(412, 412));
  // In the window the body starts at (314, 184), and its side is 512 - 2 * 50 = 412. screenRect
  // answers in placement coordinates, hence the conversion of the global rectangle.
  EXPECT_EQ(*onScreen, currentPlacementScreens().toPlacement(body));
  // The mark covers the whole window here, so without this attribute it would take the clicks
  // meant for the widgets below.
  EXPECT_TRUE(mark->testAttribute(Qt::WA_TransparentForMouseEvents));
}

// Three poses of the stage at 1× and 2×, for looking at by eye.
TEST(WelcomeHero, WritesReviewPictures) {
  const QDir folder = VorellTest::reviewFolder(QStringLiteral("welcome-review"));
  WelcomeHero hero;
  hero.resize(760, 250);
  const struct {
    const char* name;
    WelcomeScene::Frame frame;
  } poses[] = {
      {"rest", WelcomeScene::frame(WelcomeScene::Act::playing(), false, 0, 7, -4)},
      {"opening", WelcomeScene::frame(WelcomeScene::Act::opening(0.35), false, 0.8, 7, -4)},
      {"leaning", WelcomeScene::frame(WelcomeScene::Act::playing(), false, 3.7, -16, 9)},
  };
  for (const auto& pose : poses) {
    hero.apply(pose.frame);
    for (const double scale : {1.0, 2.0}) {
      QImage image = VorellTest::renderedWelcomeView(hero, scale);
      // On the window's light backdrop, as the page shows it.
      QImage page(image.size(), QImage::Format_ARGB32_Premultiplied);
      // The same ratio as the hero's picture, so that drawing at (0, 0) copies pixel for pixel
      // without scaling.
      page.setDevicePixelRatio(scale);
      page.fill(QColor(246, 244, 250));
      QPainter painter(&page);
      painter.drawImage(0, 0, image);
      painter.end();
      // Only a failed save fails this test; the look is not compared. The names come out as
      // hero-rest-1x.png and hero-rest-2x.png.
      EXPECT_TRUE(
          page.save(folder.filePath(QStringLiteral("hero-%1-%2x.png").arg(QLatin1String(pose.name)).arg(scale))));
    }
  }
}

}  // namespace
