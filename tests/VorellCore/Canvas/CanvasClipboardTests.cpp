/*
 * Drives the clipboard side of the canvas, along with select-all, locking, escape and the space
 * bar, against a fake document, host and pasteboard. A test calls the canvas as the application
 * would, then reads the outcome from the document's current edit, the selection or the host's
 * counters. Edits made by the canvas go to the document, whose change callback makes the canvas
 * reload its marks, so later steps see earlier ones. The last test leaves the canvas out and sends
 * marks through the clipboard encoding and back.
 */
#include "VorellCore/Canvas/CanvasModel.h"
#include "VorellCore/Canvas/MarksClipboard.h"
#include "tests/Support/FakeCanvasDocument.h"
#include "tests/Support/FakeMarksPasteboard.h"
#include "tests/VorellCore/Canvas/CanvasTestHost.h"

#include <gtest/gtest.h>

#include <memory>

using namespace Vorell;
using VorellTest::CanvasTestHost;
using VorellTest::FakeCanvasDocument;
using VorellTest::FakeMarksPasteboard;
using VorellTest::pointerAt;

namespace {

class CanvasClipboardTest : public ::testing::Test {
protected:
  // The last copy is reached through the class, not the canvas, so it outlives a single test.
  // Without the reset, a copy remembered from an earlier test could change where a paste lands in
  // the next one.
  CanvasClipboardTest() : document(std::make_shared<FakeCanvasDocument>()), canvas(document, &host) {
    document->onChange = [this] { canvas.reloadMarks(); };
    canvas.setPasteboard(&pasteboard);
    CanvasModel::lastCopy().reset();
  }

  SharedAnnotation add(Annotation::Shape shape) { return VorellTest::addMark(*document, canvas, std::move(shape)); }

  // Starts at an index so that a test can skip the marks it added itself and look only at the
  // pasted ones. Each mark from there on must be a step: std::get throws on another shape.
  std::vector<PicturePoint> centres(std::size_t from) const {
    std::vector<PicturePoint> points;
    const auto& marks = document->currentEdit().annotations;
    for (std::size_t i = from; i < marks.size(); ++i)
      points.push_back(std::get<Annotation::Step>(marks[i]->shape()).center);
    return points;
  }

  // Members are built in this order, and the canvas takes the document and the host's address in
  // its constructor, so it has to stay last. It is then also the first to be destroyed.
  CanvasTestHost host;
  FakeMarksPasteboard pasteboard;
  std::shared_ptr<FakeCanvasDocument> document;
  CanvasModel canvas;
};

TEST_F(CanvasClipboardTest, OwnCopiesLandSixteenThenThirtyTwoPointsOffAndAreSelectedAlone) {
  const SharedAnnotation a = add(Annotation::Step{{50, 50}});
  const SharedAnnotation b = add(Annotation::Step{{100, 60}});
  canvas.setSelectedIDs({a->id(), b->id()});
  ASSERT_TRUE(canvas.copySelection(pasteboard));

  canvas.paste();
  const CanvasModel::IDs first = canvas.selectedIDs();
  canvas.paste();

  // Index 2 skips the two originals. The first paste adds 16 to both coordinates, (50, 50) to (66,
  // 66) and (100, 60) to (116, 76); the second adds 32 to the originals, giving (82, 82) and (132,
  // 92).
  EXPECT_EQ(centres(2), (std::vector<PicturePoint>{{66, 66}, {116, 76}, {82, 82}, {132, 92}}));
  EXPECT_EQ(first.size(), 2U);
  EXPECT_EQ(canvas.selectedIDs().size(), 2U);
  // The second paste replaces the selection with its own two marks, and those have new ids, shared
  // neither with the first paste nor with the first original.
  for (const QUuid& id : canvas.selectedIDs()) {
    EXPECT_EQ(first.count(id), 0U);
    EXPECT_NE(id, a->id());
  }
}

TEST_F(CanvasClipboardTest, MarksFromAnotherDocumentLandWhereTheyWereThenSixteenOff) {
  const SharedAnnotation a = add(Annotation::Step{{50, 50}});
  canvas.setSelectedIDs({a->id()});
  ASSERT_TRUE(canvas.copySelection(pasteboard));
  // The second canvas shares the pasteboard and host but has a document of its own with another
  // size and path, so the copied marks count as coming from elsewhere.
  auto other = std::make_shared<FakeCanvasDocument>(PictureSize{400, 300}, "/captures/two.png");
  CanvasModel elsewhere(other, &host);
  elsewhere.setPasteboard(&pasteboard);
  other->onChange = [&] { elsewhere.reloadMarks(); };

  elsewhere.paste();
  elsewhere.paste();

  const auto& marks = other->currentEdit().annotations;
  ASSERT_EQ(marks.size(), 2U);
  // Here the offset starts at zero and grows by 16 from the second paste on, one step behind a
  // paste into the document the marks came from.
  EXPECT_EQ(std::get<Annotation::Step>(marks[0]->shape()).center, (PicturePoint{50, 50}));
  EXPECT_EQ(std::get<Annotation::Step>(marks[1]->shape()).center, (PicturePoint{66, 66}));
}

TEST_F(CanvasClipboardTest, TextFromElsewherePastesAsOneLineTextMarkInTheMiddleOfTheView) {
  // The visible part runs from (100, 0) to (300, 100), so its middle is (200, 50). The text's
  // origin is expected 16 further along both axes, at (216, 66).
  host.visible = PictureRect{100, 0, 200, 100};
  pasteboard.putTextFromElsewhere(QStringLiteral("  first\nsecond  "));

  canvas.paste();

  ASSERT_EQ(document->currentEdit().annotations.size(), 1U);
  const auto& text = std::get<Annotation::Text>(document->currentEdit().annotations[0]->shape());
  // Outer spaces are trimmed and the line break becomes a single space.
  EXPECT_EQ(text.string, QStringLiteral("first second"));
  EXPECT_EQ(text.origin, (PicturePoint{216, 66}));
}

struct BadData {
  // Becomes the last part of the test's name, so it must be unique in the list and hold only
  // letters, digits and underscores.
  const char* name;
  QByteArray bytes;
};

class BadMarksDataTest : public CanvasClipboardTest, public ::testing::WithParamInterface<BadData> {};

TEST_P(BadMarksDataTest, FallsBackToTheText) {
  // Both kinds of content are on the pasteboard at once, so the unusable marks must neither stop
  // the paste nor hide the text beside them.
  pasteboard.contents[MarksClipboard::annotationsType()] = GetParam().bytes;
  pasteboard.text = QStringLiteral("words");

  canvas.paste();

  ASSERT_EQ(document->currentEdit().annotations.size(), 1U);
  EXPECT_EQ(std::get<Annotation::Text>(document->currentEdit().annotations[0]->shape()).string,
            QStringLiteral("words"));
}

// The cases fail at different stages: cut-off JSON, an object where an array is needed, an entry
// that has only an id, brackets nested 100,000 deep, and a well-formed empty array padded with 17
// MiB of spaces.
INSTANTIATE_TEST_SUITE_P(
    Data, BadMarksDataTest,
    ::testing::Values(BadData{"notJSON", QByteArray("[{\"id\":")}, BadData{"object", QByteArray("{\"a\":1}")},
                      BadData{"notAMark", QByteArray("[{\"id\":\"x\"}]")},
                      BadData{"deep", QByteArray(100000, '[') + QByteArray(100000, ']')},
                      BadData{"oversize", QByteArray("[") + QByteArray(17 * 1024 * 1024, ' ') + QByteArray("]")}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(CanvasClipboardTest, NothingUsableBeeps) {
  pasteboard.putTextFromElsewhere(QStringLiteral(" \n\t "));

  canvas.paste();
  // The blank text is still on the pasteboard, so the second paste finds an empty list of marks
  // and then nothing to fall back on. Each attempt beeps once and applies no edit.
  pasteboard.contents[MarksClipboard::annotationsType()] = QByteArray("[]");
  canvas.paste();

  EXPECT_EQ(host.beeps, 2);
  EXPECT_TRUE(document->applied.empty());
}

TEST_F(CanvasClipboardTest, MarksBeyondTheLimitsAreLeftOut) {
  // The style value of 5000 is what puts this mark over the limit. Only that mark is dropped; its
  // neighbour in the same data is still pasted.
  Annotation wide(Annotation::Step{{10, 10}}, AnnotationStyle{MarkColor::red, 5000, 20, false});
  Annotation fine(Annotation::Step{{20, 20}}, AnnotationStyle::standard());
  pasteboard.contents[MarksClipboard::annotationsType()] = *MarksClipboard::encoded({wide, fine});

  canvas.paste();

  // Marks from elsewhere land first where they were.
  ASSERT_EQ(document->currentEdit().annotations.size(), 1U);
  EXPECT_EQ(std::get<Annotation::Step>(document->currentEdit().annotations[0]->shape()).center, (PicturePoint{20, 20}));
}

TEST_F(CanvasClipboardTest, CutKeepsTheMarksWhenTheClipboardRefuses) {
  const SharedAnnotation a = add(Annotation::Step{{50, 50}});
  canvas.setSelectedIDs({a->id()});
  // Cutting has to write first and delete afterwards, or a refused write would lose the marks. The
  // second cut works without selecting again, so the refusal leaves the selection alone too.
  pasteboard.refusesWrites = true;

  canvas.cut();

  EXPECT_EQ(document->currentEdit().annotations.size(), 1U);
  pasteboard.refusesWrites = false;
  canvas.cut();
  EXPECT_TRUE(document->currentEdit().annotations.empty());
  EXPECT_EQ(MarksClipboard::decoded(pasteboard.contents[MarksClipboard::annotationsType()])->size(), 1U);
}

TEST_F(CanvasClipboardTest, PastedGroupsOutsideTheCropAreCentredOnIt) {
  PictureEdit cropped;
  cropped.crop = PictureRect{200, 100, 100, 100};
  document->setEdit(cropped);
  const Annotation a(Annotation::Step{{10, 10}}, AnnotationStyle::standard());
  const Annotation b(Annotation::Step{{40, 10}}, AnnotationStyle::standard());

  // The group's middle is (25, 10) and the crop's is (250, 150), so both marks shift by (225, 140)
  // and keep their distance of 30. The marks go in directly with an offset of 0, without the
  // pasteboard.
  canvas.addCopies({a, b}, 0);

  EXPECT_EQ(centres(0), (std::vector<PicturePoint>{{235, 150}, {265, 150}}));
}

TEST_F(CanvasClipboardTest, DuplicateWithoutSelectionBeepsAndIsDisabled) {
  add(Annotation::Step{{50, 50}});

  canvas.duplicateSelection();

  EXPECT_EQ(host.beeps, 1);
  // A mark exists but is not selected, which is enough to disable duplicating. Paste stays enabled
  // although this test puts nothing on the pasteboard.
  EXPECT_FALSE(canvas.isEnabled(CanvasModel::Action::duplicate));
  EXPECT_TRUE(canvas.isEnabled(CanvasModel::Action::paste));
}

TEST_F(CanvasClipboardTest, SelectAllLeavesOutMarksWhollyOutsideTheCrop) {
  PictureEdit cropped;
  cropped.crop = PictureRect{100, 100, 100, 100};
  document->setEdit(cropped);
  // The crop covers 100 to 200 on both axes. This mark ends at 60 and misses it, while the next
  // spans 180 to 230 and overlaps it by 20, which is enough to be selected.
  const SharedAnnotation outside = add(Annotation::Rectangle{{10, 10, 50, 50}});
  const SharedAnnotation across = add(Annotation::Rectangle{{180, 180, 50, 50}});

  canvas.selectAll();

  EXPECT_EQ(canvas.selectedIDs(), CanvasModel::IDs{across->id()});
}

TEST_F(CanvasClipboardTest, LockedUndoIsRefusedAndDeleteDoesNothing) {
  int refusals = 0;
  canvas.onRefused = [&] { ++refusals; };
  const SharedAnnotation a = add(Annotation::Step{{50, 50}});
  canvas.setSelectedIDs({a->id()});
  canvas.setLocked(true);

  canvas.undo();
  canvas.paste();
  canvas.keyPress(CanvasModel::Key::deleteBackward, false);

  // Undo and paste account for the two refusals. The delete key changes nothing and reports
  // nothing, so a locked canvas does not complain about it.
  EXPECT_EQ(refusals, 2);
  EXPECT_EQ(document->undos, 0);
  EXPECT_EQ(document->currentEdit().annotations.size(), 1U);
}

TEST_F(CanvasClipboardTest, EscapeRestoresTheCropOnlyWhileCropping) {
  const SharedAnnotation a = add(Annotation::Step{{50, 50}});
  canvas.setSelectedIDs({a->id()});
  // Outside the crop tool, escape only clears the selection. After the crop drag below it goes
  // back to the state before cropping, here no crop at all, and returns to the select tool.
  canvas.keyPress(CanvasModel::Key::escape, false);
  EXPECT_TRUE(canvas.selectedIDs().empty());

  canvas.setTool(CanvasTool::crop);
  CanvasModel::Pointer pointer;
  pointer.point = {20, 20};
  canvas.press(pointer);
  pointer.point = {200, 200};
  canvas.dragTo(pointer);
  canvas.release(pointer);
  ASSERT_TRUE(document->currentEdit().crop);
  canvas.keyPress(CanvasModel::Key::escape, false);

  EXPECT_FALSE(document->currentEdit().crop);
  EXPECT_EQ(canvas.tool(), CanvasTool::select);
}

TEST_F(CanvasClipboardTest, TheSpaceBarShowsTheOpenHandOnceUntilReleased) {
  canvas.keyPress(CanvasModel::Key::space, false);
  // Presses passed with true act as key repeats: they must not ask the host to check the cursor
  // again, so the count stays at 1 until the release raises it to 2.
  canvas.keyPress(CanvasModel::Key::space, true);
  canvas.keyPress(CanvasModel::Key::space, true);
  EXPECT_EQ(host.cursorChecks, 1);
  EXPECT_EQ(canvas.cursorAt({5, 5}), CanvasCursor::system(CanvasCursor::Kind::openHand));

  canvas.keyRelease(CanvasModel::Key::space);

  EXPECT_EQ(host.cursorChecks, 2);
  EXPECT_EQ(canvas.cursorAt({5, 5}), CanvasCursor::system(CanvasCursor::Kind::arrow));
}

}  // namespace

namespace {

TEST(MarksClipboardTest, MarksTravelAsAJSONArrayInDrawingOrder) {
  const Annotation first(Annotation::Text{{1, 2}, QStringLiteral("one")}, AnnotationStyle::standard());
  const Annotation second(Annotation::Pen{{{0, 0}, {5, 5}}}, AnnotationStyle::standard());

  const std::optional<QByteArray> data = MarksClipboard::encoded({first, second});
  ASSERT_TRUE(data);
  const auto marks = MarksClipboard::decoded(*data);

  ASSERT_TRUE(marks);
  // Comparing whole vectors checks the order as well as the content, and the order matters because
  // it decides which mark is drawn on top.
  EXPECT_EQ(*marks, (std::vector<Annotation>{first, second}));
  EXPECT_TRUE(data->startsWith("[{"));
  EXPECT_TRUE(MarksClipboard::annotationsType().endsWith(QStringLiteral(".annotations")));
}

}  // namespace
