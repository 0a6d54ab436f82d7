/*
 * Checks the edges of notices, hover tips and popovers when windows cannot be see-through. Such a
 * window either draws a picture of the screen behind its face and shadow, or is cut by a mask to
 * the face. Each case opens one window and reports its face and corner radius. The tests then
 * compose what a display would show and look for dark pixels at the rounded corner. The
 * appearance, the translucency and the screen picture are set through free functions that outlast
 * a window, so the fixture sets the first two before a window opens and lifts both overrides after
 * it has closed. A last test covers the see-through popover.
 */
#include "VorellApp/Interface/GlassPanel.h"
#include "VorellApp/Interface/HoverTip.h"
#include "VorellApp/Interface/NoticeCenter.h"
#include "VorellApp/Interface/Popover.h"
#include "VorellApp/Interface/ScreenUnderlay.h"
#include "VorellApp/Interface/WindowTranslucency.h"
#include "VorellCore/Interface/Appearance.h"
#include "tests/Support/CaseName.h"
#include "tests/VorellApp/KitTestSupport.h"

#include <QLabel>
#include <QPainter>
#include <QPointer>

#include <gtest/gtest.h>

#include <functional>

using namespace Vorell;

namespace {

// What the screen shows around the windows: one even colour.
const QColor screenColor(70, 110, 160);

// Stands in for the picture of the screen and fits whatever rectangle is asked for. Being even, it
// makes any other colour in the result the window's own.
std::optional<QImage> evenScreen(const QRect& global) {
  QImage picture(global.size(), QImage::Format_ARGB32_Premultiplied);
  picture.fill(screenColor);
  return picture;
}

// A floating window of the kit shown over the screen, with where its face lies.
struct Shown {
  // Guarded, as the window may be deleted before TearDown closes it.
  QPointer<QWidget> window;
  QRect face;  // in the window's coordinates
  double radius = 0;
};

// One kind of window and how to open it. The fixture passes in both the anchor and the notice
// center, and each case uses the one it needs.
struct CornerCase {
  const char* name;
  std::function<Shown(QWidget& anchor, NoticeCenter& notices)> show;
  // A notice stays up for seconds over windows in use, so it never draws an old picture of
  // the screen: it is cut to its face from the start.
  bool keepsScreenPicture = true;
  friend void PrintTo(const CornerCase& row, std::ostream* out) { *out << row.name; }
};

Shown fromPanel(GlassPanel* panel) {
  // The empty result has a null window, which the ASSERT_TRUE in each test catches.
  if (!panel) return {};
  return {panel, panel->glass()->geometry(), panel->glass()->drawnCornerRadius()};
}

// What the display shows: the window's pixels inside its shape, over an undrawn
// (black) window, and the screen outside the shape.
QImage onTheScreen(QWidget* window) {
  // An empty mask means in Qt that the window is not cut at all, so it counts as the whole
  // rectangle.
  const QRegion shape = window->mask().isEmpty() ? QRegion(window->rect()) : window->mask();
  // With the mask in place render would leave out what lies beyond it. The shape is copied first
  // and put back afterwards, because the tests go on to check the mask.
  window->clearMask();
  QImage drawn(window->size(), QImage::Format_ARGB32_Premultiplied);
  // Whatever the window fails to paint stays black, which is what expectNoDarkFringe looks for.
  drawn.fill(Qt::black);
  window->render(&drawn, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
  if (shape != QRegion(window->rect())) window->setMask(shape);
  QImage shown(window->size(), QImage::Format_ARGB32_Premultiplied);
  shown.fill(screenColor);
  QPainter painter(&shown);
  // Only pixels inside the shape come from the window; the rest keep the colour of the screen.
  painter.setClipRegion(shape);
  painter.drawImage(0, 0, drawn);
  return shown;
}

// Opens one window per test beside a small anchor, with translucency switched off.
class OpaqueCornerTest : public ::testing::TestWithParam<CornerCase> {
protected:
  void SetUp() override {
    setDesktopAppearance({false, false});
    setTranslucentWindowsOverride(false);
    anchorWindow.setGeometry(300, 200, 300, 200);
    anchor->setGeometry(100, 60, 32, 32);
    anchorWindow.show();
  }
  void TearDown() override {
    // The tip is shared by the whole process and would otherwise stay up into the next test. The
    // windows go and their events run before the overrides are lifted, so none of them meets the
    // change while it is open.
    HoverTip::shared().hide();
    if (shown.window) shown.window->close();
    VorellTest::runEventsFor(5);
    setScreenPictureOverride(std::nullopt);
    setTranslucentWindowsOverride(std::nullopt);
  }

  // No pixel of the face's rounded corner is darker than both the screen and
  // the face: an undrawn edge pixel would be.
  void expectNoDarkFringe(const QImage& picture) {
    // Taken at half height, away from the curve of the corners.
    const QColor faceColor = picture.pixelColor(shown.face.left() + 3, shown.face.center().y());
    // The shadow dims the screen by at most an eighth.
    const int darkest = std::min(faceColor.lightness(), screenColor.lightness()) * 7 / 8;
    // The screen's lightness is (160 + 70) / 2 = 115, so under a lighter face the limit is 115 * 7
    // / 8, cut to 100, while an unpainted black pixel has 0. The radius is rounded up so that a
    // fraction still gets its row and column: 10.5 checks 11.
    const int corner = static_cast<int>(std::ceil(shown.radius));
    for (int y = shown.face.top(); y < shown.face.top() + corner; ++y) {
      for (int x = shown.face.left(); x < shown.face.left() + corner; ++x) {
        EXPECT_GE(picture.pixelColor(x, y).lightness(), darkest) << "at " << x << ", " << y;
      }
    }
  }

  QWidget anchorWindow;
  // Owned by anchorWindow, which has to be declared first because it is the parent here.
  QWidget* anchor = new QWidget(&anchorWindow);
  NoticeCenter notices{true};
  Shown shown;
};

TEST_P(OpaqueCornerTest, OverThePictureOfTheScreenTheWholeWindowIsDrawnWithItsShadow) {
  setScreenPictureOverride(evenScreen);

  shown = GetParam().show(*anchor, notices);
  ASSERT_TRUE(shown.window);
  const QImage picture = onTheScreen(shown.window);

  // The outermost pixel must match the screen exactly: it is either cut away or drawn from the
  // picture where the shadow no longer reaches.
  EXPECT_EQ(picture.pixelColor(0, 0), screenColor);
  expectNoDarkFringe(picture);
  if (!GetParam().keepsScreenPicture) {
    EXPECT_FALSE(shown.window->mask().isEmpty());
    // The corner of the face's rectangle lies outside its rounded curve, so a mask that held it
    // would be cut square.
    EXPECT_FALSE(shown.window->mask().contains(shown.face.topLeft()));
    return;
  }
  EXPECT_TRUE(shown.window->mask().isEmpty());
  // Three pixels below the face, where only a window that is not cut can show its shadow.
  const QColor belowFace = picture.pixelColor(shown.face.center().x(), shown.face.bottom() + 3);
  EXPECT_LT(belowFace.lightness(), screenColor.lightness()) << "the face casts a shadow";
}

TEST_P(OpaqueCornerTest, MovedOnceShownTheWindowLeavesThePictureAndIsCutToItsFace) {
  setScreenPictureOverride(evenScreen);
  shown = GetParam().show(*anchor, notices);
  ASSERT_TRUE(shown.window);
  // Makes sure of the starting state, so that the mask found after the move is due to the move for
  // the windows that had none.
  ASSERT_EQ(shown.window->mask().isEmpty(), GetParam().keepsScreenPicture);

  // The picture was made for the old position and would no longer match what lies around the
  // window.
  shown.window->move(shown.window->pos() + QPoint(40, 25));

  EXPECT_FALSE(shown.window->mask().isEmpty());
  EXPECT_FALSE(shown.window->mask().contains(shown.face.topLeft()));
  expectNoDarkFringe(onTheScreen(shown.window));
}

TEST_P(OpaqueCornerTest, WithoutAPictureTheWindowIsCutToEveryPixelItsFaceTouches) {
  // The override answers, but with no picture; passing std::nullopt itself, as TearDown does,
  // lifts the override.
  setScreenPictureOverride([](const QRect&) { return std::optional<QImage>(); });

  shown = GetParam().show(*anchor, notices);
  ASSERT_TRUE(shown.window);
  const QImage picture = onTheScreen(shown.window);

  // The pixel the rounded corner's middle crosses is partly covered: it is in.
  const double inset = shown.radius * (1 - 1 / std::sqrt(2.0));
  // The middle of the arc lies radius * (1 - 0.707) in from both sides: for a radius of 24 that is
  // 7.03, so the pixel 7 right of and 7 below the face's corner.
  const QPoint crossed(static_cast<int>(shown.face.left() + inset), static_cast<int>(shown.face.top() + inset));
  EXPECT_TRUE(shown.window->mask().contains(crossed));
  EXPECT_FALSE(shown.window->mask().contains(shown.face.topLeft()));
  expectNoDarkFringe(picture);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OpaqueCornerTest,
    ::testing::Values(CornerCase{"notice",
                                 [](QWidget&, NoticeCenter& notices) {
                                   // Sixty seconds keep the notice from timing out while the test
                                   // looks at it.
                                   notices.showNotice(QStringLiteral("Copied the text"), NoticeKind::info,
                                                      MessagePlace::bottom(), 60);
                                   return fromPanel(notices.noticePanel());
                                 },
                                 false},
                      CornerCase{"hoverTip",
                                 [](QWidget& anchor, NoticeCenter&) {
                                   HoverTip::shared().present(QStringLiteral("Capture an area"), &anchor);
                                   return fromPanel(HoverTip::shared().panel());
                                 }},
                      CornerCase{"popover",
                                 [](QWidget& anchor, NoticeCenter&) {
                                   auto* content = new QLabel(QStringLiteral("Pictures are saved in this folder."));
                                   content->setMargin(16);
                                   Popover* popover = showPopover(content, &anchor, PopoverEdge::maxY);
                                   // Without a popover the case reports no window, and the test
                                   // stops at its first assertion.
                                   if (!popover) return Shown{};
                                   // The face is the content's size, set in by the margin that
                                   // leaves room for the shadow.
                                   return Shown{popover,
                                                QRect(QPoint(Popover::margin, Popover::margin), popover->contentSize()),
                                                Popover::cornerRadius};
                                 }}),
    VorellTest::CaseName{});

TEST(PopoverShadowTest, TheSeeThroughPopoverCastsAShadowAroundItsFace) {
  setTranslucentWindowsOverride(true);
  QWidget window;
  window.setGeometry(300, 200, 300, 200);
  auto* anchor = new QWidget(&window);
  anchor->setGeometry(100, 60, 32, 32);
  window.show();
  auto* content = new QWidget;
  content->setFixedSize(120, 60);

  QPointer<Popover> popover = showPopover(content, anchor, PopoverEdge::maxY);
  ASSERT_TRUE(popover);
  const QImage picture = VorellTest::renderedAlone(popover);

  // Half of the content's width of 120, counted from the face's left edge.
  const int middle = Popover::margin + 60;
  // The content is 60 high, so this is 3 pixels below the face; the next check is 3 pixels to its
  // left at half height. Both must have some shadow, while the face itself is opaque and the
  // window's corner is empty.
  EXPECT_GT(qAlpha(picture.pixel(middle, Popover::margin + 60 + 3)), 0);
  EXPECT_GT(qAlpha(picture.pixel(Popover::margin - 3, Popover::margin + 30)), 0);
  EXPECT_EQ(qAlpha(picture.pixel(middle, Popover::margin + 30)), 255);
  EXPECT_EQ(qAlpha(picture.pixel(0, 0)), 0);
  // Closed while the override still holds, so the popover does not see translucency change under
  // it.
  popover->close();
  setTranslucentWindowsOverride(std::nullopt);
}

}  // namespace
