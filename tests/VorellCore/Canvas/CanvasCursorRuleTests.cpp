/*
 * Checks which cursor the canvas shows at a point when several rules could claim it. Every case
 * starts from the same two marks, runs its own setup on a fresh canvas and asks for the cursor at
 * one position. The setups change the tool, selection, lock or crop through the canvas's public
 * calls, so the expected cursor follows from real state. Many points are chosen where a lower rule
 * would also match, which is how the cases pin down the order of the rules.
 */
#include "VorellCore/Canvas/CanvasModel.h"
#include "tests/Support/FakeCanvasDocument.h"
#include "tests/VorellCore/Canvas/CanvasTestHost.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace Vorell;
using VorellTest::CanvasTestHost;
using VorellTest::FakeCanvasDocument;

namespace {

// A picture with an arrow from (100, 100) to (200, 100) and a step at (300, 200); the cases
// set the canvas up and point somewhere.
struct CursorCase {
  const char* name;
  // Receives the marks in the order of the edit, so that a setup can select them by id.
  std::function<void(CanvasModel&, const SharedAnnotation& arrow, const SharedAnnotation& step)> setUp;
  PicturePoint point;
  CanvasCursor expected;
};

class CanvasCursorRuleTest : public ::testing::TestWithParam<CursorCase> {};

TEST_P(CanvasCursorRuleTest, ChoosesTheCursorByTheFirstRuleThatApplies) {
  CanvasTestHost host;
  // At this zoom one picture point is two screen points. A reach of 7 screen points is therefore
  // 3.5 picture points: 203.4 is within reach of the arrow's tip at 200, and 203.6 is not.
  host.zoom = 2;
  auto document = std::make_shared<FakeCanvasDocument>();
  PictureEdit edit;
  edit.annotations = {Annotation(Annotation::Arrow{{100, 100}, {200, 100}}, AnnotationStyle::standard()),
                      Annotation(Annotation::Step{{300, 200}}, AnnotationStyle::standard())};
  // The edit has to be in place before the canvas is built, because this test connects no change
  // callback that would reload the marks later.
  document->setEdit(edit);
  CanvasModel canvas(document, &host);
  GetParam().setUp(canvas, edit.annotations[0], edit.annotations[1]);

  const CanvasCursor cursor = canvas.cursorAt(GetParam().point);

  EXPECT_EQ(cursor, GetParam().expected);
}

using Kind = CanvasCursor::Kind;
// Selecting the arrow alone is what makes its end at (200, 100) a handle; with a second mark
// selected, the same point only counts as part of the arrow.
const auto selectArrow = [](CanvasModel& canvas, const SharedAnnotation& arrow, const SharedAnnotation&) {
  canvas.setSelectedIDs({arrow->id()});
};
// Makes the crop by a real drag, leaving a frame from 50 to 250 on both axes. At zoom 2 the point
// (45.5, 50) is 9 screen points from the top left handle and still takes it, while (44.5, 50) is
// 11 away and gets the plain crop cursor.
const auto cropFrom50 = [](CanvasModel& canvas, const SharedAnnotation&, const SharedAnnotation&) {
  canvas.setTool(CanvasTool::crop);
  CanvasModel::Pointer pointer;
  pointer.point = {50, 50};
  canvas.press(pointer);
  pointer.point = {250, 250};
  canvas.dragTo(pointer);
  canvas.release(pointer);
};

INSTANTIATE_TEST_SUITE_P(
    Rules, CanvasCursorRuleTest,
    ::testing::Values(
        CursorCase{"spaceOverAHandle",
                   [](CanvasModel& canvas, const SharedAnnotation& arrow, const SharedAnnotation& step) {
                     // The arrow's end would give a crosshair, so the open hand shows that the
                     // space bar comes before handles.
                     selectArrow(canvas, arrow, step);
                     canvas.keyPress(CanvasModel::Key::space, false);
                   },
                   {200, 100},
                   CanvasCursor::system(Kind::openHand)},
        CursorCase{"eraserOverAHandle",
                   [](CanvasModel& canvas, const SharedAnnotation& arrow, const SharedAnnotation& step) {
                     // The same point again, now with the eraser, which also comes before handles.
                     canvas.setTool(CanvasTool::eraser);
                     selectArrow(canvas, arrow, step);
                   },
                   {200, 100},
                   CanvasCursor::named("vorell.tool.eraser")},
        CursorCase{"handleWithinReach", selectArrow, {203.4, 100}, CanvasCursor::system(Kind::crosshair)},
        CursorCase{"handleBeyondReach", selectArrow, {203.6, 100}, CanvasCursor::system(Kind::arrow)},
        CursorCase{"markWithinReach",
                   [](CanvasModel&, const SharedAnnotation&, const SharedAnnotation&) {},
                   {150, 102.9},
                   CanvasCursor::system(Kind::openHand)},
        CursorCase{"emptyPictureSelect",
                   [](CanvasModel&, const SharedAnnotation&, const SharedAnnotation&) {},
                   {150, 250},
                   CanvasCursor::system(Kind::arrow)},
        CursorCase{"emptyPicturePen",
                   [](CanvasModel& canvas, const SharedAnnotation&, const SharedAnnotation&) {
                     canvas.setTool(CanvasTool::pen);
                   },
                   {150, 250},
                   CanvasCursor::named("vorell.tool.pen")},
        CursorCase{"blockHiding",
                   [](CanvasModel& canvas, const SharedAnnotation&, const SharedAnnotation&) {
                     canvas.setTool(CanvasTool::blur);
                     // The blur tool has two ways of hiding, and the cursor follows the chosen
                     // one, not just the tool.
                     canvas.setHiding(Annotation::Hiding::block);
                   },
                   {150, 250},
                   CanvasCursor::named("vorell.tool.block")},
        CursorCase{"twoSelectedShowNoCrosshair",
                   [](CanvasModel& canvas, const SharedAnnotation& arrow, const SharedAnnotation& step) {
                     // The point still touches the arrow, so the rule for marks applies and gives
                     // the open hand.
                     canvas.setSelectedIDs({arrow->id(), step->id()});
                   },
                   {200, 100},
                   CanvasCursor::system(Kind::openHand)},
        CursorCase{"cropHandleNineScreenPointsAway",
                   cropFrom50,
                   {45.5, 50},
                   CanvasCursor::forCropHandle(Cropping::Handle::topLeft)},
        CursorCase{"cropElevenScreenPointsAway", cropFrom50, {44.5, 50}, CanvasCursor::named("vorell.tool.crop")},
        CursorCase{"insideCropFrame", cropFrom50, {150, 150}, CanvasCursor::system(Kind::openHand)},
        CursorCase{"lockedCropFallsBackToMarks",
                   [](CanvasModel& canvas, const SharedAnnotation& arrow, const SharedAnnotation& step) {
                     cropFrom50(canvas, arrow, step);
                     // Locking switches the crop rules off even though the crop tool stays chosen.
                     // The step at (300, 200) lies outside the frame, so the open hand here comes
                     // from the mark.
                     canvas.setLocked(true);
                   },
                   {300, 200},
                   CanvasCursor::system(Kind::openHand)}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

}  // namespace
