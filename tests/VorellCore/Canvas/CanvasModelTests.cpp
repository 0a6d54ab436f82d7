/*
 * Drives the canvas model through its public calls and checks what reaches a fake document and a
 * fake host. The fixture ties the document's change callback to the canvas, so an edit applied or
 * undone on the document also updates marks, selection and crop frame. Starting marks and crops go
 * in through setEdit, which leaves document->applied alone, so the size of that list counts only
 * edits made after the setup. The last tests take an editing state from one model and offer it to
 * others, to see when it may be restored.
 */
#include "VorellCore/Canvas/CanvasModel.h"
#include "tests/Support/FakeCanvasDocument.h"
#include "tests/VorellCore/Canvas/CanvasTestHost.h"

#include <gtest/gtest.h>

#include <memory>

using namespace Vorell;
using VorellTest::CanvasTestHost;
using VorellTest::FakeCanvasDocument;
using VorellTest::pointerAt;

namespace {

// GoogleTest builds a new fixture for each test, so no marks, tool or counters carry over from one
// test to the next.
class CanvasModelTest : public ::testing::Test {
protected:
  CanvasModelTest() : document(std::make_shared<FakeCanvasDocument>()), canvas(document, &host) {
    // Tests that call document->apply or document->undo directly rely on this link; nothing else
    // in them tells the canvas to reload.
    document->onChange = [this] { canvas.reloadMarks(); };
    canvas.onToolChange = [this] { ++toolChanges; };
    canvas.onSelectionChange = [this] { ++selectionChanges; };
  }

  // The mark goes in through setEdit, so it does not count as an applied edit. The returned handle
  // is the last entry of the stored edit, so its id can be used for selecting.
  SharedAnnotation add(Annotation::Shape shape) { return VorellTest::addMark(*document, canvas, std::move(shape)); }

  // Needs the crop tool to be active. A finished drag applies one edit, and the crop spans the two
  // corners: from {20, 20} to {200, 200} gives a rectangle at 20, 20 that is 180 wide and 180
  // high.
  void drawCrop(PicturePoint from, PicturePoint to) {
    canvas.press(pointerAt(from.x, from.y));
    canvas.dragTo(pointerAt(to.x, to.y));
    canvas.release(pointerAt(to.x, to.y));
  }

  // Declared before the canvas, which keeps a pointer to it. Members are destroyed in reverse
  // order, so the host outlives the canvas.
  CanvasTestHost host;
  std::shared_ptr<FakeCanvasDocument> document;
  CanvasModel canvas;
  // Both counters also rise during setup, so a test that wants an exact count resets them just
  // before the step it checks.
  int toolChanges = 0;
  int selectionChanges = 0;
};

TEST_F(CanvasModelTest, ResettingADrawingToolClearsTheSelectionAndCommitsText) {
  const SharedAnnotation mark = add(Annotation::Step{{50, 50}});
  canvas.setTool(CanvasTool::pen);
  toolChanges = 0;
  canvas.setSelectedIDs({mark->id()});
  canvas.beginTextEditing(QString(), canvas.style(), {10, 10});
  // Set after beginTextEditing, because the host's openTextEditor overwrites editorText with the
  // starting text.
  host.editorText = QStringLiteral("typed");

  canvas.setTool(CanvasTool::pen);

  EXPECT_TRUE(canvas.selectedIDs().empty());
  EXPECT_EQ(toolChanges, 0);
  EXPECT_FALSE(canvas.isEditingText());
  // One is the step added at the start, the other is the text committed by choosing the tool
  // again.
  EXPECT_EQ(document->currentEdit().annotations.size(), 2U);
}

TEST_F(CanvasModelTest, TheSelectToolKeepsTheSelection) {
  const SharedAnnotation mark = add(Annotation::Step{{50, 50}});
  canvas.setTool(CanvasTool::pen);
  canvas.setTool(CanvasTool::select);
  canvas.setSelectedIDs({mark->id()});

  canvas.setTool(CanvasTool::select);

  EXPECT_EQ(canvas.selectedIDs(), CanvasModel::IDs{mark->id()});
  // The changes to pen and to select count; choosing select a second time does not.
  EXPECT_EQ(toolChanges, 2);
}

TEST_F(CanvasModelTest, EnteringCropRemembersTheToolAndFramesTheWholePicture) {
  canvas.setTool(CanvasTool::pen);

  canvas.setTool(CanvasTool::crop);

  EXPECT_EQ(canvas.toolBeforeCrop(), CanvasTool::pen);
  EXPECT_EQ(canvas.cropFrame(), (PictureRect{0, 0, 400, 300}));
  // The document has no crop when the tool is chosen, so there is none to remember.
  EXPECT_FALSE(canvas.cropOnEntry());
}

TEST_F(CanvasModelTest, EndingCroppingWithRestorePutsBackTheCropFromBeforeIt) {
  PictureEdit cropped;
  cropped.crop = PictureRect{10, 10, 100, 100};
  document->setEdit(cropped);
  canvas.setTool(CanvasTool::arrow);
  // The crop of 10, 10, 100, 100 is the one in force on entry, and so the one a restore must
  // return to, however many crops are drawn afterwards.
  canvas.setTool(CanvasTool::crop);
  drawCrop({20, 20}, {200, 200});
  drawCrop({30, 30}, {220, 220});
  ASSERT_EQ(document->applied.size(), 2U);

  canvas.endCropping(true);

  EXPECT_EQ(document->currentEdit().crop, (PictureRect{10, 10, 100, 100}));
  // Two drawn crops plus a single edit that puts the old one back.
  EXPECT_EQ(document->applied.size(), 3U);
  EXPECT_EQ(canvas.tool(), CanvasTool::arrow);
}

TEST_F(CanvasModelTest, EndingCroppingWithoutRestoreKeepsTheCrop) {
  canvas.setTool(CanvasTool::pen);
  canvas.setTool(CanvasTool::crop);
  drawCrop({20, 20}, {200, 200});

  canvas.endCropping(false);
  // Cropping is already over, so this must do nothing. If it still restored, the drawn crop would
  // be lost and a second edit would be applied.
  canvas.endCropping(true);

  EXPECT_EQ(document->applied.size(), 1U);
  EXPECT_EQ(canvas.tool(), CanvasTool::pen);
  EXPECT_EQ(document->currentEdit().crop, (PictureRect{20, 20, 180, 180}));
}

TEST_F(CanvasModelTest, UndoWhileCroppingMovesTheFrame) {
  canvas.setTool(CanvasTool::crop);
  drawCrop({20, 20}, {200, 200});

  // Undoing the only drawn crop leaves the picture without one, so the frame must grow back to the
  // whole picture while the crop tool stays in use.
  document->undo();

  EXPECT_EQ(canvas.cropFrame(), canvas.pictureRect());
}

TEST_F(CanvasModelTest, KeepingTheWholePictureRemovesOnlyAnExistingCrop) {
  int frameChanges = 0;
  canvas.onCropFrameChange = [&] { ++frameChanges; };
  canvas.setTool(CanvasTool::crop);

  canvas.keepWholePicture();
  EXPECT_TRUE(document->applied.empty());
  // The callback was set before the crop tool was chosen, so this count covers both entering the
  // tool and the call above.
  EXPECT_EQ(frameChanges, 1);

  drawCrop({20, 20}, {200, 200});
  canvas.keepWholePicture();
  EXPECT_FALSE(document->currentEdit().crop);
  EXPECT_EQ(canvas.cropFrame(), canvas.pictureRect());
  EXPECT_EQ(canvas.tool(), CanvasTool::crop);
}

TEST_F(CanvasModelTest, KeepingTheWholePictureIsRefusedWhenLocked) {
  int refusals = 0;
  canvas.onRefused = [&] { ++refusals; };
  PictureEdit cropped;
  cropped.crop = PictureRect{10, 10, 100, 100};
  // An existing crop gives keepWholePicture something to remove, so the refusal can only come from
  // the lock.
  document->setEdit(cropped);
  canvas.setLocked(true);

  canvas.keepWholePicture();

  EXPECT_EQ(refusals, 1);
  EXPECT_TRUE(document->applied.empty());
}

TEST_F(CanvasModelTest, StyleOperationsChangeEverySelectedMarkAndNothingWithoutASelection) {
  const SharedAnnotation box = add(Annotation::Rectangle{{10, 10, 50, 50}});
  const SharedAnnotation arrow = add(Annotation::Arrow{{100, 100}, {150, 150}});
  const SharedAnnotation other = add(Annotation::Step{{200, 200}});

  canvas.applyColor(MarkColor::blue);
  EXPECT_TRUE(document->applied.empty());

  canvas.setSelectedIDs({box->id(), arrow->id()});
  canvas.applyColor(MarkColor::blue);
  canvas.applyArrowHeads(ArrowHeads::both);
  canvas.applyDashed(true);
  canvas.applyLineWidth(9);
  canvas.applyFontSize(33);

  const auto& marks = document->currentEdit().annotations;
  // Every field is written to both marks whatever their shape: the rectangle stores arrow heads
  // and a font size too.
  for (int i : {0, 1}) {
    EXPECT_EQ(marks[i]->style().color, MarkColor::blue);
    EXPECT_EQ(marks[i]->style().arrowHeads, ArrowHeads::both);
    EXPECT_TRUE(marks[i]->style().isDashed);
    EXPECT_EQ(marks[i]->style().lineWidth, 9);
    EXPECT_EQ(marks[i]->style().fontSize, 33);
  }
  EXPECT_EQ(marks[2]->style(), AnnotationStyle::standard());
  // Five operations on two marks make five edits, not ten: each operation changes the whole
  // selection in one edit.
  EXPECT_EQ(document->applied.size(), 5U);
}

TEST_F(CanvasModelTest, ChoosingBlockTurnsOnlySelectedBlurMarksIntoBlocks) {
  const SharedAnnotation blur = add(Annotation::Blur{{10, 10, 50, 40}});
  const SharedAnnotation pen = add(Annotation::Pen{{{0, 0}, {30, 30}}});
  const SharedAnnotation unselected = add(Annotation::Blur{{100, 100, 50, 40}});
  canvas.setSelectedIDs({blur->id(), pen->id()});

  canvas.chooseHiding(Annotation::Hiding::blur);
  // The selected blur mark already hides by blurring, so there is nothing to change and no edit is
  // applied.
  EXPECT_TRUE(document->applied.empty());
  canvas.chooseHiding(Annotation::Hiding::block);

  const auto& marks = document->currentEdit().annotations;
  EXPECT_EQ(std::get<Annotation::Block>(marks[0]->shape()).rect, (PictureRect{10, 10, 50, 40}));
  // The id survives the change of shape, so a selection held by id still points at the mark.
  EXPECT_EQ(marks[0]->id(), blur->id());
  EXPECT_EQ(marks[1], pen);
  EXPECT_EQ(marks[2], unselected);
  EXPECT_EQ(canvas.hiding(), Annotation::Hiding::block);
}

TEST_F(CanvasModelTest, ReloadingPrunesTheSelectionToShownMarks) {
  const SharedAnnotation a = add(Annotation::Step{{50, 50}});
  const SharedAnnotation b = add(Annotation::Step{{150, 50}});
  canvas.setSelectedIDs({a->id(), b->id()});
  selectionChanges = 0;
  PictureEdit edit;
  edit.annotations = {b};

  // The edit drops the first mark. The change callback then reloads the canvas, which removes that
  // id from the selection and reports this once.
  document->apply(edit);

  EXPECT_EQ(canvas.selectedIDs(), CanvasModel::IDs{b->id()});
  EXPECT_EQ(selectionChanges, 1);
}

TEST_F(CanvasModelTest, LockingCommitsTypedTextAndEmptiesTheSelection) {
  canvas.beginTextEditing(QString(), canvas.style(), {10, 10});
  host.editorText = QStringLiteral("kept");

  // The text has to be committed as part of locking, since a locked canvas refuses changes.
  canvas.setLocked(true);

  ASSERT_EQ(document->currentEdit().annotations.size(), 1U);
  EXPECT_EQ(std::get<Annotation::Text>(document->currentEdit().annotations[0]->shape()).string, QStringLiteral("kept"));
  EXPECT_TRUE(canvas.selectedIDs().empty());
}

TEST_F(CanvasModelTest, SelectionQueriesLookAtTheShownSelectedMarks) {
  const SharedAnnotation blur = add(Annotation::Blur{{10, 10, 50, 40}});
  const SharedAnnotation block = add(Annotation::Block{{10, 10, 50, 40}});
  const SharedAnnotation step = add(Annotation::Step{{100, 100}});

  // An empty selection does not count as all hiding marks.
  EXPECT_FALSE(canvas.selectionIsAllHiding());
  canvas.setSelectedIDs({blur->id(), block->id()});
  EXPECT_TRUE(canvas.selectionIsAllHiding());
  EXPECT_FALSE(canvas.singleSelectedAnnotation());
  canvas.setSelectedIDs({step->id()});
  EXPECT_TRUE(canvas.selectionIsAllSteps());
  EXPECT_EQ(canvas.singleSelectedAnnotation()->id(), step->id());
  canvas.setSelectedIDs({step->id(), blur->id()});
  EXPECT_FALSE(canvas.selectionIsAllSteps());
  ASSERT_EQ(canvas.selectedAnnotations().size(), 2U);
  // The blur comes first although its id was given second: the marks follow their order in the
  // document.
  EXPECT_EQ(canvas.selectedAnnotations()[0]->id(), blur->id());
}

TEST_F(CanvasModelTest, RestoresCroppingOnlyWhileTheEditIsUnchanged) {
  canvas.setTool(CanvasTool::rectangle);
  canvas.setTool(CanvasTool::crop);
  drawCrop({20, 20}, {200, 200});
  const CanvasModel::EditingState state = canvas.editingState();
  // The new model shares the document but has no host, so restoring must work without one.
  CanvasModel fresh(document, nullptr);

  fresh.restoreEditingState(state);
  EXPECT_EQ(fresh.tool(), CanvasTool::crop);
  EXPECT_EQ(fresh.cropFrame(), (PictureRect{20, 20, 180, 180}));
  EXPECT_EQ(fresh.toolBeforeCrop(), CanvasTool::rectangle);

  PictureEdit elsewhere = document->currentEdit();
  elsewhere.annotations.emplace_back(Annotation(Annotation::Step{{5, 5}}, AnnotationStyle::standard()));
  // The crop stays the same, but the extra mark makes the edit differ from the one in the saved
  // state. The model then falls back to the tool used before cropping.
  document->setEdit(elsewhere);
  CanvasModel later(document, nullptr);
  later.restoreEditingState(state);
  EXPECT_EQ(later.tool(), CanvasTool::rectangle);
}

TEST_F(CanvasModelTest, RestoresCroppingForAnotherDocumentOnlyOfTheSamePicture) {
  document->identity = FileIdentity{1, 2, std::nullopt, std::nullopt};
  canvas.setTool(CanvasTool::crop);
  const CanvasModel::EditingState state = canvas.editingState();
  ASSERT_TRUE(state.pixelDigest);
  ASSERT_EQ(state.pixelDigest->size(), 32);

  auto same = std::make_shared<FakeCanvasDocument>();
  same->identity = document->identity;
  auto repainted = std::make_shared<FakeCanvasDocument>();
  repainted->identity = document->identity;
  QImage other = repainted->picture();
  // One changed pixel under an unchanged identity: only the pixel digest can tell this picture
  // from the first.
  other.setPixel(3, 3, qRgb(0, 0, 0));
  repainted->setPicture(other);
  // Has the same default picture as the one that can be restored but was not given its identity,
  // so equal pixels alone are not enough.
  auto unknown = std::make_shared<FakeCanvasDocument>();

  EXPECT_TRUE(CanvasModel(same).canRestore(state));
  EXPECT_FALSE(CanvasModel(repainted).canRestore(state));
  EXPECT_FALSE(CanvasModel(unknown).canRestore(state));
}

TEST_F(CanvasModelTest, RestoringASelectionKeepsOnlyMarksStillShownAndNoneWhenLocked) {
  const SharedAnnotation a = add(Annotation::Step{{50, 50}});
  const SharedAnnotation b = add(Annotation::Step{{150, 50}});
  canvas.setSelectedIDs({a->id(), b->id()});
  const CanvasModel::EditingState state = canvas.editingState();
  PictureEdit edit;
  edit.annotations = {b};
  document->setEdit(edit);

  CanvasModel fresh(document, nullptr);
  fresh.restoreEditingState(state);
  CanvasModel locked(document, nullptr);
  // The lock comes before the restore, which must then leave the selection empty although one of
  // the saved marks is still shown.
  locked.setLocked(true);
  locked.restoreEditingState(state);

  EXPECT_EQ(fresh.selectedIDs(), CanvasModel::IDs{b->id()});
  EXPECT_TRUE(locked.selectedIDs().empty());
}

}  // namespace
