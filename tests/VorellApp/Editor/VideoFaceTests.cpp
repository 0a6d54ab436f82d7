/*
 * Checks the sizes and places of the video workbench's parts: the time bubble, the panels over the
 * timeline, the stage around the player and the two functions that fit or fill a rectangle. The
 * widget tests build real Qt widgets and read their geometry back, while the others call plain
 * functions with numbers. Aspects are width divided by height, and unusable ones are covered too.
 */
#include "VorellApp/Editor/StretchNote.h"
#include "VorellApp/Editor/TimeBubble.h"
#include "VorellApp/Editor/TimelinePanels.h"
#include "VorellApp/Editor/VideoStage.h"
#include "VorellApp/Editor/VideoSurface.h"
#include "VorellApp/Editor/VideoTimelineView.h"
#include "VorellApp/Interface/GlassPanel.h"
#include "VorellCore/Interface/PictureFraming.h"

#include <QApplication>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace Vorell;

TEST(TimeBubble, ThePictureFollowsTheVideosAspectWithinItsLimits) {
  struct Case {
    double aspect;
    double width;
  };
  // The height is fixed at 84 and the width is 84 times the aspect, held between 60 and 220: 9:16
  // would give 47.25 and 4 would give 336. Zero, negative, infinite and NaN aspects fall back to
  // 16:9.
  for (const auto& [aspect, width] : {Case{16.0 / 9, 149.33}, Case{9.0 / 16, 60}, Case{4, 220}, Case{0, 149.33},
                                      Case{std::numeric_limits<double>::infinity(), 149.33},
                                      Case{std::numeric_limits<double>::quiet_NaN(), 149.33}, Case{-1, 149.33}}) {
    const QSizeF size = TimeBubble::pictureSize(aspect);

    EXPECT_NEAR(size.width(), width, 0.005) << aspect;
    EXPECT_EQ(size.height(), 84) << aspect;
  }
}

TEST(TimeBubble, TheNoteLineRefitsThePanelOnlyWhenItChanges) {
  TimeBubble bubble(16.0 / 9);
  const int heightWithout = bubble.panel()->height();

  bubble.setNote(std::nullopt);
  // Read before the first real note, because setting no note on a bubble that has none must not
  // count as a refit.
  const int refitsForNone = bubble.refits();
  bubble.setNote(QStringLiteral("1.5 s chosen of 10.0 s"));
  bubble.setNote(QStringLiteral("1.5 s chosen of 10.0 s"));
  const int heightWith = bubble.panel()->height();

  EXPECT_EQ(refitsForNone, 0);
  EXPECT_EQ(bubble.refits(), 1);
  EXPECT_EQ(bubble.noteText(), QStringLiteral("1.5 s chosen of 10.0 s"));
  EXPECT_GT(heightWith, heightWithout);
  bubble.setNote(std::nullopt);
  EXPECT_FALSE(bubble.noteText().has_value());
  EXPECT_EQ(bubble.panel()->height(), heightWithout);
}

TEST(TimelinePanels, APanelNearTheWindowsEdgeKeepsItsGlassInsideAndMovesWithTheWindow) {
  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  layout->setContentsMargins(0, 100, 0, 0);
  auto* timeline = new VideoTimelineView;
  timeline->setFixedHeight(68);
  layout->addWidget(timeline);
  window.setGeometry(200, 200, 600, 168);
  window.show();
  StretchNote note;

  note.show(QStringLiteral("2.0 s chosen of 10.0 s"), timeline, 0);
  const QPoint placed = note.panel()->pos();
  const QPoint timelineTop = timeline->mapToGlobal(QPoint(0, 0));
  const QPoint windowBefore = window.geometry().topLeft();
  window.move(window.pos() + QPoint(60, 30));
  // Lets the move be delivered before the panel's new place is read.
  QApplication::processEvents();

  // The note was asked for at 0, the timeline's left end. The panel's frame then starts 6 points
  // left of the window and ends 6 points below the timeline's top.
  EXPECT_EQ(placed.x(), windowBefore.x() - 6);
  EXPECT_EQ(placed.y() + note.panel()->height(), timelineTop.y() + 6);
  EXPECT_EQ(note.panel()->pos(), placed + (window.geometry().topLeft() - windowBefore));
  EXPECT_EQ(window.geometry().topLeft() - windowBefore, QPoint(60, 30));
  EXPECT_EQ(followedWindow(note.panel()), &window);
  EXPECT_TRUE(note.isShowing());
  hideTimelinePanel(note.panel());
  EXPECT_FALSE(note.isShowing());
  EXPECT_EQ(followedWindow(note.panel()), nullptr);
}

TEST(VideoStage, ThePlayerSitsAtTheVideosAspect24PointsIn) {
  auto* surface = new VideoSurface;
  VideoStage stage(surface);
  stage.show();

  stage.resize(100, 100);
  const QRect wide = surface->geometry();
  stage.setAspect(9.0 / 16);
  const QRect tall = surface->geometry();
  stage.resize(48, 200);

  // Two margins of 24 leave 52 points. At 16:9 the height is 29.25, from 35.375 to 64.625, taken
  // outwards to whole points: 35 to 65.
  EXPECT_EQ(wide, QRect(24, 35, 52, 30));
  EXPECT_EQ(tall.height(), 52);
  // The upright picture runs from 35 to 65 across. QRect counts its right edge as 64, so the
  // centre is (35 + 64) / 2 = 49 in whole numbers.
  EXPECT_EQ(tall.center().x(), 49);
  // The two margins use up the whole width of 48, so no room is left and the surface is hidden.
  EXPECT_FALSE(surface->isVisibleTo(&stage));
  EXPECT_EQ(surface->cornerRadius(), 12);
  EXPECT_EQ(VideoStage::shadowOpacityFor(false), 0.22);
  EXPECT_EQ(VideoStage::shadowOpacityFor(true), 0.55);
}

TEST(AspectFitRect, TheLargestRectangleOfTheAspectInsideTheMargin) {
  struct Case {
    double aspect;
    QRectF rect;
    QRectF expected;
  };
  // The second case leaves 100 by 52 inside the margin; a square takes 52 and is centred at x = 10
  // + 24 + 24 = 58. No room or an unusable aspect gives an empty rectangle.
  for (const auto& [aspect, rect, expected] :
       {Case{16.0 / 9, QRectF(0, 0, 100, 100), QRectF(24, 35, 52, 30)},
        Case{1, QRectF(10, 10, 148, 100), QRectF(58, 34, 52, 52)}, Case{16.0 / 9, QRectF(0, 0, 48, 100), QRectF()},
        Case{0, QRectF(0, 0, 100, 100), QRectF()},
        Case{std::numeric_limits<double>::infinity(), QRectF(0, 0, 100, 100), QRectF()}}) {
    EXPECT_EQ(aspectFitRect(aspect, rect, 24), expected) << aspect;
  }
}

TEST(VideoSurface, APictureFillsTheViewCutNotStretched) {
  // To cover 100 by 100, a 160 by 90 picture is scaled to height 100 and width 177.78. The extra
  // 77.78 is split, so x is about -38.89.
  EXPECT_EQ(VideoSurface::fillRect(QSizeF(160, 90), QSizeF(100, 100)),
            QRectF(-(177.0 + 7.0 / 9 - 100) / 2, 0, 177.0 + 7.0 / 9, 100));
  EXPECT_EQ(VideoSurface::fillRect(QSizeF(160, 90), QSizeF(320, 180)), QRectF(0, 0, 320, 180));
  EXPECT_EQ(VideoSurface::fillRect(QSizeF(), QSizeF(320, 180)), QRectF());
}
