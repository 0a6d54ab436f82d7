/*
 * Plays pointer gestures on the canvas and checks what they leave behind: marks, edits, selection,
 * crop, view origin and redrawn areas. A gesture is a press, some moves and a release. While it
 * runs, the canvas keeps a drag or a draft, and what it changes reaches the document as a single
 * edit at most. The document's callback then reloads the marks into the canvas. Reaches and
 * thresholds are in screen points, so several tests set the host's zoom first and give positions
 * in picture points.
 */
#include "VorellCore/Canvas/CanvasModel.h"
#include "VorellCore/Marks/AnnotationRenderer.h"
#include "tests/Support/FakeCanvasDocument.h"
#include "tests/VorellCore/Canvas/CanvasTestHost.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <memory>

using namespace Vorell;
using VorellTest::CanvasTestHost;
using VorellTest::FakeCanvasDocument;
using VorellTest::pointerAt;

namespace {

class CanvasGestureTest : public ::testing::Test {
protected:
  CanvasGestureTest() : document(std::make_shared<FakeCanvasDocument>()), canvas(document, &host) {
    document->onChange = [this] { canvas.reloadMarks(); };
  }

  // Goes through the midpoint before the end, so every drag has two moves. A test that expects a
  // single edit thereby also shows that moves do not add edits of their own.
  void dragFromTo(PicturePoint from, PicturePoint to, bool shift = false) {
    canvas.press(pointerAt(from.x, from.y, shift));
    canvas.dragTo(pointerAt((from.x + to.x) / 2, (from.y + to.y) / 2, shift));
    canvas.dragTo(pointerAt(to.x, to.y, shift));
    canvas.release(pointerAt(to.x, to.y, shift));
  }

  // Marks added this way show up neither in the list of applied edits nor in the undo history, so
  // tests can count from zero afterwards.
  SharedAnnotation add(Annotation::Shape shape) { return VorellTest::addMark(*document, canvas, std::move(shape)); }

  // The canvas is built from the document and the host's address, so it must stay below both.
  CanvasTestHost host;
  std::shared_ptr<FakeCanvasDocument> document;
  CanvasModel canvas;
};

struct ShiftCase {
  PicturePoint to;
  PictureRect expected;
};

class ShiftEllipseTest : public CanvasGestureTest, public ::testing::WithParamInterface<ShiftCase> {};

// The longer side of the drag sets the size of the circle, and the sign of each direction decides
// to which side of the start it grows.
TEST_P(ShiftEllipseTest, ShiftDrawsCirclesTowardsThePointer) {
  canvas.setTool(CanvasTool::ellipse);

  dragFromTo({10, 10}, GetParam().to, true);

  ASSERT_EQ(document->applied.size(), 1U);
  const auto& marks = document->currentEdit().annotations;
  ASSERT_EQ(marks.size(), 1U);
  const auto* ellipse = std::get_if<Annotation::Ellipse>(&marks[0]->shape());
  ASSERT_NE(ellipse, nullptr);
  EXPECT_EQ(ellipse->rect, GetParam().expected);
}

// All drags start at (10, 10). Going to (40, 20) is 30 across and 10 down, so the side is 30.
// Going to (-20, 5) is 30 left and 5 up, so the circle grows left and up to (-20, -20). Going to
// (15, 60) takes 50 from the height.
INSTANTIATE_TEST_SUITE_P(Directions, ShiftEllipseTest,
                         ::testing::Values(ShiftCase{{40, 20}, {10, 10, 30, 30}},
                                           ShiftCase{{-20, 5}, {-20, -20, 30, 30}},
                                           ShiftCase{{15, 60}, {10, 10, 50, 50}}));

struct ToolCase {
  CanvasTool tool;
  // Also the expected number of edits, since a mark that is turned down must not leave an empty
  // undo step.
  std::size_t marksAfterClick;
};

class ClickTest : public CanvasGestureTest, public ::testing::WithParamInterface<ToolCase> {};

TEST_P(ClickTest, AClickCreatesOnlyMarksThatAreBigEnough) {
  canvas.setTool(GetParam().tool);

  canvas.press(pointerAt(100, 100));
  canvas.release(pointerAt(100, 100));

  EXPECT_EQ(document->currentEdit().annotations.size(), GetParam().marksAfterClick);
  EXPECT_EQ(document->applied.size(), GetParam().marksAfterClick);
  // Even when no mark comes of it, the release has to clear both the drag and the draft, or the
  // next press would start from old state.
  EXPECT_FALSE(canvas.drag());
  EXPECT_FALSE(canvas.draft());
}

// A step has its full size from a single point, while the other tools need a drag to give their
// marks any extent.
INSTANTIATE_TEST_SUITE_P(Tools, ClickTest,
                         ::testing::Values(ToolCase{CanvasTool::arrow, 0}, ToolCase{CanvasTool::rectangle, 0},
                                           ToolCase{CanvasTool::pen, 0}, ToolCase{CanvasTool::highlight, 0},
                                           ToolCase{CanvasTool::step, 1}));

TEST_F(CanvasGestureTest, EachDrawingToolMakesItsMarkAndSelectsIt) {
  const std::vector<CanvasTool> tools{CanvasTool::arrow, CanvasTool::rectangle, CanvasTool::ellipse,
                                      CanvasTool::blur,  CanvasTool::pen,       CanvasTool::highlight};
  double top = 10;
  for (CanvasTool tool : tools) {
    canvas.setTool(tool);
    const std::size_t before = document->history.past.size();

    dragFromTo({50, top}, {120, top + 30});

    EXPECT_EQ(document->history.past.size(), before + 1) << canvasToolCaseName(tool);
    const SharedAnnotation& made = document->currentEdit().annotations.back();
    EXPECT_EQ(canvas.selectedIDs(), CanvasModel::IDs{made->id()});
    EXPECT_EQ(made->bounds(), (PictureRect{50, top, 70, 30})) << canvasToolCaseName(tool);
    // Each mark is 30 high, so moving on by 45 leaves a gap of 15. Without it the next drag could
    // start on the previous mark and move that one.
    top += 45;
  }
}

TEST_F(CanvasGestureTest, BlockHidingMakesBlockMarks) {
  canvas.setTool(CanvasTool::blur);
  canvas.setHiding(Annotation::Hiding::block);

  dragFromTo({10, 10}, {60, 40});

  ASSERT_EQ(document->currentEdit().annotations.size(), 1U);
  EXPECT_TRUE(std::holds_alternative<Annotation::Block>(document->currentEdit().annotations[0]->shape()));
}

TEST_F(CanvasGestureTest, PenPointsCloserThanOneScreenPointAreLeftOut) {
  // One screen point is now 0.25 picture points. The distance counts from the last point kept:
  // 10.2 is 0.2 from 10 and is dropped, while 10.3 is 0.3 from 10 and stays, though it is only 0.1
  // from the dropped one. The release at 20 adds no further point.
  host.zoom = 4;
  canvas.setTool(CanvasTool::pen);

  canvas.press(pointerAt(10, 10));
  canvas.dragTo(pointerAt(10.2, 10));
  canvas.dragTo(pointerAt(10.3, 10));
  canvas.dragTo(pointerAt(20, 10));
  canvas.release(pointerAt(20, 10));

  const auto& pen = std::get<Annotation::Pen>(document->currentEdit().annotations.at(0)->shape());
  ASSERT_EQ(pen.points.size(), 3U);
  EXPECT_EQ(pen.points[1], (PicturePoint{10.3, 10}));
}

// Whether the part holds the whole rectangle.
bool holds(const PictureRect& part, const PictureRect& inside) {
  // Shared edges count as held, so a part equal to the rectangle passes.
  return part.minX() <= inside.minX() && part.minY() <= inside.minY() && part.maxX() >= inside.maxX() &&
         part.maxY() >= inside.maxY();
}

// Whether a point lies in one of the parts.
bool covered(const std::vector<PictureRect>& parts, PicturePoint point) {
  return std::any_of(parts.begin(), parts.end(), [&](const PictureRect& part) { return part.contains(point); });
}

TEST_F(CanvasGestureTest, APointerMoveRedrawsOnlyWhereTheMarkInProgressWasAndIs) {
  // At half size a screen point is two picture points, so the margin of 20 asked for below is 10
  // screen points.
  host.zoom = 0.5;
  const SharedAnnotation far = add(Annotation::Rectangle{{900, 700, 50, 50}});
  canvas.setTool(CanvasTool::ellipse);
  canvas.press(pointerAt(100, 100));
  canvas.dragTo(pointerAt(200, 150));
  // Taken now because the next move replaces the draft, and the old bounds would be gone.
  const PictureRect before = AnnotationRenderer::drawnBounds(*canvas.draft());
  // Forgets the parts from the first move, so that only the second is measured. The count of whole
  // redraws is kept for comparison instead of being reset.
  host.redrawnParts.clear();
  const int wholeRedraws = host.redraws;

  canvas.dragTo(pointerAt(160, 260));

  // One rectangle must span the old and new ellipse together; leaving out the old one would leave
  // its remains on screen.
  ASSERT_EQ(host.redrawnParts.size(), 1U);
  EXPECT_EQ(host.redraws, wholeRedraws);
  const PictureRect part = host.redrawnParts.front();
  EXPECT_TRUE(holds(part, before));
  EXPECT_TRUE(holds(part, AnnotationRenderer::drawnBounds(*canvas.draft())));
  // Handles and edit boxes reach past the drawing by screen points, more at a low zoom.
  EXPECT_TRUE(holds(part, before.insetBy(-20, -20)));
  EXPECT_TRUE(part.intersected(AnnotationRenderer::drawnBounds(*far)).isNull());
}

TEST_F(CanvasGestureTest, ARectangleInProgressRedrawsItsSidesButNotItsInside) {
  canvas.setTool(CanvasTool::rectangle);
  canvas.press(pointerAt(100, 100));
  canvas.dragTo(pointerAt(500, 400));
  host.redrawnParts.clear();

  canvas.dragTo(pointerAt(600, 300));

  // The rectangle shrinks from 400 down to 300 and grows from 500 across to 600. The points lie on
  // the sides that stay, the old right and bottom sides, the new right and bottom sides, and the
  // two corners that changed.
  for (const PicturePoint side :
       {PicturePoint{300, 100}, PicturePoint{500, 250}, PicturePoint{300, 400}, PicturePoint{100, 250},
        PicturePoint{600, 200}, PicturePoint{300, 300}, PicturePoint{500, 400}, PicturePoint{600, 300}}) {
    EXPECT_TRUE(covered(host.redrawnParts, side)) << side.x << ", " << side.y;
  }
  // This point is inside both the old and the new rectangle, where nothing changes. A single box
  // around both would cover it, so the sides must be redrawn as separate parts.
  EXPECT_FALSE(covered(host.redrawnParts, {300, 200})) << "the inside stays as it was";
}

TEST_F(CanvasGestureTest, AGrowingPenStrokeRedrawsItsLastStretchOnly) {
  canvas.setTool(CanvasTool::pen);
  canvas.press(pointerAt(10, 10));
  // Builds a zigzag from x 20 to 510 whose y is 310 on odd steps and 10 on even ones. The last two
  // points are therefore (500, 310) and (510, 10).
  for (int step = 1; step <= 50; ++step) canvas.dragTo(pointerAt(10 + step * 10, 10 + (step % 2) * 300));
  host.redrawnParts.clear();

  canvas.dragTo(pointerAt(600, 40));

  ASSERT_EQ(host.redrawnParts.size(), 1U);
  const PictureRect part = host.redrawnParts.front();
  // From the point before last (its join) to the new one, and not the stroke's first half.
  EXPECT_TRUE(holds(part, PictureRect::spanning({500, 10}, {600, 40})));
  // The join at (510, 10) changes its shape once another stretch leaves it, so the stretch leading
  // into it has to be redrawn too.
  EXPECT_TRUE(holds(part, PictureRect::spanning({500, 310}, {510, 10})));
  // The stroke began at x 10, so this bound shows that a long stroke does not cost more with each
  // new point.
  EXPECT_GT(part.minX(), 400);
}

TEST_F(CanvasGestureTest, MovingAMarkRedrawsWhereItWasAndIsWithItsHandles) {
  const SharedAnnotation moved = add(Annotation::Arrow{{100, 100}, {200, 120}});
  const SharedAnnotation still = add(Annotation::Ellipse{{600, 600, 80, 80}});
  canvas.setSelectedIDs({moved->id()});
  canvas.press(pointerAt(150, 110));
  canvas.dragTo(pointerAt(160, 115));
  host.redrawnParts.clear();

  canvas.dragTo(pointerAt(300, 200));

  ASSERT_EQ(host.redrawnParts.size(), 1U);
  const PictureRect part = host.redrawnParts.front();
  // The arrow's bounds, (100, 100) to (200, 120), grown by 8 on each side to take in the handles.
  const PictureRect handles{100 - 8, 100 - 8, 100 + 16, 20 + 16};
  // The offsets are the pointer's way from the press at (150, 110): (10, 5) after the first move
  // and (150, 90) after the second. Offsets count from the press, not from the previous move.
  EXPECT_TRUE(holds(part, handles.offsetBy(10, 5)));
  EXPECT_TRUE(holds(part, handles.offsetBy(150, 90)));
  EXPECT_TRUE(part.intersected(AnnotationRenderer::drawnBounds(*still)).isNull());
}

TEST_F(CanvasGestureTest, RectangleToolMovesARectangleByItsOutlineAndDrawsInsideIt) {
  const SharedAnnotation box = add(Annotation::Rectangle{{100, 100, 100, 80}});
  canvas.setTool(CanvasTool::rectangle);

  // The press is on the left side of the outline, so the box moves by (10, 10) instead of a new
  // one being started.
  dragFromTo({100, 140}, {110, 150});

  ASSERT_EQ(document->currentEdit().annotations.size(), 1U);
  EXPECT_EQ(document->currentEdit().annotations[0]->bounds(), (PictureRect{110, 110, 100, 80}));

  // The box now covers (110, 110) to (210, 190), and this press lies well inside it, away from the
  // outline, so the drag draws a second rectangle.
  dragFromTo({150, 140}, {180, 170});

  EXPECT_EQ(document->currentEdit().annotations.size(), 2U);
}

struct HandleCase {
  double magnification;
  // In picture points, measured outwards from the arrow's tip.
  double distance;
  bool grabs;
};

class HandleReachTest : public CanvasGestureTest, public ::testing::WithParamInterface<HandleCase> {};

TEST_P(HandleReachTest, GrabsAHandleWithinSevenScreenPoints) {
  host.zoom = GetParam().magnification;
  const SharedAnnotation arrow = add(Annotation::Arrow{{100, 100}, {200, 100}});
  canvas.setSelectedIDs({arrow->id()});

  const bool grabs = canvas.handleAt(*arrow, {200 + GetParam().distance, 100}).has_value();

  EXPECT_EQ(grabs, GetParam().grabs);
}

// Distance times zoom gives the screen distance to compare with 7: 3.4 at zoom 2 is 6.8 and grabs,
// 3.6 is 7.2 and misses, and 13.9 at zoom 0.5 is 6.95 and grabs.
INSTANTIATE_TEST_SUITE_P(Distances, HandleReachTest,
                         ::testing::Values(HandleCase{2, 3.4, true}, HandleCase{2, 3.6, false},
                                           HandleCase{1, 6.9, true}, HandleCase{1, 7.1, false},
                                           HandleCase{0.5, 13.9, true}));

TEST_F(CanvasGestureTest, DraggingAHandleResizesTheSelectedMarkInOneEdit) {
  const SharedAnnotation arrow = add(Annotation::Arrow{{100, 100}, {200, 100}});
  canvas.setSelectedIDs({arrow->id()});

  // The press is one point off the tip on both axes, yet the tip ends exactly at (250, 150). It is
  // set to the pointer's position; adding the pointer's movement would give (249, 149).
  dragFromTo({201, 101}, {250, 150});

  const auto& resized = std::get<Annotation::Arrow>(document->currentEdit().annotations.at(0)->shape());
  EXPECT_EQ(resized.to, (PicturePoint{250, 150}));
  EXPECT_EQ(resized.from, (PicturePoint{100, 100}));
  EXPECT_EQ(document->applied.size(), 1U);
}

TEST_F(CanvasGestureTest, ShiftClickOnASelectedMarkDeselectsItWithoutMoving) {
  const SharedAnnotation a = add(Annotation::Step{{50, 50}});
  const SharedAnnotation b = add(Annotation::Step{{150, 50}});
  canvas.setSelectedIDs({a->id(), b->id()});

  // The press takes the mark out of the selection, and the moves after it must not drag the mark
  // left selected either.
  canvas.press(pointerAt(50, 50, true));
  canvas.dragTo(pointerAt(80, 80, true));
  canvas.release(pointerAt(80, 80, true));

  EXPECT_EQ(canvas.selectedIDs(), CanvasModel::IDs{b->id()});
  EXPECT_TRUE(document->applied.empty());
}

TEST_F(CanvasGestureTest, MovingAllSelectedMarksIsOneEditAndAClickIsNone) {
  const SharedAnnotation a = add(Annotation::Step{{50, 50}});
  const SharedAnnotation b = add(Annotation::Step{{150, 50}});
  canvas.setSelectedIDs({a->id(), b->id()});

  canvas.press(pointerAt(50, 50));
  canvas.release(pointerAt(50, 50));
  EXPECT_TRUE(document->applied.empty());

  // Dragging one selected mark takes the others along: the way of (10, 20) puts the first at (60,
  // 70) and the second at (160, 70).
  dragFromTo({150, 50}, {160, 70});

  ASSERT_EQ(document->applied.size(), 1U);
  EXPECT_EQ(std::get<Annotation::Step>(document->currentEdit().annotations[0]->shape()).center, (PicturePoint{60, 70}));
  EXPECT_EQ(std::get<Annotation::Step>(document->currentEdit().annotations[1]->shape()).center,
            (PicturePoint{160, 70}));
}

TEST_F(CanvasGestureTest, ErasingAcrossThreeMarksIsOneEdit) {
  add(Annotation::Step{{50, 50}});
  add(Annotation::Step{{100, 50}});
  add(Annotation::Step{{150, 50}});
  const SharedAnnotation kept = add(Annotation::Step{{100, 250}});
  canvas.setTool(CanvasTool::eraser);

  // The path passes up to 2 points beside the centres and still hits each mark. The fourth mark
  // lies 200 points lower and must survive.
  canvas.press(pointerAt(50, 50));
  canvas.dragTo(pointerAt(100, 52));
  canvas.dragTo(pointerAt(150, 48));
  canvas.release(pointerAt(150, 48));

  EXPECT_EQ(document->applied.size(), 1U);
  // One entry in the history means that a single undo brings back all three marks.
  EXPECT_EQ(document->history.past.size(), 1U);
  ASSERT_EQ(document->currentEdit().annotations.size(), 1U);
  EXPECT_EQ(document->currentEdit().annotations[0]->id(), kept->id());
}

TEST_F(CanvasGestureTest, APressOnALockedCanvasIsRefusedButSpacePans) {
  int refusals = 0;
  canvas.onRefused = [&] { ++refusals; };
  canvas.setTool(CanvasTool::eraser);
  add(Annotation::Step{{50, 50}});
  canvas.setLocked(true);
  host.origin = QPointF(100, 100);
  host.zoom = 2;

  // Counts as the one refusal. Panning changes no marks, so the press with the space bar held goes
  // through without another.
  canvas.press(pointerAt(50, 50));
  canvas.release(pointerAt(50, 50));
  canvas.keyPress(CanvasModel::Key::space, false);
  canvas.press(pointerAt(50, 50));
  canvas.dragTo(pointerAt(70, 40));
  canvas.release(pointerAt(70, 40));

  EXPECT_EQ(refusals, 1);
  EXPECT_TRUE(document->applied.empty());
  // The pointer moves by (20, -10). Divided by the zoom of 2 and reversed, this shifts the origin
  // by (-10, 5), so the picture follows the pointer.
  EXPECT_EQ(*host.origin, QPointF(90, 105));
}

TEST_F(CanvasGestureTest, TheOtherButtonPansWhateverTheTool) {
  canvas.setTool(CanvasTool::pen);
  host.origin = QPointF(0, 0);

  canvas.otherPress(pointerAt(100, 100));
  canvas.otherDragTo(pointerAt(60, 90));
  canvas.otherRelease(pointerAt(60, 90));

  // The pointer moves by (-40, -10), and the origin goes the opposite way by the same amount.
  EXPECT_EQ(*host.origin, QPointF(40, 10));
  EXPECT_FALSE(canvas.drag());
  EXPECT_TRUE(document->applied.empty());
}

TEST_F(CanvasGestureTest, ACropFrameTooSmallRestoresThePreviousFrame) {
  canvas.setTool(CanvasTool::crop);
  int frameChanges = 0;
  canvas.onCropFrameChange = [&] { ++frameChanges; };
  dragFromTo({20, 20}, {220, 220});
  ASSERT_EQ(document->currentEdit().crop, (PictureRect{20, 20, 200, 200}));
  const std::size_t edits = document->applied.size();

  // The drag starts outside the frame and so begins a new one. At 5 wide it is too small, although
  // its height of 100 would do. The old frame returns and no edit is applied.
  dragFromTo({300, 10}, {305, 110});

  EXPECT_EQ(canvas.cropFrame(), (PictureRect{20, 20, 200, 200}));
  EXPECT_EQ(document->applied.size(), edits);
  EXPECT_EQ(document->currentEdit().crop, (PictureRect{20, 20, 200, 200}));
  EXPECT_GT(frameChanges, 0);
}

TEST_F(CanvasGestureTest, AClickInsideTheWholePictureFrameAppliesNoCrop) {
  canvas.setTool(CanvasTool::crop);

  canvas.press(pointerAt(200, 150));
  canvas.release(pointerAt(200, 150));

  EXPECT_TRUE(document->applied.empty());
  // Without a crop the frame is the whole picture, so a press inside it could begin a move. A
  // click that moves nothing must not store that frame as a crop.
  EXPECT_EQ(canvas.cropFrame(), canvas.pictureRect());
}

TEST_F(CanvasGestureTest, CropHandlesAndMovesStayInsideThePicture) {
  canvas.setTool(CanvasTool::crop);
  dragFromTo({100, 100}, {200, 200});

  // Pulls the bottom right corner. The pointer goes to x 500, but the frame stops at the picture's
  // right side at 400, giving a width of 300.
  dragFromTo({200, 200}, {500, 250});
  EXPECT_EQ(document->currentEdit().crop, (PictureRect{100, 100, 300, 150}));

  // Moves the whole frame by 250 to the left. It stops at x 0 and keeps its size of 300 by 150
  // instead of being cut off.
  dragFromTo({150, 150}, {-100, 150});
  EXPECT_EQ(document->currentEdit().crop, (PictureRect{0, 100, 300, 150}));
}

TEST_F(CanvasGestureTest, TheTextToolOpensAPressedTextUnlessItMoved) {
  const SharedAnnotation text = add(Annotation::Text{{100, 100}, QStringLiteral("hello")});
  canvas.setTool(CanvasTool::text);
  canvas.setSelectedIDs({text->id()});
  host.zoom = 2;

  canvas.press(pointerAt(105, 105));
  // At zoom 2 this is 2 screen points, little enough to count as a click, so the editor opens.
  canvas.dragTo(pointerAt(106, 105));
  canvas.release(pointerAt(106, 105));
  ASSERT_TRUE(canvas.isEditingText());
  EXPECT_EQ(canvas.editedTextID(), text->id());
  EXPECT_EQ(host.editorText, QStringLiteral("hello"));
  canvas.closeTextEditor();

  canvas.setSelectedIDs({text->id()});
  canvas.press(pointerAt(105, 105));
  // Now 2.5 picture points, or 5 screen points, which counts as a move: the text shifts to x 102.5
  // and the editor stays closed.
  canvas.dragTo(pointerAt(107.5, 105));
  canvas.release(pointerAt(107.5, 105));

  EXPECT_FALSE(canvas.isEditingText());
  EXPECT_EQ(std::get<Annotation::Text>(document->currentEdit().annotations[0]->shape()).origin,
            (PicturePoint{102.5, 100}));
}

TEST_F(CanvasGestureTest, ADoubleClickOpensATextMarkWithTheSelectTool) {
  const SharedAnnotation text = add(Annotation::Text{{100, 100}, QStringLiteral("hello")});

  canvas.press(pointerAt(105, 105));
  canvas.release(pointerAt(105, 105));
  // The last argument is the click count. The editor opens on the second press itself, before its
  // release.
  canvas.press(pointerAt(105, 105, false, 2));

  EXPECT_TRUE(canvas.isEditingText());
  EXPECT_EQ(canvas.editedTextID(), text->id());
}

TEST_F(CanvasGestureTest, ASketchingCanvasDrawsOverMarksAndSelectsNothing) {
  // The rectangle fills the area the stroke runs through, and the stroke starts on its left side,
  // so a press that looked for marks first could take hold of it.
  add(Annotation::Rectangle{{0, 0, 400, 300}});
  canvas.setSketching(true);
  canvas.setTool(CanvasTool::pen);

  dragFromTo({0, 150}, {100, 150});

  EXPECT_EQ(document->currentEdit().annotations.size(), 2U);
  EXPECT_TRUE(canvas.selectedIDs().empty());
}

}  // namespace
