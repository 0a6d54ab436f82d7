/*
 * Drives the timeline widget through Qt: synthetic mouse and key events go in, and the checks read
 * what comes back through the view's callbacks, its state and its painted pixels. Points are kept
 * in the view's y-up space and turned into widget coordinates just before an event is sent, so the
 * view's own geometry can be used directly. The fixture tests share a 600 point wide view of a 10
 * s video and a Reports that records the callbacks, while the geometry and drawing tests build a
 * view of their own.
 */
#include "VorellApp/Editor/VideoTimelineView.h"

#include "VorellCore/Phrases/PhraseChooser.h"
#include "tests/Support/ReviewFolder.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

using namespace Vorell;
using End = VideoTimelineView::End;
using Key = VideoTimelineView::Key;
using Stretch = VideoTimelineView::Stretch;

namespace {

// Pointer events as the window system delivers them, at a point of the view's y-up space.
void send(VideoTimelineView& view, QEvent::Type type, QPointF up, Qt::MouseButton button, Qt::MouseButtons held) {
  // A rectangle of no size has its top and bottom on one line, so flipping it yields one definite
  // point.
  const QPointF at = view.widgetFromUp(QRectF(up, QSizeF())).topLeft();
  // Qt wants the button that changed and, apart from it, the buttons down after the event. A press
  // therefore names left in both, a move only in held, a release only in button.
  QMouseEvent event(type, at, at, view.mapToGlobal(at), button, held, Qt::NoModifier);
  QCoreApplication::sendEvent(&view, &event);
}

void pressAt(VideoTimelineView& view, QPointF up) {
  send(view, QEvent::MouseButtonPress, up, Qt::LeftButton, Qt::LeftButton);
}
void moveTo(VideoTimelineView& view, QPointF up) {
  send(view, QEvent::MouseMove, up, Qt::NoButton, Qt::LeftButton);
}
void releaseAt(VideoTimelineView& view, QPointF up) {
  send(view, QEvent::MouseButtonRelease, up, Qt::LeftButton, Qt::NoButton);
}
void dragOn(VideoTimelineView& view, QPointF from, QPointF to) {
  pressAt(view, from);
  // The moves land at a quarter, half, three quarters and the full way, so 100 points pass through
  // 25, 50, 75 and 100. The last move already reaches the release point.
  for (int step = 1; step <= 4; ++step) moveTo(view, from + (to - from) * step / 4.0);
  releaseAt(view, to);
}

// What the view told its owner.
struct Reports {
  std::vector<double> scrubs;
  std::vector<std::optional<Stretch>> selections;
  std::vector<bool> holds;
  std::vector<int> restores;
  std::vector<Key> keys;
  int presses = 0;

  // Assigning the callbacks replaces the earlier ones, so a second Reports takes over from the
  // first. The lambdas hold this, so the object must stay in place and alive while the view can
  // still report.
  void listen(VideoTimelineView& view) {
    view.onScrub = [this](double time) { scrubs.push_back(time); };
    view.onSelect = [this](std::optional<Stretch> stretch) { selections.push_back(stretch); };
    view.onHold = [this](bool held) { holds.push_back(held); };
    view.onRestore = [this](int index) { restores.push_back(index); };
    view.onKey = [this](Key key) { keys.push_back(key); };
    view.onPress = [this] { ++presses; };
  }
};

class VideoTimelineTest : public ::testing::Test {
protected:
  VideoTimelineTest() {
    // The strip leaves 26 points free at each side, so it is 548 points wide here and one second
    // of the 10 s video takes 54.8 points. The reports listen last, so nothing the setup calls
    // might announce is recorded.
    view.resize(600, 68);
    view.reducesMotion = [] { return false; };
    view.setLength(10);
    reports.listen(view);
  }

  // A point on the strip at a time.
  QPointF onStrip(double time) const { return {view.xForTime(time), view.stripRect().center().y()}; }

  VideoTimelineView view;
  Reports reports;
};

}  // namespace

TEST(VideoTimelineGeometry, ANarrowViewMapsEveryTimeIntoItsOnePointStrip) {
  VideoTimelineView view;
  view.resize(40, 68);
  view.setLength(10);

  // Taking 26 points off both sides of 40 would leave -12, so the width is held at 1. Times before
  // 0 and after 10 must land between 26 and 27 as well.
  EXPECT_EQ(view.stripRect(), QRectF(26, 20, 1, 26));
  for (const double time : {-1.0, 0.0, 0.3, 5.0, 9.99, 10.0, 25.0}) {
    EXPECT_GE(view.xForTime(time), 26) << time;
    EXPECT_LE(view.xForTime(time), 27) << time;
  }
}

TEST(VideoTimelineGeometry, OverlappingMarksLieSideBySideAndKeepClearOfTheEnds) {
  VideoTimelineView view;
  view.resize(600, 68);
  view.setLength(10);

  view.setMarks({5.0, 5.02});
  const auto together = view.markRects();
  view.setMarks({0.0, 10.0});
  const auto ends = view.markRects();

  ASSERT_EQ(together.size(), 2u);
  // At 54.8 points a second the two times lie only about 1.1 points apart. Their marks are pushed
  // to 18 points between centres, equally to both sides, so the middle of the pair stays at the
  // middle of the two times.
  EXPECT_NEAR(together[1].center().x() - together[0].center().x(), 18, 1e-9);
  EXPECT_NEAR((together[0].center().x() + together[1].center().x()) / 2, (view.xForTime(5) + view.xForTime(5.02)) / 2,
              1e-9);
  // The scissors sit 3 points below the strip.
  EXPECT_EQ(together[0].top() + together[0].height(), view.stripRect().top() - 3);
  // The strip runs from 26 to 574, so marks at the very start and end are centred at 46 and 554
  // instead of on the edges.
  EXPECT_EQ(ends[0].center().x(), view.stripRect().left() + 20);
  EXPECT_EQ(ends[1].center().x(), view.stripRect().right() - 20);
}

TEST(VideoTimelineGeometry, TheHotKnobGrowsUpAndSidewaysFromTheSameBottom) {
  VideoTimelineView view;
  view.resize(600, 68);
  view.setLength(10);
  view.setPosition(5);

  const QRectF knob = view.headRect();

  EXPECT_EQ(knob.size(), QSizeF(14, 16));
  // In y-up space QRectF's top() is the lower edge and bottom() the upper one. The strip's upper
  // edge is at 46, so the knob reaches from 50 to 66.
  EXPECT_EQ(knob.top(), view.stripRect().bottom() + 4);
  EXPECT_EQ(knob.center().x(), view.xForTime(5));
}

TEST_F(VideoTimelineTest, AShortDragIsAnUnsnappedClickAndALongerOneChoosesAStretch) {
  struct Case {
    double distance;
    bool chooses;
  };
  view.setMarks({5});
  // 5.05 s lies within the 6 points that would snap a scrub onto the mark at 5 s.
  const double pressed = 5.05;
  // The two distances bracket the drag threshold: 2 points still count as a click, 3 begin a
  // stretch.
  for (const auto& [distance, chooses] : {Case{2, false}, Case{3, true}}) {
    Reports seen;
    seen.listen(view);
    // The stretch set here lets the click show that it clears one. setSelection must not call
    // onSelect itself, because seen is already listening and the click case expects exactly one
    // report.
    view.setSelection(Stretch{1, 2});
    const QPointF from = onStrip(pressed);

    pressAt(view, from);
    moveTo(view, from + QPointF(distance, 0));
    // The kind of drag has to be read while the button is still down, before the release ends it.
    const bool choosing = view.drag() && std::holds_alternative<VideoTimelineView::Choosing>(*view.drag());
    releaseAt(view, from + QPointF(distance, 0));

    EXPECT_EQ(choosing, chooses) << distance;
    EXPECT_EQ(seen.presses, 1);
    if (chooses) {
      ASSERT_TRUE(view.selection().has_value());
      EXPECT_NEAR(view.selection()->start, view.timeForX(from.x()), 1e-9);
      // Three points are about 0.055 s, just above the shortest stretch of 0.05 s, so the end
      // stays where the pointer left it.
      EXPECT_NEAR(view.selection()->end, view.timeForX(from.x() + distance), 1e-9);
      EXPECT_TRUE(seen.scrubs.empty());
    } else {
      EXPECT_FALSE(view.selection().has_value());
      ASSERT_EQ(seen.scrubs.size(), 1u);
      // The click takes the time under the pointer, about 5.05, although a scrub there would have
      // jumped to the mark at 5.
      EXPECT_EQ(seen.scrubs[0], view.timeForX(from.x()));
      EXPECT_EQ(view.position(), seen.scrubs[0]);
      EXPECT_NE(view.position(), 5.0);
      ASSERT_EQ(seen.selections.size(), 1u);
      EXPECT_FALSE(seen.selections[0].has_value());
    }
  }
}

TEST_F(VideoTimelineTest, OnATimelineThatIsNotEditableADragScrubsWhileHoldingThePlayhead) {
  view.setEditable(false);
  view.setMarks({6});

  pressAt(view, onStrip(3));
  // Ten points are well past the drag threshold. On an editable timeline this would choose a
  // stretch, here it takes hold of the playhead.
  moveTo(view, onStrip(3) + QPointF(10, 0));
  const bool holding = view.drag() && std::holds_alternative<VideoTimelineView::Holding>(*view.drag());
  // Four points past the mark is about 6.07 s, near enough to snap back to exactly 6.
  moveTo(view, onStrip(6) + QPointF(4, 0));
  releaseAt(view, onStrip(6) + QPointF(4, 0));

  EXPECT_TRUE(holding);
  // The hold is reported once when it begins and once on release, not for every move.
  EXPECT_EQ(reports.holds, (std::vector<bool>{true, false}));
  // Within 6 points of the mark the scrub snaps onto it.
  EXPECT_EQ(view.position(), 6.0);
  EXPECT_EQ(reports.scrubs.back(), 6.0);
  EXPECT_FALSE(view.selection().has_value());
  EXPECT_EQ(reports.presses, 0);
}

TEST_F(VideoTimelineTest, AStretchOverTheWholeVideoIsCleared) {
  // Both points lie 20 points outside the strip but inside the widget, at x 6 and 594, and count
  // as the video's start and end. Moves on the way may report shorter stretches, so only the last
  // report is checked.
  dragOn(view, onStrip(0) - QPointF(20, 0), onStrip(10) + QPointF(20, 0));

  EXPECT_FALSE(view.selection().has_value());
  ASSERT_FALSE(reports.selections.empty());
  EXPECT_FALSE(reports.selections.back().has_value());
}

TEST_F(VideoTimelineTest, DraggedEndsKeepTheShortestStretch) {
  struct Case {
    End end;
    double to;
    Stretch expected;
  };
  // A dragged end stops 0.05 s short of the other one instead of crossing it: the end dragged
  // before 2 stops at 2.05, the start dragged past 4 stops at 3.95. The third case stays clear of
  // that limit and follows the pointer to 3.
  for (const auto& [end, to, expected] : {Case{End::end, -5, Stretch{2, 2.05}}, Case{End::start, 15, Stretch{3.95, 4}},
                                          Case{End::end, 3, Stretch{2, 3}}}) {
    view.setSelection(Stretch{2, 4});

    dragOn(view, view.handlePoint(end).center(), onStrip(to));

    ASSERT_TRUE(view.selection().has_value());
    EXPECT_NEAR(view.selection()->start, expected.start, 1e-9);
    EXPECT_NEAR(view.selection()->end, expected.end, 1e-9);
  }
}

TEST_F(VideoTimelineTest, OnAVeryShortVideoTheHandlesDoNotMove) {
  view.setLength(0.1);

  // No stretch is set, yet handlePoint still gives a handle to grab. On a video of 0.1 s, twice
  // the shortest stretch, dragging it must neither choose nor report anything.
  dragOn(view, view.handlePoint(End::end).center(), onStrip(0.02));

  EXPECT_FALSE(view.selection().has_value());
  EXPECT_TRUE(reports.selections.empty());
}

TEST_F(VideoTimelineTest, ADoubleClickOnAHandleFramesTheWholeVideo) {
  view.setSelection(Stretch{2, 4});
  // The point is taken once, since clearing the stretch moves the handle. The first click must
  // leave the stretch alone, or the second would miss the handle.
  const QPointF handle = view.handlePoint(End::start).center();

  pressAt(view, handle);
  releaseAt(view, handle);
  // Qt sends the second press of a double click as MouseButtonDblClick in place of
  // MouseButtonPress, with a release of its own.
  send(view, QEvent::MouseButtonDblClick, handle, Qt::LeftButton, Qt::LeftButton);
  releaseAt(view, handle);

  EXPECT_FALSE(view.selection().has_value());
  ASSERT_FALSE(reports.selections.empty());
  EXPECT_FALSE(reports.selections.back().has_value());
}

TEST_F(VideoTimelineTest, AClickOnCrowdedMarksPutsBackTheNearerOne) {
  view.setMarks({5.0, 5.02});
  const auto rects = view.markRects();

  // The centres are 18 points apart, so 3 points towards the other mark leaves 3 to the near
  // centre and 15 to the far one.
  pressAt(view, rects[0].center() + QPointF(3, 0));
  releaseAt(view, rects[0].center() + QPointF(3, 0));
  pressAt(view, rects[1].center() - QPointF(3, 0));
  releaseAt(view, rects[1].center() - QPointF(3, 0));
  // On the edge both share, the first is as near as the second.
  pressAt(view, QPointF((rects[0].center().x() + rects[1].center().x()) / 2, rects[0].center().y()));

  // The last press has no release, so the third entry also shows that a mark is put back on the
  // press.
  EXPECT_EQ(reports.restores, (std::vector<int>{0, 1, 0}));
  EXPECT_TRUE(reports.scrubs.empty());
}

TEST_F(VideoTimelineTest, TheKeysGoThroughTheStoredKeyCodes) {
  struct Case {
    int qtKey;
    Qt::KeyboardModifiers modifiers;
    std::optional<Key> expected;
  };
  const Case cases[] = {
      {Qt::Key_Left, Qt::AltModifier, Key::start},
      {Qt::Key_Right, Qt::AltModifier, Key::end},
      {Qt::Key_Left, Qt::AltModifier | Qt::ShiftModifier, Key::start},
      {Qt::Key_Space, Qt::NoModifier, Key::playPause},
      {Qt::Key_Space, Qt::ShiftModifier, Key::playPause},
      {Qt::Key_Left, Qt::NoModifier, Key::back},
      {Qt::Key_Right, Qt::NoModifier, Key::forward},
      {Qt::Key_I, Qt::NoModifier, Key::markStart},
      {Qt::Key_O, Qt::NoModifier, Key::markEnd},
      {Qt::Key_Backspace, Qt::NoModifier, Key::cut},
      {Qt::Key_Delete, Qt::NoModifier, Key::cut},
      {Qt::Key_Escape, Qt::NoModifier, Key::clear},
      {Qt::Key_Home, Qt::NoModifier, Key::start},
      {Qt::Key_End, Qt::NoModifier, Key::end},
      // Ctrl is the stored command, Super the stored control: both go on.
      {Qt::Key_Left, Qt::ControlModifier, std::nullopt},
      {Qt::Key_Space, Qt::MetaModifier, std::nullopt},
      {Qt::Key_I, Qt::AltModifier, std::nullopt},
      {Qt::Key_A, Qt::NoModifier, std::nullopt},
  };
  for (const auto& [qtKey, modifiers, expected] : cases) {
    Reports seen;
    seen.listen(view);
    // Each case needs a fresh event, because the accepted flag stays on the event. Qt offers a key
    // event left unaccepted to the parent widget, so keys the timeline does not use must be
    // ignored, not swallowed.
    QKeyEvent event(QEvent::KeyPress, qtKey, modifiers);

    QCoreApplication::sendEvent(&view, &event);

    EXPECT_EQ(event.isAccepted(), expected.has_value()) << qtKey << " " << modifiers.toInt();
    if (expected) {
      EXPECT_EQ(seen.keys, (std::vector<Key>{*expected})) << qtKey;
    } else {
      EXPECT_TRUE(seen.keys.empty()) << qtKey;
    }
  }
}

TEST(VideoTimelineDrawing, FilmFramesAreDrawnOnlyWhenTheirCountFitsTheStrip) {
  VideoTimelineView view;
  // A strip 300 points wide holds 7 frames of a 16:9 video at 26 points high.
  view.resize(352, 68);
  view.setLength(10);
  view.setEditable(false);
  // A frame is 26 * 16 / 9, about 46.2 points wide, and 300 / 46.2 is about 6.5, which is rounded
  // up to 7.
  ASSERT_EQ(view.filmstripFrameCount(), 7);
  QImage red(32, 18, QImage::Format_RGB32);
  red.fill(qRgb(255, 0, 0));
  const auto redInTile = [&](int tile) {
    QImage drawn(view.size(), QImage::Format_ARGB32);
    // A new QImage holds uninitialised memory, so it is cleared before the view is drawn onto it.
    drawn.fill(Qt::transparent);
    view.render(&drawn);
    const QRectF strip = view.widgetFromUp(view.stripRect());
    // The tile width is the larger of a frame's natural 46.2 points and an even share of 42.9, so
    // 46.2 here. The middle of tile 3 then lies 3.5 * 46.2, about 162 points, into the strip.
    const double width = 300.0 / 7 < 26 * 16.0 / 9 ? 26 * 16.0 / 9 : 300.0 / 7;
    const QPoint middle(static_cast<int>(strip.left() + (tile + 0.5) * width), static_cast<int>(strip.center().y()));
    const QColor colour = drawn.pixelColor(middle);
    return colour.red() > 200 && colour.green() < 60;
  };

  view.setFilmFrames(std::vector<std::optional<QImage>>(6, red));
  const bool sixDrawn = redInTile(0) || redInTile(3);
  std::vector<std::optional<QImage>> seven(7, red);
  // An empty entry still counts towards the seven: its tile stays without a picture while its
  // neighbours are drawn.
  seven[2].reset();
  view.setFilmFrames(seven);

  EXPECT_FALSE(sixDrawn);
  EXPECT_TRUE(redInTile(0));
  EXPECT_FALSE(redInTile(2));
  EXPECT_TRUE(redInTile(3));
}

TEST_F(VideoTimelineTest, ToolTipsAndCursorsFollowWhatLiesUnderThePointer) {
  view.setMarks({5});
  view.setPosition(8);
  // The points are taken while the video has its length and is editable, so the later checks ask
  // about the same places after the state has changed.
  const QPointF mark = view.markRects()[0].center();
  const QPointF startHandle = view.handlePoint(End::start).center();
  const QPointF knob = view.headRect().center();

  EXPECT_EQ(view.toolTipText(mark),
            phrased(u"按一下以放回在這裡剪掉的片段", u"Click to put back the stretch taken out here"));
  EXPECT_EQ(view.toolTipText(startHandle),
            phrased(u"拖曳以設定這段從哪裡開始；按兩下可框住整段影片",
                    u"Drag to set where the stretch begins; double-click to frame the whole video"));
  EXPECT_FALSE(view.toolTipText(onStrip(3)).has_value());
  EXPECT_EQ(view.cursorAt(mark), VideoTimelineView::Cursor::pointingHand);
  EXPECT_EQ(view.cursorAt(startHandle), VideoTimelineView::Cursor::resizeLeftRight);
  EXPECT_EQ(view.cursorAt(knob), VideoTimelineView::Cursor::openHand);
  EXPECT_EQ(view.cursorAt(onStrip(3)), VideoTimelineView::Cursor::scissors);

  view.setEditable(false);
  EXPECT_FALSE(view.toolTipText(mark).has_value());
  EXPECT_EQ(view.cursorAt(onStrip(3)), VideoTimelineView::Cursor::arrow);
  view.setLength(0);
  EXPECT_EQ(view.cursorAt(knob), VideoTimelineView::Cursor::arrow);
}

TEST_F(VideoTimelineTest, TheHintStandsStillWhenLessMotionIsAskedAndEndsOnAPress) {
  view.reducesMotion = [] { return true; };
  ASSERT_TRUE(view.wantsHowTo());

  view.showHowTo();
  // This is read before the press, since the press ends the hint and howTo() would have nothing
  // left to point to.
  const bool moves = view.howTo()->moves;
  pressAt(view, onStrip(3));

  EXPECT_FALSE(moves);
  EXPECT_FALSE(view.isShowingHowTo());
}

TEST_F(VideoTimelineTest, ATimelineWithoutLengthOnlyTakesTheFocus) {
  view.setLength(0);

  dragOn(view, onStrip(0), onStrip(0) + QPointF(100, 0));

  EXPECT_TRUE(reports.scrubs.empty());
  EXPECT_TRUE(reports.selections.empty());
  EXPECT_TRUE(reports.holds.empty());
  // Without a length there is nothing to divide by, so any time falls back to the strip's left
  // edge.
  EXPECT_EQ(view.xForTime(5), view.stripRect().left());
}

// Draws the timeline in its main states at twice the points into the review folder, and checks
// where its coloured parts land: the stretch's handles in cyan beside the strip, the knob in the
// accent colour above it, a scissors mark in the warning colour below it.
TEST(VideoTimelineDrawing, ItsPartsLandWhereTheyBelong) {
  VideoTimelineView view;
  view.resize(600, 68);
  view.setLength(75);
  view.setPosition(30);
  // At 548 points for 75 s the first two marks are about 2 points apart and have to be spread,
  // while the one at 60 s stands alone and is the one sampled below.
  view.setMarks({12, 12.3, 60});
  std::vector<std::optional<QImage>> frames;
  for (int index = 0; index < view.filmstripFrameCount(); ++index) {
    QImage frame(64, 36, QImage::Format_RGB32);
    frame.fill(QColor::fromHsv(index * 25 % 360, 120, 200));
    // Every fifth frame, starting with index 3, is left empty so the picture also shows gaps in
    // the film.
    frames.emplace_back(index % 5 == 3 ? std::nullopt : std::optional<QImage>(frame));
  }
  view.setFilmFrames(frames);
  const auto draw = [&](const QString& name) {
    QImage picture(view.size() * 2, QImage::Format_ARGB32_Premultiplied);
    // With a ratio of 2 the view still paints in points onto twice as many pixels, which is why
    // colourAt doubles its coordinates.
    picture.setDevicePixelRatio(2);
    picture.fill(QColor(236, 236, 236));
    view.render(&picture);
    picture.save(VorellTest::reviewFolder(QStringLiteral("timeline-review")).filePath(name + QStringLiteral(".png")));
    return picture;
  };
  const auto colourAt = [&](const QImage& picture, QPointF up) {
    return picture.pixelColor((view.widgetFromUp(QRectF(up, QSizeF())).topLeft() * 2).toPoint());
  };

  draw(QStringLiteral("nothing-chosen"));
  view.setSelection(VideoTimelineView::Stretch{20, 45});
  const QImage chosen = draw(QStringLiteral("stretch-chosen"));

  const QColor handle = colourAt(chosen, view.handlePoint(VideoTimelineView::End::end).center() + QPointF(-3, 5));
  const QColor knob = colourAt(chosen, view.headRect().center() + QPointF(0, 3));
  const QColor mark = colourAt(chosen, view.markRects()[2].center() + QPointF(5, 0));
  // The background is 236 in all channels, so each check also has an upper limit below that and
  // cannot pass on an unpainted spot.
  EXPECT_TRUE(handle.blue() > 150 && handle.red() < 80) << handle.name().toStdString();
  EXPECT_TRUE(knob.blue() > 150 && knob.red() < 80 && knob.green() < 180) << knob.name().toStdString();
  EXPECT_TRUE(mark.red() > 200 && mark.blue() < 100) << mark.name().toStdString();
}
