/*
 * Runs the quick markup sheet on a real picture file in a temporary folder and checks how it ends,
 * what it leaves on disk and what it puts on the clipboard. The fixture makes the sheet with
 * recording callbacks and a fake pasteboard, then tests act on it through keys, buttons, the
 * canvas model or its reload and hand-over objects. Marks normally go straight into a sidecar file
 * beside the capture. The later tests replace or edit those files from outside, which leads to a
 * reopen, to marks that cannot be kept, and to the hand-over and quit paths that must not lose
 * them.
 */
#include "VorellApp/Capture/QuickMarkup.h"
#include "VorellApp/Interface/Popover.h"
#include "VorellApp/Interface/ColorRow.h"
#include "VorellApp/Interface/GlassButton.h"
#include "VorellApp/Interface/HidingChoice.h"
#include "VorellCore/Interface/InterfaceColors.h"
#include "VorellCore/Defaults/Defaults.h"
#include "VorellCore/Marks/AnnotationStorageFiles.h"
#include "VorellCore/Phrases/PhraseChooser.h"
#include "VorellCore/Settings/SettingsStore.h"
#include "tests/Support/CaseName.h"
#include "tests/Support/Eventually.h"
#include "tests/Support/FakePasteboard.h"
#include "tests/Support/QuarterPicture.h"
#include "tests/Support/TemporaryFolder.h"
#include "tests/VorellCore/Canvas/CanvasTestHost.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace Vorell;
using Outcome = QuickMarkup::Outcome;
namespace fs = std::filesystem;

namespace {

struct Notice {
  std::string text;
  NoticeKind kind;
  double seconds;
};

class QuickMarkupTest : public ::testing::Test {
public:
  // Held for the whole test, because several cases compare notices with their English wording.
  InterfaceLanguageOverride english{InterfaceLanguage::english};
  VorellTest::TemporaryFolder folder;
  // Keeps its defaults inside the temporary folder, so folder has to be declared, and thus built,
  // before it.
  SettingsStore settings{std::make_shared<Vorell::Defaults>(folder.path(), "settings")};
  std::shared_ptr<VorellTest::FakePasteboard> pasteboard = std::make_shared<VorellTest::FakePasteboard>();
  std::vector<Notice> notices;
  std::vector<Outcome> outcomes;
  // One entry for each time the sheet hands the keyboard back, holding the flag it passed. Empty
  // means it never did, as when the editor takes over.
  std::vector<bool> keyboardGivenBack;
  fs::path capture;
  std::shared_ptr<QuickMarkup> sheet;

  // Writes a real PNG, since the sheet opens its capture from disk. At 80 by 60 it matches the
  // rectangle that open() passes, so canvas points and picture pixels coincide.
  void SetUp() override {
    fs::create_directories(folder / "captures");
    capture = folder / "captures" / "shot.png";
    ASSERT_TRUE(VorellTest::quarterPicture(80, 60).save(QString::fromStdString(capture.string()), "PNG"));
  }

  // Ends the sheet before the fixture's members go, then delivers the events still queued while
  // the recorders that its callbacks write to are alive.
  void TearDown() override {
    sheet.reset();
    QApplication::processEvents();
  }

  // The sheet's links to the world outside, each replaced by a recorder or a fixed answer, so no
  // test touches the real clipboard or depends on which window is in front.
  QuickMarkup::Sources sources() {
    QuickMarkup::Sources made;
    made.pasteboard = pasteboard;
    made.showNotice = [this](const QString& text, NoticeKind kind, double seconds) {
      notices.push_back(Notice{text.toStdString(), kind, seconds});
    };
    made.translucent = [] { return true; };
    made.ownWindowInFront = [] { return false; };
    made.giveBackKeyboard = [this](bool toOwnWindow) { keyboardGivenBack.push_back(toOwnWindow); };
    return made;
  }

  void open() {
    auto made = QuickMarkup::make(capture, 0, QRectF(100, 200, 80, 60), settings, sources());
    // make returns either a sheet or an error, and std::get throws on the wrong one, so a failure
    // is reported here first.
    ASSERT_TRUE(std::holds_alternative<std::shared_ptr<QuickMarkup>>(made));
    sheet = std::get<std::shared_ptr<QuickMarkup>>(made);
    // Set before the sheet is presented, so that no ending can go unrecorded.
    sheet->onFinish = [this](Outcome outcome, const fs::path&) { outcomes.push_back(outcome); };
    sheet->presentQuickMarkup();
  }

  // An arrow dragged across the picture; the document keeps it in the sidecar.
  void drawArrow() {
    CanvasModel& model = sheet->canvas()->model();
    model.setTool(CanvasView::Tool::arrow);
    model.press(VorellTest::pointerAt(10, 10));
    model.dragTo(VorellTest::pointerAt(50, 40));
    model.release(VorellTest::pointerAt(50, 40));
  }

  // A key as it reaches the canvas, through the application's filters.
  void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, QWidget* receiver = nullptr) {
    QKeyEvent event(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(receiver != nullptr ? receiver : sheet->canvas(), &event);
  }

  // Counts what the document holds now, which after an undo is fewer than were drawn.
  std::size_t marks() const { return sheet->document()->history().current.annotations.size(); }

  // Static, so that the reopen table can build its marks at namespace scope without a fixture.
  // From (5, 5) the arrow goes to (25, 15).
  static SharedAnnotation arrowFrom(double x, double y) {
    return SharedAnnotation(Annotation(Annotation::Arrow{{x, y}, {x + 20, y + 10}}, AnnotationStyle::standard()));
  }

  // Another program moves a new picture over the capture's name: a reopen cannot be trusted,
  // so the marks reported then stay in the sheet's document, unkept.
  void holdUnkeptMarks() {
    // Same size and same content as the capture, so what gives the change away is the file itself
    // and not its pixels.
    const fs::path replacement = folder / "replacement.png";
    ASSERT_TRUE(VorellTest::quarterPicture(80, 60).save(QString::fromStdString(replacement.string()), "PNG"));
    fs::rename(replacement, capture);
    sheet->reload().filesChangedElsewhere(HeldCapture::Standing::changedElsewhere, {arrowFrom(5, 5)});
    // The reopen is tried on a later turn of the event loop, so the document's state means nothing
    // until the schedule is clear.
    ASSERT_TRUE(VorellTest::eventually([&] { return !sheet->reload().reloadScheduled(); }));
    ASSERT_TRUE(sheet->document()->hasUnkeptChanges());
  }
};

// The rim shows also where a window manager keeps a shade above the frame window.
TEST_F(QuickMarkupTest, EveryShadeDrawsTheOutlinesRimUndimmed) {
  open();

  // The last three windows are the frame, the canvas window and the tool bar; the shades come
  // before them, so front() is a shade.
  const auto windows = sheet->windows();
  const QWidget* frame = windows[windows.size() - 3];
  const QWidget* shade = windows.front();
  ASSERT_TRUE(shade->objectName().startsWith(QStringLiteral("quickMarkupShade")));
  // grab() is not const, hence the cast. It renders the shade alone, so the rim found in it was
  // painted by the shade and does not show through from the frame window.
  const QImage drawn = const_cast<QWidget*>(shade)->grab().toImage();
  // The frame's corner in the shade's own coordinates, as the grabbed image starts at the shade's
  // top left.
  const QPoint rim = frame->geometry().topLeft() - shade->geometry().topLeft();
  EXPECT_EQ(drawn.pixelColor(rim).rgb(), captureOutlineColor().current().rgb());
  const QPoint outside = rim - QPoint(3, 3);
  // Reading a pixel outside an image gives an invalid colour, which would pass the check for a
  // different colour without proving anything.
  ASSERT_TRUE(drawn.rect().contains(outside));
  EXPECT_NE(drawn.pixelColor(outside).rgb(), captureOutlineColor().current().rgb());
}

TEST_F(QuickMarkupTest, OpensOnTheCaptureWithTheArrowAndTheWindowsInOrder) {
  open();

  const auto windows = sheet->windows();
  ASSERT_GE(windows.size(), 4u);
  EXPECT_EQ(windows[windows.size() - 3]->objectName(), "quickMarkupFrame");
  EXPECT_EQ(windows[windows.size() - 2]->objectName(), "quickMarkupCanvasWindow");
  EXPECT_EQ(windows.back()->objectName(), "quickMarkupToolbar");
  EXPECT_EQ(sheet->canvas()->model().tool(), CanvasView::Tool::arrow);
  EXPECT_EQ(sheet->canvasWindow()->focusWidget(), sheet->canvas());
  EXPECT_EQ(sheet->canvasWindow()->size(), QSize(80, 60));
  EXPECT_EQ(sheet->toolbar().toolButtons().size(), QuickMarkup::offeredTools().size());
  // The open sheet is registered as the one holder of this capture.
  EXPECT_EQ(OpenCaptures::shared().capturesOf(capture).size(), 1u);
}

TEST_F(QuickMarkupTest, ACaptureThatCannotBeOpenedMakesNoSheet) {
  // The temporary stream is closed at the end of this statement, so make already finds the broken
  // content on disk.
  std::ofstream(capture, std::ios::trunc) << "not a picture";

  auto made = QuickMarkup::make(capture, 0, QRectF(0, 0, 10, 10), settings, sources());

  EXPECT_TRUE(std::holds_alternative<EditorError>(made));
}

// --- Keys ----------------------------------------------------------------------------------------

struct KeyCase {
  const char* name;
  int key;
  Qt::KeyboardModifiers modifiers;
  // Empty when the key does not end the sheet but goes on to the canvas.
  std::vector<Outcome> outcomes;
};

// Return copies plain or with Ctrl, and any of Shift, Alt or Super turns it over to the canvas.
// The keypad's key has its own code and carries KeypadModifier, which must not count as such a
// modifier.
const KeyCase keyCases[] = {
    {"ReturnCopies", Qt::Key_Return, Qt::NoModifier, {Outcome::copied}},
    {"KeypadEnterCopies", Qt::Key_Enter, Qt::KeypadModifier, {Outcome::copied}},
    {"ReturnWithCtrlCopies", Qt::Key_Return, Qt::ControlModifier, {Outcome::copied}},
    {"ReturnWithShiftGoesToTheCanvas", Qt::Key_Return, Qt::ShiftModifier, {}},
    {"ReturnWithAltGoesToTheCanvas", Qt::Key_Return, Qt::AltModifier, {}},
    {"ReturnWithSuperGoesToTheCanvas", Qt::Key_Return, Qt::MetaModifier, {}},
    {"CtrlSKeeps", Qt::Key_S, Qt::ControlModifier, {Outcome::saved}},
    {"PlainSIsNoCommand", Qt::Key_S, Qt::NoModifier, {}},
    {"EscapeCancels", Qt::Key_Escape, Qt::NoModifier, {Outcome::cancelled}},
};

class QuickMarkupKeys : public QuickMarkupTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(QuickMarkupKeys, EndOnlyByTheirOwnKeys) {
  const auto& row = GetParam();
  open();

  press(row.key, row.modifiers);

  // From the one expected outcome the test derives all the rest: whether the sheet is over, that
  // only a copy writes to the pasteboard, and that only a cancel deletes the capture.
  EXPECT_EQ(outcomes, row.outcomes);
  EXPECT_EQ(sheet->isOver(), !row.outcomes.empty());
  const bool copied = row.outcomes == std::vector<Outcome>{Outcome::copied};
  EXPECT_EQ(pasteboard->writes, copied ? 1 : 0);
  const bool dropped = row.outcomes == std::vector<Outcome>{Outcome::cancelled};
  EXPECT_EQ(fs::exists(capture), !dropped);
}

INSTANTIATE_TEST_SUITE_P(QuickMarkup, QuickMarkupKeys, ::testing::ValuesIn(keyCases), VorellTest::CaseName{});

TEST_F(QuickMarkupTest, EscapeWithASelectionClearsItFirstAndTheSecondCancels) {
  open();
  drawArrow();
  ASSERT_EQ(marks(), 1u);
  // Escape has two meanings, and a selection takes precedence. This one press must use the first
  // meaning alone, leaving the capture in place.
  sheet->canvas()->model().setSelectedIDs({sheet->document()->history().current.annotations[0]->id()});

  press(Qt::Key_Escape);

  EXPECT_TRUE(sheet->canvas()->model().selectedIDs().empty());
  EXPECT_FALSE(sheet->isOver());
  EXPECT_TRUE(fs::exists(capture));

  press(Qt::Key_Escape);

  EXPECT_EQ(outcomes, std::vector<Outcome>{Outcome::cancelled});
  EXPECT_FALSE(fs::exists(capture));
  // The arrow was kept in a sidecar, so cancelling has to remove that too and not only the
  // picture.
  EXPECT_FALSE(fs::exists(AnnotationStorage::sidecarURL(capture)));
}

TEST_F(QuickMarkupTest, KeysTypedIntoTheTextEditorStayThere) {
  open();
  CanvasModel& model = sheet->canvas()->model();
  model.setTool(CanvasView::Tool::text);
  // A press and release with the text tool opens the editor on the canvas.
  model.press(VorellTest::pointerAt(20, 20));
  model.release(VorellTest::pointerAt(20, 20));
  QWidget* editor = sheet->canvas()->textEditor();
  ASSERT_NE(editor, nullptr);

  // Sent to the editor itself but still through the application's filters. These keys would copy
  // and cancel on the canvas; here the sheet must leave them alone, or typing a line break would
  // end it.
  press(Qt::Key_Return, Qt::NoModifier, editor);
  press(Qt::Key_Escape, Qt::NoModifier, editor);

  EXPECT_TRUE(outcomes.empty());
  EXPECT_TRUE(fs::exists(capture));
}

TEST_F(QuickMarkupTest, CopyPutsThePictureWithItsMarksOnTheClipboard) {
  open();
  drawArrow();

  sheet->copyPressed();

  ASSERT_EQ(outcomes, std::vector<Outcome>{Outcome::copied});
  ASSERT_FALSE(pasteboard->held.isNull());
  EXPECT_EQ(pasteboard->held.size(), QSize(80, 60));
  // The arrow runs across the quarter picture's plain top-left quarter.
  EXPECT_NE(pasteboard->held.pixel(30, 25), VorellTest::quarterPicture(80, 60).pixel(30, 25));
  EXPECT_FALSE(pasteboard->heldPng.isEmpty());
  EXPECT_EQ(keyboardGivenBack, std::vector<bool>{false});
}

TEST_F(QuickMarkupTest, AFailedCopyLeavesTheClipboardAsItWasAndTheSheetOpen) {
  open();
  drawArrow();
  pasteboard->refuses = true;

  // The pasteboard refuses the picture. The sheet must stay open with its mark, as closing would
  // tell the user that the copy worked.
  sheet->copyPressed();

  EXPECT_TRUE(outcomes.empty());
  EXPECT_FALSE(sheet->isOver());
  // This text and the count of 40 are never set in the test; they are what the fake starts with,
  // so finding them unchanged means nothing was written or cleared.
  EXPECT_EQ(pasteboard->heldText, "what the user copied");
  EXPECT_EQ(pasteboard->count, 40);
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].text,
            "Nothing was copied: the picture could not be put together with its marks. The clipboard is as it was.");
  EXPECT_EQ(notices[0].kind, NoticeKind::failure);
  EXPECT_EQ(marks(), 1u);
}

TEST_F(QuickMarkupTest, GoingToTheEditorLeavesTheKeyboardToTheEditor) {
  open();

  sheet->editorPressed();

  EXPECT_EQ(outcomes, std::vector<Outcome>{Outcome::toEditor});
  // No call at all, not even one with false: giving the keyboard back here would take it from the
  // editor that is about to appear.
  EXPECT_TRUE(keyboardGivenBack.empty());
  for (QWidget* window : sheet->windows()) EXPECT_FALSE(window->isVisible()) << window->objectName().toStdString();
  // The sheet has let go of the capture, so the editor can hold it.
  EXPECT_TRUE(sheet->openCaptures().empty());
}

TEST_F(QuickMarkupTest, ARequestToFinishAfterTheEndDoesNothing) {
  open();
  sheet->savePressed();

  // A cancel normally deletes the capture, so acting on it after a save would destroy the file
  // just kept. The first ending wins, and the later requests change nothing.
  sheet->cancelPressed();
  sheet->copyPressed();

  EXPECT_EQ(outcomes, std::vector<Outcome>{Outcome::saved});
  EXPECT_TRUE(fs::exists(capture));
  EXPECT_EQ(pasteboard->writes, 0);
}

// --- Dropping the capture ------------------------------------------------------------------------

struct DropCase {
  const char* name;
  // Another capture of the same name stem shares the sidecar names.
  bool sharedStem;
  // True when another picture answers to the same sidecar names, since deleting the sidecar could
  // then take that picture's marks.
  bool sidecarKept;
};

const DropCase dropCases[] = {
    {"OwnSidecarGoesWithIt", false, false},
    {"SharedSidecarStays", true, true},
};

class QuickMarkupDrop : public QuickMarkupTest, public ::testing::WithParamInterface<DropCase> {};

TEST_P(QuickMarkupDrop, DeletesTheNewFileAndOnlyTheSidecarsThatAreItsOwn) {
  const auto& row = GetParam();
  const fs::path sibling = folder / "captures" / "shot.jpg";
  open();
  drawArrow();
  const fs::path sidecar = AnnotationStorage::sidecarURL(capture);
  ASSERT_TRUE(fs::exists(sidecar));
  // A picture under the same stem arriving later answers to the same sidecar names.
  if (row.sharedStem) {
    // Written after the arrow was kept, so the sidecar's owner has to be judged at the moment of
    // the cancel, not when the sheet opened.
    ASSERT_TRUE(VorellTest::quarterPicture(8, 6).save(QString::fromStdString(sibling.string()), "JPG"));
  }

  sheet->cancelPressed();

  EXPECT_EQ(outcomes, std::vector<Outcome>{Outcome::cancelled});
  EXPECT_FALSE(fs::exists(capture));
  EXPECT_EQ(fs::exists(sidecar), row.sidecarKept);
  // The sibling is never deleted: it exists afterwards exactly when the row made it.
  EXPECT_EQ(fs::exists(sibling), row.sharedStem);
}

INSTANTIATE_TEST_SUITE_P(QuickMarkup, QuickMarkupDrop, ::testing::ValuesIn(dropCases), VorellTest::CaseName{});

TEST_F(QuickMarkupTest, CancellingAFileReplacedUnderTheSameNameDeletesNothing) {
  open();
  // Another program writes a new file and moves it over the capture's name.
  const fs::path replacement = folder / "replacement.png";
  ASSERT_TRUE(VorellTest::quarterPicture(80, 60).save(QString::fromStdString(replacement.string()), "PNG"));
  // The rename puts a different file under the name that the sheet holds. Deleting by name alone
  // would now remove somebody else's picture.
  fs::rename(replacement, capture);

  sheet->cancelPressed();

  // The cancel is refused as a whole: no outcome, the sheet still open, and a notice that tells
  // why.
  EXPECT_TRUE(outcomes.empty());
  EXPECT_FALSE(sheet->isOver());
  EXPECT_TRUE(fs::exists(capture));
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].text, EditorError::uncertainEdits().errorDescription());
}

// --- Tool bar --------------------------------------------------------------------------------

TEST_F(QuickMarkupTest, UndoIsOfferedOnceThereIsAMarkAndTakesItBack) {
  open();
  GlassButton* undo = sheet->toolbar().buttons().at("undo");
  EXPECT_FALSE(undo->isEnabled());

  drawArrow();
  EXPECT_TRUE(undo->isEnabled());

  // Takes back the only mark, so the button has to turn itself off again without anything else
  // refreshing the bar.
  undo->click();
  EXPECT_EQ(marks(), 0u);
  EXPECT_FALSE(undo->isEnabled());
}

TEST_F(QuickMarkupTest, TheHidingChoiceShowsWithTheBlurToolAndWidensTheBar) {
  open();
  QWidget* toolbar = sheet->toolbarWindow();
  const int narrow = toolbar->width();
  QWidget* choice = sheet->toolbar().hidingChoice()->view();
  // Asked relative to the tool bar, so the answer depends on the choice's own state and not on
  // whether the tool bar window is on screen.
  EXPECT_FALSE(choice->isVisibleTo(toolbar));

  sheet->toolbar().toolButtons().at(CanvasView::Tool::blur)->click();

  EXPECT_EQ(sheet->canvas()->model().tool(), CanvasView::Tool::blur);
  EXPECT_TRUE(choice->isVisibleTo(toolbar));
  EXPECT_GT(toolbar->width(), narrow);
  EXPECT_EQ(sheet->toolbar().toolButtons().at(CanvasView::Tool::blur)->tint().has_value(), true);

  sheet->toolbar().toolButtons().at(CanvasView::Tool::pen)->click();

  EXPECT_FALSE(choice->isVisibleTo(toolbar));
  // Compared with the first width, so the bar must give back all the room it took for the choice.
  EXPECT_EQ(toolbar->width(), narrow);
}

TEST_F(QuickMarkupTest, AColourPickedWithAMarkSelectedRecoloursItAndStaysChosen) {
  open();
  drawArrow();
  const QUuid arrow = sheet->document()->history().current.annotations[0]->id();
  sheet->canvas()->model().setSelectedIDs({arrow});

  // Calls the row's callback directly, as choosing a colour in it would.
  sheet->toolbar().colorRow()->onChoose(MarkColor::blue);

  ASSERT_EQ(marks(), 1u);
  EXPECT_EQ(sheet->document()->history().current.annotations[0]->style().color, MarkColor::blue);
  // Read again from disk, so the new colour must be in the sidecar and not just in the open
  // document. The canvas style checked next is what the following mark will use.
  EXPECT_EQ(AnnotationStorage::edit(capture).annotations[0]->style().color, MarkColor::blue);
  EXPECT_EQ(sheet->canvas()->model().style().color, MarkColor::blue);
}

TEST_F(QuickMarkupTest, ASelectedBlockMarkShowsTheHidingChoiceAndTheBlockIcon) {
  open();
  sheet->toolbar().toolButtons().at(CanvasView::Tool::blur)->click();
  sheet->toolbar().hidingChoice()->onChoose(Annotation::Hiding::block);
  CanvasModel& model = sheet->canvas()->model();
  model.press(VorellTest::pointerAt(10, 10));
  model.dragTo(VorellTest::pointerAt(40, 30));
  model.release(VorellTest::pointerAt(40, 30));
  ASSERT_EQ(marks(), 1u);
  // Leaves the blur tool so that the choice hides, which means that only the selection below can
  // bring it back.
  sheet->toolbar().toolButtons().at(CanvasView::Tool::arrow)->click();
  QWidget* choice = sheet->toolbar().hidingChoice()->view();
  ASSERT_FALSE(choice->isVisibleTo(sheet->toolbarWindow()));

  model.setSelectedIDs({sheet->document()->history().current.annotations[0]->id()});

  EXPECT_TRUE(choice->isVisibleTo(sheet->toolbarWindow()));
  EXPECT_EQ(sheet->toolbar().toolButtons().at(CanvasView::Tool::blur)->symbolShown(), "vorell.tool.block");
  // Selecting a mark changes what the bar shows but not the tool in hand.
  EXPECT_EQ(model.tool(), CanvasView::Tool::arrow);
}

// --- Quitting --------------------------------------------------------------------------------

TEST_F(QuickMarkupTest, ACancelledQuitShowsExactlyTheWindowsThatWereVisible) {
  open();
  // Hidden beforehand on purpose: a cancel that simply showed every window would bring the tool
  // bar back and fail.
  sheet->toolbarWindow()->hide();
  std::vector<QWidget*> visible;
  for (QWidget* window : sheet->windows()) {
    if (window->isVisible()) visible.push_back(window);
  }
  std::vector<bool> answers;
  sheet->handOver().reviewForQuit([&](bool goOn) { answers.push_back(goOn); });
  // The marks were all kept, so the review answers at once.
  ASSERT_EQ(answers, std::vector<bool>{true});
  // A second request before the cancel. If it noted the visible windows afresh while they were
  // hidden, the cancel would have nothing to bring back.
  sheet->handOver().reviewForQuit([&](bool goOn) { answers.push_back(goOn); });
  for (QWidget* window : sheet->windows()) EXPECT_FALSE(window->isVisible());
  EXPECT_TRUE(sheet->canvas()->model().isLocked());

  sheet->handOver().cancelQuitReview();

  std::vector<QWidget*> shown;
  for (QWidget* window : sheet->windows()) {
    if (window->isVisible()) shown.push_back(window);
  }
  EXPECT_EQ(shown, visible);
  EXPECT_FALSE(sheet->toolbarWindow()->isVisible());
  EXPECT_FALSE(sheet->canvas()->model().isLocked());
  EXPECT_EQ(sheet->canvasWindow()->focusWidget(), sheet->canvas());
  // One answer for each request; the cancel itself answers nobody.
  EXPECT_EQ(answers, (std::vector<bool>{true, true}));
  EXPECT_FALSE(sheet->handOver().quitReviewUnderWay());
}

TEST_F(QuickMarkupTest, KeysAndEndingsWaitWhileTheQuitIsReviewed) {
  open();
  // From here until the review ends, neither a key nor a direct call may finish the sheet, as the
  // review still needs its document.
  sheet->handOver().beginQuitReview();

  press(Qt::Key_Return);
  sheet->copyPressed();

  EXPECT_TRUE(outcomes.empty());
  EXPECT_EQ(pasteboard->writes, 0);
}

TEST_F(QuickMarkupTest, MarksKeptInTheSidecarAreNoUnsavedMarks) {
  open();
  drawArrow();

  EXPECT_FALSE(sheet->handOver().hasUnsavedMarks());
  sheet->handOver().beginQuitReview();
  // Asked again during the review, since starting one must not turn kept marks into unsaved ones.
  EXPECT_FALSE(sheet->handOver().hasUnsavedMarks());
}

// --- Changes elsewhere ----------------------------------------------------------------------

struct ReopenCase {
  const char* name;
  // What each write that found the files changed reported, in order.
  std::vector<std::vector<SharedAnnotation>> reports;
  std::size_t marksAfter;
  std::string notice;
};

// These two have to stand before the table, which copies them: objects at namespace scope are
// initialised in the order they are written. Both reports share the same first mark, so it can be
// recognised as one.
const SharedAnnotation first = QuickMarkupTest::arrowFrom(1, 1);
const SharedAnnotation second = QuickMarkupTest::arrowFrom(30, 30);

// In the first row the mark reported twice must be added once, giving 2 marks and not 3. The
// second row has one report with an empty list, which still causes a reopen but gets the other
// wording, as no marks were carried over.
const ReopenCase reopenCases[] = {
    {"TwoReportsOneReopenEachMarkOnce",
     {{first}, {first, second}},
     2,
     "This capture's files were changed elsewhere, so it was opened again as they now are, and the marks just added "
     "were put on it too. Look it over and go on"},
    // As a copy that found the files changed reports it.
    {"NoMarks",
     {{}},
     0,
     "Not done: this capture's files were changed elsewhere, so it was opened again as they now are. Look it over and "
     "try again"},
};

class QuickMarkupReopen : public QuickMarkupTest, public ::testing::WithParamInterface<ReopenCase> {};

TEST_P(QuickMarkupReopen, ReopensOnceOnTheNextTurnCarriesTheMarksAndEndsInTheEditor) {
  const auto& row = GetParam();
  open();
  drawArrow();
  // Another place takes the arrow away.
  auto other = std::get<std::shared_ptr<EditorDocument>>(EditorDocument::open(HeldCaptureFiles(capture)));
  // Empties the sidecar behind the sheet's back. The reopened document must follow the files, so
  // the arrow drawn above may not return; marksAfter counts the reported marks alone.
  other->setAnnotations({});
  ASSERT_TRUE(AnnotationStorage::edit(capture).annotations.empty());

  for (const auto& report : row.reports)
    sheet->reload().filesChangedElsewhere(HeldCapture::Standing::changedElsewhere, report);

  // Still only scheduled after all the reports, and nothing has ended yet. That is what lets
  // several reports be gathered into one reopen and a single notice.
  EXPECT_TRUE(sheet->reload().reloadScheduled());
  EXPECT_TRUE(outcomes.empty());
  ASSERT_TRUE(VorellTest::eventually([&] { return !outcomes.empty(); }));
  EXPECT_EQ(outcomes, std::vector<Outcome>{Outcome::toEditor});
  EXPECT_EQ(AnnotationStorage::edit(capture).annotations.size(), row.marksAfter);
  EXPECT_EQ(sheet->document()->history().current.annotations.size(), row.marksAfter);
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].text, row.notice);
  EXPECT_EQ(notices[0].kind, NoticeKind::warning);
}

INSTANTIATE_TEST_SUITE_P(QuickMarkup, QuickMarkupReopen, ::testing::ValuesIn(reopenCases), VorellTest::CaseName{});

TEST_F(QuickMarkupTest, UnkeptMarksWithNoEditorToTakeThemKeepTheSheetOpen) {
  open();

  // No onTransfer is set, so there is no editor to take the document. Closing would lose the mark,
  // and the sheet therefore stays open and visible with a notice.
  holdUnkeptMarks();

  EXPECT_FALSE(sheet->isOver());
  ASSERT_FALSE(notices.empty());
  EXPECT_EQ(notices.back().text, EditorError::unkeptChanges().errorDescription());
  EXPECT_TRUE(sheet->handOver().hasUnsavedMarks());
  EXPECT_TRUE(sheet->canvasWindow()->isVisible());
}

struct HandOverCase {
  const char* name;
  bool editorTakesIt;
};

class QuickMarkupHandOver : public QuickMarkupTest, public ::testing::WithParamInterface<HandOverCase> {};

TEST_P(QuickMarkupHandOver, HidesTheSheetUntilTheEditorAnswers) {
  const auto& row = GetParam();
  open();
  // An assertion that fails inside a helper returns from the helper only, so this wrapper is what
  // stops the test itself.
  ASSERT_NO_FATAL_FAILURE(holdUnkeptMarks());
  std::vector<std::shared_ptr<EditorDocument>> handed;
  std::function<void(bool)> editorAnswer;
  // Set only now, so that the reopen inside holdUnkeptMarks finds no editor and leaves the sheet
  // open. The answer is stored and not given, which makes the time between asking and answering
  // visible to the checks.
  sheet->onTransfer = [&](std::shared_ptr<EditorDocument> document, std::function<void(bool)> done) {
    handed.push_back(std::move(document));
    editorAnswer = std::move(done);
  };

  // A copy cannot go ahead with marks that are not kept, so it turns into a hand-over and nothing
  // reaches the pasteboard.
  sheet->copyPressed();

  ASSERT_EQ(handed.size(), 1u);
  EXPECT_EQ(handed[0], sheet->document());
  EXPECT_TRUE(sheet->handOver().transferInFlight());
  EXPECT_TRUE(sheet->canvas()->model().isLocked());
  for (QWidget* window : sheet->windows()) EXPECT_FALSE(window->isVisible());
  EXPECT_EQ(pasteboard->writes, 0);

  editorAnswer(row.editorTakesIt);

  EXPECT_FALSE(sheet->handOver().transferInFlight());
  EXPECT_EQ(sheet->isOver(), row.editorTakesIt);
  // A refusal is no ending: no outcome is recorded, and the sheet comes back with its canvas
  // unlocked.
  EXPECT_EQ(outcomes, row.editorTakesIt ? std::vector<Outcome>{Outcome::toEditor} : std::vector<Outcome>{});
  EXPECT_EQ(sheet->canvasWindow()->isVisible(), !row.editorTakesIt);
  // A sheet whose document the editor took stays locked; a refused one is worked on again.
  EXPECT_EQ(sheet->canvas()->model().isLocked(), row.editorTakesIt);
}

INSTANTIATE_TEST_SUITE_P(QuickMarkup, QuickMarkupHandOver,
                         ::testing::Values(HandOverCase{"Taken", true}, HandOverCase{"Refused", false}),
                         VorellTest::CaseName{});

TEST_F(QuickMarkupTest, AQuitDuringAHandOverWaitsAndGoesOnWhenTheEditorTakesIt) {
  open();
  ASSERT_NO_FATAL_FAILURE(holdUnkeptMarks());
  std::function<void(bool)> editorAnswer;
  sheet->onTransfer = [&](std::shared_ptr<EditorDocument>, std::function<void(bool)> done) {
    editorAnswer = std::move(done);
  };
  sheet->editorPressed();
  std::vector<bool> answers;

  // The document is on its way to the editor, so the quit cannot be answered yet. Once the editor
  // takes it, nothing is left to lose and the waiting request gets true.
  sheet->handOver().reviewForQuit([&](bool goOn) { answers.push_back(goOn); });
  EXPECT_TRUE(answers.empty());
  editorAnswer(true);

  EXPECT_EQ(answers, std::vector<bool>{true});
  EXPECT_EQ(outcomes, std::vector<Outcome>{Outcome::toEditor});
}

TEST_F(QuickMarkupTest, ACancelledQuitDropsTheAnswersThatWaitedForTheReview) {
  open();
  ASSERT_NO_FATAL_FAILURE(holdUnkeptMarks());
  std::vector<QuickMarkup::Answer> reviews;
  // Keeps the answer instead of calling it, so the review is still open when the quit is
  // cancelled.
  sheet->onQuitReview = [&](std::shared_ptr<EditorDocument>, std::shared_ptr<EditorQuitReview>,
                            QuickMarkup::Answer answer) { reviews.push_back(std::move(answer)); };
  std::vector<bool> answers;

  sheet->handOver().reviewForQuit([&](bool goOn) { answers.push_back(goOn); });
  ASSERT_EQ(reviews.size(), 1u);
  sheet->handOver().cancelQuitReview();
  // Comes too late. Passing it on would let a quit proceed that the user has already called off.
  reviews[0](true);

  EXPECT_TRUE(answers.empty());
  EXPECT_FALSE(sheet->handOver().quitReviewUnderWay());
  EXPECT_TRUE(sheet->canvasWindow()->isVisible());
  EXPECT_TRUE(sheet->handOver().hasUnsavedMarks());
}

TEST_F(QuickMarkupTest, UnkeptMarksWithNoReviewToShowThemHoldTheQuitBack) {
  open();
  ASSERT_NO_FATAL_FAILURE(holdUnkeptMarks());
  std::vector<bool> answers;

  // No onQuitReview is set, so nobody can be asked about the unkept mark. The answer is false,
  // given at once, and the sheet stays.
  sheet->handOver().reviewForQuit([&](bool goOn) { answers.push_back(goOn); });

  EXPECT_EQ(answers, std::vector<bool>{false});
  EXPECT_FALSE(sheet->isOver());
}

TEST_F(QuickMarkupTest, TheCaptureItHoldsHasNoThumbnailFromItsFiles) {
  open();

  const auto held = sheet->heldThumbnail(capture);
  const auto other = sheet->heldThumbnail(folder / "captures" / "other.png");

  // A value means that the sheet answers for this capture, and blocked means that its files may
  // not be used for a picture. For a file it does not hold the sheet gives no value at all.
  ASSERT_TRUE(held.has_value());
  EXPECT_TRUE(held->isBlocked());
  EXPECT_FALSE(other.has_value());
}

}  // namespace
