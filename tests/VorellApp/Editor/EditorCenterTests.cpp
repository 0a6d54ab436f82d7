/*
 * Exercises EditorCenter with real windows, pictures and videos in a temporary folder: opening,
 * closing, preparing ahead, rebuilding and quitting. One window controller is reused across
 * closings and replaced on a rebuild. A closed or prepared window can drop its document and
 * remember just the path as a laid-aside capture, which is decoded again when the editor is shown.
 * Window work is partly queued, so tests call settle before looking at the result, and wait with a
 * time limit for video loading.
 */
#include "VorellApp/Editor/EditorCenter.h"

#include "VorellApp/Editor/EditorLeavePrompt.h"
#include "VorellApp/Editor/EditorWindowController.h"
#include "VorellApp/Editor/EditorZoom.h"
#include "VorellApp/Editor/VideoPlayback.h"
#include "VorellApp/Editor/VideoViews.h"
#include "VorellApp/Editor/VideoWorkbench.h"
#include "VorellApp/Interface/GlassButton.h"
#include "VorellApp/Interface/Popover.h"
#include "VorellApp/Interface/NoticeCenter.h"
#include "VorellApp/Library/CaptureChanges.h"
#include "VorellApp/OwnWindows/ActivationPolicy.h"
#include "VorellCore/Defaults/Defaults.h"
#include "VorellCore/Marks/AnnotationStorageFiles.h"
#include "VorellCore/Phrases/PhraseChooser.h"
#include "VorellCore/Settings/SettingsStore.h"
#include "VorellCore/Sidecars/CaptureStore.h"
#include "tests/Support/Eventually.h"
#include "tests/Support/RecordedClip.h"
#include "tests/Support/SwitchableListing.h"
#include "tests/Support/TemporaryFolder.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

using namespace Vorell;
using VorellTest::TemporaryFolder;

namespace {

// The fixed colour lets a test recognise this picture later by one pixel; makeNewest uses another
// one.
void savePicture(const std::filesystem::path& path) {
  QImage picture(300, 200, QImage::Format_RGB32);
  picture.fill(QColor(90, 160, 80));
  ASSERT_TRUE(picture.save(QString::fromStdString(path.string()), "PNG"));
}

// The start of each arrow is shifted by its index, so the marks differ: with 3 arrows they start
// at x 10, 11 and 12. write returns an error when it fails, hence the negated assertion.
void writeMarks(const std::filesystem::path& media, int arrows) {
  std::vector<SharedAnnotation> marks;
  for (int index = 0; index < arrows; ++index) {
    marks.emplace_back(Annotation(Annotation::Arrow{{10.0 + index, 10}, {100, 90}}, AnnotationStyle::standard()));
  }
  ASSERT_FALSE(AnnotationStorage::write(marks, std::nullopt, media));
}

// Goes through several event loop turns, since closing or rebuilding a window can queue work that
// queues more. It does not wait for worker threads; eventually is used for those.
void settle() {
  for (int turn = 0; turn < 5; ++turn) QApplication::processEvents();
}

// The notice center is shared by the process, so this may still be the notice of an earlier test.
// An empty string stands for none.
std::string lastNotice() {
  return NoticeCenter::shared().lastNoticeText().value_or(QString()).toStdString();
}

// Starts with two pictures, named one second apart, and no editor. The window is made when a test
// first opens or prepares one.
class EditorCenterTest : public ::testing::Test {
protected:
  EditorCenterTest() {
    savePicture(first);
    savePicture(second);
    center.onQuitWaiting = [this] { ++waitingShown; };
  }
  // Closes a window only if it is still visible, since many tests have closed it or never showed
  // it.
  ~EditorCenterTest() override {
    if (center.editor() && center.editor()->window()->isVisible()) center.editor()->window()->close();
    settle();
  }

  // Declared above store and center, so the files outlast everything that reads them. The settings
  // have a folder of their own and are not mixed with the captures.
  TemporaryFolder folder;
  TemporaryFolder settingsFolder;
  std::filesystem::path first = folder / "2026-01-02 03.04.05.png";
  std::filesystem::path second = folder / "2026-01-02 03.04.06.png";
  CaptureStore store{folder.path()};
  SettingsStore settings{std::make_shared<Vorell::Defaults>(settingsFolder.path(), "app.vorell.Vorell")};
  EditorCenter center{store, settings};
  int waitingShown = 0;

  // The editor window opened on url and closed again; none when it did not open.
  EditorWindowController* openAndClose(const std::filesystem::path& url) {
    // The returned controller outlives the closing because the center keeps it for reuse, so a
    // caller can inspect what the closed window still holds.
    center.open(url);
    EditorWindowController* editor = center.editor();
    if (editor == nullptr) return nullptr;
    editor->window()->close();
    settle();
    return editor;
  }

  // Shows the editor and checks that window comes up on url, decoded again, in colour.
  void expectShownAgain(EditorWindowController* window, const std::filesystem::path& url, QColor colour) {
    // An assertion that fails here ends only this helper and not the calling test. The pixel at
    // 150, 100 is the middle of the 300 by 200 pictures.
    ASSERT_TRUE(center.showEditor());
    settle();
    EXPECT_EQ(center.editor(), window);
    EXPECT_TRUE(center.isOpen());
    EXPECT_TRUE(window->window()->isVisible());
    EXPECT_EQ(window->currentURL(), url);
    EXPECT_EQ(window->loading().laidAsideCapture(), std::nullopt);
    ASSERT_TRUE(window->document());
    EXPECT_EQ(window->document()->image().pixelColor(150, 100), colour);
  }
};

TEST_F(EditorCenterTest, OpeningWhileAQuitIsUnderWayShowsWhatItWaitsForAndOpensNothing) {
  center.quitPending = true;
  std::optional<bool> transferred;

  center.open(first);
  // The transfer is answered with false at once, so its sender keeps the document. Each refused
  // request reports the waiting once: two after this call and a third from showEditor.
  center.openTransferred(first, nullptr, [&](bool took) { transferred = took; });

  EXPECT_EQ(center.editor(), nullptr);
  EXPECT_EQ(waitingShown, 2);
  EXPECT_EQ(transferred, false);
  EXPECT_FALSE(center.showEditor());
  EXPECT_EQ(waitingShown, 3);
  EXPECT_EQ(center.editor(), nullptr);
}

TEST_F(EditorCenterTest, ClosingAndOpeningAgainReusesTheWindowAndCountsItOnce) {
  // The count covers the whole process, so the test compares with the value before opening and not
  // with zero.
  const int before = openWindowCount();

  center.open(first);
  EditorWindowController* made = center.editor();
  ASSERT_TRUE(made);
  EXPECT_TRUE(center.isOpen());
  EXPECT_EQ(openWindowCount(), before + 1);
  made->window()->close();
  settle();
  EXPECT_FALSE(center.isOpen());
  EXPECT_EQ(openWindowCount(), before);
  // Shows two captures one after the other in the reopened window; the count must rise by one for
  // the window and not by one for each capture.
  center.open(second);
  center.open(first);

  EXPECT_EQ(center.editor(), made);
  EXPECT_EQ(openWindowCount(), before + 1);
  EXPECT_EQ(made->currentURL(), first);
  EXPECT_TRUE(made->window()->isVisible());
}

TEST_F(EditorCenterTest, ShowEditorOpensTheMostRecentCaptureAndIsFalseOnAnEmptyFolder) {
  // A second center on an empty store has nothing to show and must not leave an empty window
  // behind.
  TemporaryFolder empty;
  CaptureStore none(empty.path());
  EditorCenter nothing(none, settings);

  EXPECT_FALSE(nothing.showEditor());
  EXPECT_EQ(nothing.editor(), nullptr);

  ASSERT_TRUE(center.showEditor());
  ASSERT_TRUE(center.editor());
  EXPECT_TRUE(center.editor()->currentURL().has_value());
}

TEST_F(EditorCenterTest, WhenTheNewestCaptureCannotBeOpenedTheEditorShowsTheNewestThatOpens) {
  const InterfaceLanguageOverride english(InterfaceLanguage::english);
  // Newer than the fixture's two, each with marks that cannot be read beside it.
  for (const char* name : {"2026-01-02 03.04.07", "2026-01-02 03.04.08"}) {
    savePicture(folder / (std::string(name) + ".png"));
    // The text is not valid JSON, so both newer captures refuse to open. The search goes on past
    // them to the fixture's second picture, and the failure is still told.
    std::ofstream(folder / (std::string(name) + ".vorell.json")) << "{ damaged";
  }

  ASSERT_TRUE(center.showEditor());
  settle();

  ASSERT_TRUE(center.editor());
  EXPECT_EQ(center.editor()->currentURL(), second);
  EXPECT_TRUE(center.editor()->window()->isVisible());
  EXPECT_NE(lastNotice().find("cannot be read"), std::string::npos) << lastNotice();
}

TEST_F(EditorCenterTest, ADamagedVideoOpensInTheWorkbenchWithOneFailureAndItsControlsOff) {
  const auto video = folder / "clip.mp4";
  std::ofstream(video) << "not really a video";
  const InterfaceLanguageOverride english(InterfaceLanguage::english);

  center.open(video);

  EditorWindowController* editor = center.editor();
  ASSERT_TRUE(editor);
  // The tracks load on a worker: the notices of the workbench are counted before they come.
  int told = 0;
  // Replaces the workbench's own handler, so it has to pass the notice on; otherwise lastNotice
  // below would not see it.
  editor->videos().onTell = [&told](const QString& text, NoticeKind kind, const MessagePlace& place, double seconds) {
    ++told;
    showNotice(text, kind, place, seconds);
  };
  int failed = 0;
  QObject::connect(&editor->videos(), &VideoWorkbench::loadFailed, [&failed] { ++failed; });
  // The failure comes from a worker, so the test polls for up to 30 seconds and goes on as soon as
  // it has arrived.
  ASSERT_TRUE(VorellTest::eventually([&] { return failed == 1; }, 30000));
  settle();
  EXPECT_TRUE(editor->showsVideoControls());
  EXPECT_EQ(editor->currentURL(), video);
  // Only the start of the text is compared, because the rest is the reason given for the file.
  EXPECT_EQ(lastNotice().rfind("Cannot open clip.mp4: ", 0), 0u) << lastNotice();
  EXPECT_EQ(told, 1);
  EXPECT_FALSE(editor->videos().views().playButton()->isEnabled());
  for (const auto& entry : editor->videos().toolBar().buttons()) EXPECT_FALSE(entry.button->isEnabled()) << entry.name;
}

TEST_F(EditorCenterTest, AskingForTheCaptureOnShowLooksAtItsFilesAgain) {
  writeMarks(first, 1);
  center.open(first);
  EditorWindowController* editor = center.editor();
  ASSERT_TRUE(editor);
  // Reopening makes a new canvas, so comparing the pointer tells whether the capture was opened
  // again.
  const CanvasView* canvas = editor->canvas();
  // A known text is planted first, so that still finding it afterwards proves no notice was shown
  // in between.
  NoticeCenter::shared().showNotice(QStringLiteral("marker"), NoticeKind::info, MessagePlace::bottom(), 1);

  // As held: nothing is reopened and nothing is said.
  center.open(first);
  EXPECT_EQ(editor->canvas(), canvas);
  EXPECT_EQ(lastNotice(), "marker");

  // Changed elsewhere with nothing unkept: opened again from the files, and said so.
  writeMarks(first, 3);
  center.open(first);
  EXPECT_NE(editor->canvas(), canvas);
  EXPECT_EQ(editor->canvas()->model().shown().size(), 3u);
  EXPECT_EQ(lastNotice(), EditorError::changedElsewhere().errorDescription(currentInterfaceLanguage()));
}

TEST_F(EditorCenterTest, EveryKeptChangePostsTheCaptureChange) {
  center.open(first);
  EditorWindowController* editor = center.editor();
  ASSERT_TRUE(editor);
  std::vector<CaptureChange> changes;
  const auto connection = QObject::connect(&CaptureChanges::shared(), &CaptureChanges::captureChanged,
                                           [&](const CaptureChange& change) { changes.push_back(change); });
  PictureEdit edit = editor->document()->history().current;
  edit.annotations.emplace_back(Annotation(Annotation::Arrow{{5, 5}, {50, 50}}, AnnotationStyle::standard()));

  editor->document()->apply(edit);
  // Undo goes through the menu command, so the test also covers the path from there to the
  // notification. It is the second of the two changes counted.
  editor->commands().undo();
  // The sender outlives the test and the handler refers to a local list, so the connection has to
  // be cut here.
  QObject::disconnect(connection);

  ASSERT_EQ(changes.size(), 2u);
  EXPECT_EQ(changes.front().url, first);
  EXPECT_EQ(changes.front().identity, fileIdentity(first));
  EXPECT_TRUE(editor->document()->history().current.annotations.empty());
}

TEST_F(EditorCenterTest, TheWindowListsItsCaptureAmongTheOpenCaptures) {
  center.open(first);
  ASSERT_TRUE(center.editor());

  // The list is asked by path, so the capture on show is found once and the second picture, which
  // is not open, not at all.
  const auto open = OpenCaptures::shared().capturesOf(first);

  ASSERT_EQ(open.size(), 1u);
  EXPECT_FALSE(open.front().isEdited);
  EXPECT_TRUE(OpenCaptures::shared().capturesOf(second).empty());
}

TEST_F(EditorCenterTest, ARebuildCarriesTheCaptureToolZoomAndPlaceToANewWindow) {
  center.open(first);
  EditorWindowController* old = center.editor();
  ASSERT_TRUE(old);
  // Tool, zoom and place are all moved away from their starting values, so a rebuilt window that
  // merely starts afresh would fail the checks below.
  old->toolBar().toolButton(CanvasTool::pen)->click();
  old->zoom().setZoom(2);
  // The width is taken from the toolbar's own minimum plus 20, so the window is not forced wider
  // than asked. The frame is then read back, as it may still differ from the request.
  old->window()->setGeometry(30, 40, static_cast<int>(old->minimumContentWidth()) + 20, 700);
  const QRect frame = old->window()->geometry();
  const std::shared_ptr<EditorDocument> document = old->document();
  const int count = openWindowCount();

  center.rebuildForInterfaceChange();
  settle();

  EditorWindowController* rebuilt = center.editor();
  ASSERT_TRUE(rebuilt);
  EXPECT_NE(rebuilt, old);
  // The same document object moves over, and with it the undo steps and any unkept edit; the file
  // is not opened again.
  EXPECT_EQ(rebuilt->document(), document);
  EXPECT_EQ(rebuilt->canvas()->model().tool(), CanvasTool::pen);
  EXPECT_DOUBLE_EQ(rebuilt->scrollView()->magnification(), 2);
  EXPECT_EQ(rebuilt->window()->geometry(), frame);
  EXPECT_TRUE(rebuilt->window()->isVisible());
  // The old window is taken off the count when the new one is added.
  EXPECT_EQ(openWindowCount(), count);
  // Marks drawn in the new window still reach the sidecar.
  PictureEdit edit = document->history().current;
  edit.annotations.emplace_back(Annotation(Annotation::Arrow{{5, 5}, {50, 50}}, AnnotationStyle::standard()));
  rebuilt->canvas()->model().document().apply(edit);
  EXPECT_EQ(AnnotationStorage::edit(first).annotations.size(), 1u);
  EXPECT_EQ(rebuilt->canvas()->model().shown().size(), 1u);
}

// The newest capture in a colour of its own, so that what a window shows tells which it is.
QColor makeNewest(const std::filesystem::path& older, const std::filesystem::path& newest) {
  // Writes the newest picture anew and then dates the other file one hour before it. Two files
  // written right after each other could otherwise have times too close to order.
  const QColor colour(200, 40, 60);
  QImage picture(300, 200, QImage::Format_RGB32);
  picture.fill(colour);
  EXPECT_TRUE(picture.save(QString::fromStdString(newest.string()), "PNG"));
  std::filesystem::last_write_time(older, std::filesystem::last_write_time(newest) - std::chrono::hours(1));
  return colour;
}

TEST_F(EditorCenterTest, APreparedEditorHoldsNoPictureAndShowsTheNewestCaptureWhenAskedFor) {
  makeNewest(first, second);
  // Makes the window ahead of need and remembers the newest capture by path without decoding it.
  center.prepareEditor();
  EditorWindowController* prepared = center.editor();
  ASSERT_TRUE(prepared);
  EXPECT_FALSE(prepared->window()->isVisible());
  EXPECT_EQ(prepared->document(), nullptr);
  // Swaps the order: the first picture is repainted in the new colour and the second is dated an
  // hour earlier.
  const QColor newest = makeNewest(second, first);

  center.captureMade();

  EXPECT_EQ(prepared->document(), nullptr);
  // The remembered path is still the older capture, yet showing the editor brings up the newest. A
  // capture laid aside by preparing was not on show before, so it does not take precedence.
  EXPECT_EQ(prepared->loading().laidAsideCapture(), second);
  expectShownAgain(prepared, first, newest);
  EXPECT_TRUE(prepared->canvas());
}

// The window of its own of each widget that shows as one while it is watched.
class WindowsShown : public QObject {
public:
  // Installed on the application object, the filter sees the events of all widgets. Qt takes it
  // out again when this object is destroyed.
  WindowsShown() { qApp->installEventFilter(this); }
  std::vector<std::string> names;

protected:
  // Notes a window by class and object name when it gets its show event, and returns false so that
  // the event is still delivered. Child widgets are passed over.
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* widget = qobject_cast<QWidget*>(watched);
    if (event->type() == QEvent::Show && widget && widget->isWindow()) {
      names.push_back(widget->metaObject()->className() + (" " + widget->objectName().toStdString()));
    }
    return false;
  }
};

// Made ahead at launch, the editor shows nothing: a window flashing up on its own would take
// the keyboard and bring other windows up over the capture overlay the user may be choosing on.
TEST_F(EditorCenterTest, AnEditorMadeAheadShowsNoWindow) {
  // The pictures are made before the watcher exists, so its list covers the preparation alone.
  // Comparing with an empty list and not a count prints the offending names on failure.
  makeNewest(first, second);
  WindowsShown shown;

  center.prepareEditor();

  ASSERT_TRUE(center.editor());
  EXPECT_EQ(shown.names, std::vector<std::string>{});
}

TEST_F(EditorCenterTest, AnEditorPreparedAfterACaptureHoldsNoPicture) {
  makeNewest(first, second);
  // Here the capture is announced before there is an editor. Preparing one afterwards must still
  // not decode the picture.
  center.captureMade();

  center.prepareEditor();

  ASSERT_TRUE(center.editor());
  EXPECT_EQ(center.editor()->document(), nullptr);
  EXPECT_EQ(center.editor()->loading().laidAsideCapture(), second);
}

TEST_F(EditorCenterTest, AClosedWindowLetsGoOfItsPictureAndShowingTheEditorOpensTheSameCaptureAgain) {
  EditorWindowController* editor = openAndClose(first);
  ASSERT_TRUE(editor);
  EXPECT_EQ(editor->document(), nullptr);
  EXPECT_EQ(editor->loading().laidAsideCapture(), first);
  // The native window goes together with the picture, while the controller and its widgets stay
  // for reuse. The handle is back once the window is shown again.
  EXPECT_EQ(editor->window()->windowHandle(), nullptr);
  makeNewest(first, second);
  // A newer capture exists by now, but the closed window returns to the one it had on show. This
  // is where it differs from a prepared editor, which goes to the newest.
  center.captureMade();

  expectShownAgain(editor, first, QColor(90, 160, 80));
  EXPECT_TRUE(editor->window()->windowHandle());
}

TEST_F(EditorCenterTest, AClosedWindowsCaptureRemovedSinceLeavesTheNewestToShow) {
  const QColor newest = makeNewest(first, second);
  EditorWindowController* editor = openAndClose(first);
  ASSERT_TRUE(editor);
  ASSERT_EQ(editor->loading().laidAsideCapture(), first);
  // Removed after closing, so the remembered path leads nowhere and showing the editor has to fall
  // back to the newest capture.
  std::filesystem::remove(first);

  expectShownAgain(editor, second, newest);
}

TEST_F(EditorCenterTest, AWindowClosedWithStepsToUndoKeepsItsPictureAndThem) {
  center.open(first);
  EditorWindowController* editor = center.editor();
  ASSERT_TRUE(editor);
  const std::shared_ptr<EditorDocument> document = editor->document();
  PictureEdit edit = document->history().current;
  edit.annotations.emplace_back(Annotation(Annotation::Arrow{{5, 5}, {50, 50}}, AnnotationStyle::standard()));
  // The edit is already in the sidecar, but the steps to undo it exist only in the document.
  // Letting go of the picture would lose them, so nothing is laid aside.
  editor->canvas()->model().document().apply(edit);

  editor->window()->close();
  settle();

  EXPECT_EQ(editor->document(), document);
  EXPECT_EQ(editor->loading().laidAsideCapture(), std::nullopt);
  EXPECT_TRUE(document->history().canUndo());
}

TEST_F(EditorCenterTest, ARebuiltPreparedEditorStillHoldsNoPictureAndShowsTheNewestCapture) {
  const QColor newest = makeNewest(first, second);
  center.prepareEditor();
  ASSERT_TRUE(center.editor());
  center.captureMade();
  // This pointer becomes null by itself when the window is destroyed, which lets the test check
  // that the hidden old window does not linger.
  QPointer<EditorWindow> oldWindow(center.editor()->window());

  center.rebuildForInterfaceChange();
  settle();

  EditorWindowController* rebuilt = center.editor();
  ASSERT_TRUE(rebuilt);
  EXPECT_TRUE(oldWindow.isNull());
  // The old window was never shown, so its replacement must not appear either. The picture is
  // decoded only when showEditor asks for it.
  EXPECT_FALSE(rebuilt->window()->isVisible());
  EXPECT_EQ(rebuilt->document(), nullptr);
  ASSERT_TRUE(center.showEditor());
  settle();
  ASSERT_TRUE(rebuilt->document());
  EXPECT_EQ(rebuilt->currentURL(), second);
  EXPECT_EQ(rebuilt->document()->image().pixelColor(150, 100), newest);
}

TEST_F(EditorCenterTest, MenuCommandsFollowWhatIsOnShow) {
  center.open(first);
  EditorWindowController* editor = center.editor();
  ASSERT_TRUE(editor);
  // Brings the strip up to date first, since the commands for the neighbouring captures depend on
  // what it lists.
  editor->refreshHistory();

  EXPECT_TRUE(editor->commands().validateCommand(QStringLiteral("zoomIn")));
  EXPECT_FALSE(editor->commands().validateCommand(QStringLiteral("undo")));
  // The strip lists the newest first: the first capture is the older one.
  EXPECT_FALSE(editor->commands().validateCommand(QStringLiteral("showNextCapture")));
  EXPECT_TRUE(editor->commands().validateCommand(QStringLiteral("showPreviousCapture")));
  // With no capture on show the zoom commands have nothing to act on and must switch off.
  editor->loading().clearShownCapture();
  EXPECT_FALSE(editor->commands().validateCommand(QStringLiteral("zoomIn")));
  EXPECT_FALSE(editor->commands().validateCommand(QStringLiteral("zoomToFit")));
}

// --- Leaving for a quit ---------------------------------------------------------------------------

using Choice = EditorLeavePrompt::Choice;

// Adds collected leave prompts and an edit that cannot be kept to the fixture above, with its two
// pictures.
class EditorCenterQuittingTest : public EditorCenterTest {
protected:
  const InterfaceLanguageOverride language{InterfaceLanguage::english};

  EditorCenterQuittingTest() {
    // The listing is shared by all tests of this fixture, so it is set back in case an earlier one
    // ended while it was failing.
    listing.failing = false;
    // Collects each prompt without showing a dialog, so the test decides when and how it is
    // answered.
    center.recovery.present = [this](const std::shared_ptr<EditorLeavePrompt>& prompt, QWidget* window) {
      prompt->registerWith(window);
      prompts.push_back(prompt);
    };
  }

  // The capture on show holds an edit only on screen: its folder could not be checked when the
  // edit was made, so the edit stays in memory; the folder is back by now.
  void editWithoutKeeping() {
    auto opened = EditorDocument::open(HeldCaptureFiles(first, {&FileCalls::system(), &listing}));
    ASSERT_TRUE(std::holds_alternative<std::shared_ptr<EditorDocument>>(opened));
    center.open(first, std::get<std::shared_ptr<EditorDocument>>(opened));
    ASSERT_TRUE(center.editor());
    auto document = center.editor()->document();
    document->onNotice = [](const EditorNotice&) {};
    // The listing fails only around the edit. When the prompt comes up the folder can be reached
    // again, but the edit is still held in memory alone.
    listing.failing = true;
    const SharedAnnotation mark = Annotation(Annotation::Rectangle{{5, 5, 40, 30}}, AnnotationStyle::standard());
    document->apply(PictureEdit{{mark}, std::nullopt});
    listing.failing = false;
    ASSERT_TRUE(document->hasUnkeptChanges());
  }

  // One editor step of a quit, its answer noted.
  void quitStep() {
    center.quitPending = true;
    // Passes a runner that calls the next step immediately, which keeps the whole step within this
    // call unless a prompt is waiting for its answer.
    center.beginQuitStep([this](bool goOn) { answers.push_back(goOn); }, [](std::function<void()> next) { next(); });
  }

  // Outlives every document of every test, which hold it.
  static inline VorellTest::SwitchableListing listing;
  std::vector<std::shared_ptr<EditorLeavePrompt>> prompts;
  std::vector<bool> answers;
};

TEST_F(EditorCenterQuittingTest, AQuitWithNothingUnkeptEndsTheEditorStepWithoutAsking) {
  center.open(first);

  quitStep();

  EXPECT_EQ(answers, std::vector<bool>{true});
  EXPECT_TRUE(prompts.empty());
  EXPECT_FALSE(center.isPreparingToQuit);
  EXPECT_TRUE(center.isReadyToQuit());
}

TEST_F(EditorCenterQuittingTest, StayEndsTheStepEmptiesTheReviewAndTheNextQuitAsksAgain) {
  editWithoutKeeping();
  EXPECT_FALSE(center.isReadyToQuit());

  quitStep();
  ASSERT_EQ(prompts.size(), 1u);
  EXPECT_TRUE(center.hasOpenLeavePrompt());
  prompts.back()->finish(Choice::stay);

  EXPECT_EQ(answers, std::vector<bool>{false});
  EXPECT_FALSE(center.quitPending);
  EXPECT_FALSE(center.isPreparingToQuit);
  EXPECT_FALSE(center.hasOpenLeavePrompt());
  EXPECT_FALSE(center.quitReview->pictureEdit.has_value());

  // The pending flag is set again by the helper, and a new prompt must appear because the answer
  // to the first one was not remembered.
  quitStep();
  ASSERT_EQ(prompts.size(), 2u);
  prompts.back()->finish(Choice::discard);

  EXPECT_EQ(answers, (std::vector<bool>{false, true}));
  EXPECT_TRUE(center.isReadyToQuit());
  EXPECT_FALSE(center.holdsUnreviewedWork());
  // The window and its capture stay while the quit goes on.
  EXPECT_EQ(center.editor()->currentURL(), first);
  EXPECT_TRUE(center.editor()->document()->hasUnkeptChanges());
}

TEST_F(EditorCenterQuittingTest, CancellingTheQuitAnswersThePromptWithStayAndLeavesTheWindowOnItsCapture) {
  editWithoutKeeping();
  quitStep();
  ASSERT_EQ(prompts.size(), 1u);

  center.cancelQuit();

  EXPECT_EQ(prompts[0]->answer(), Choice::stay);
  // The step's callback is not called: whoever cancels the quit already knows, and an answer would
  // reach a quit that is over.
  EXPECT_TRUE(answers.empty());
  EXPECT_FALSE(center.quitPending);
  EXPECT_EQ(center.editor()->currentURL(), first);
  EXPECT_FALSE(center.editor()->leaving().hasPendingDeparture());
}

TEST_F(EditorCenterQuittingTest, OpeningAnotherCaptureAsksFirstAndDiscardShowsIt) {
  editWithoutKeeping();

  center.open(second);
  ASSERT_EQ(prompts.size(), 1u);
  // Until the prompt is answered the window stays on the first capture; the request for the second
  // one waits with the prompt.
  EXPECT_EQ(center.editor()->currentURL(), first);
  prompts.back()->finish(Choice::discard);

  EXPECT_EQ(center.editor()->currentURL(), second);
  EXPECT_FALSE(center.editor()->document()->hasUnkeptChanges());
}

TEST_F(EditorCenterQuittingTest, ALanguageChangeWhileThePromptIsUpRebuildsOnlyAfterTheAnswer) {
  editWithoutKeeping();
  EditorWindowController* before = center.editor();
  center.open(second);
  ASSERT_EQ(prompts.size(), 1u);

  center.rebuildForInterfaceChange();
  // Replacing the window now would take away the one the prompt is registered with, so the rebuild
  // waits for the answer.
  EXPECT_EQ(center.editor(), before);
  prompts.back()->finish(Choice::stay);
  settle();

  EXPECT_NE(center.editor(), before);
  EXPECT_EQ(center.editor()->currentURL(), first);
  EXPECT_TRUE(center.editor()->document()->hasUnkeptChanges());
}

TEST_F(EditorCenterQuittingTest, QuickMarkupsMarksAreReviewedInASecondWindowThatGoesWithTheAnswer) {
  struct Case {
    const char* name;
    Choice answer;
    std::vector<bool> answered;
  };
  for (const Case& each : {Case{"discard", Choice::discard, {true}}, Case{"stay", Choice::stay, {false}}}) {
    SCOPED_TRACE(each.name);
    auto opened = EditorDocument::open(HeldCaptureFiles(second, {&FileCalls::system(), &listing}));
    ASSERT_TRUE(std::holds_alternative<std::shared_ptr<EditorDocument>>(opened));
    auto document = std::get<std::shared_ptr<EditorDocument>>(opened);
    document->onNotice = [](const EditorNotice&) {};
    listing.failing = true;
    // The document is not open in any editor window. It stands for marks made elsewhere that a
    // quit still has to ask about.
    document->apply(
        PictureEdit{{Annotation(Annotation::Rectangle{{5, 5, 40, 30}}, AnnotationStyle::standard())}, std::nullopt});
    listing.failing = false;
    auto review = std::make_shared<EditorQuitReview>();
    std::vector<bool> answered;

    // Opens a separate window for this document only. The center's normal editor stays null, so
    // the review does not take its place or its capture.
    center.openMarkupQuitReview(document, review, [&](bool left) { answered.push_back(left); });
    ASSERT_TRUE(center.markupQuitEditor());
    EXPECT_EQ(center.markupQuitEditor()->document(), document);
    EXPECT_EQ(center.editor(), nullptr);
    ASSERT_FALSE(prompts.empty());
    EXPECT_TRUE(center.hasOpenLeavePrompt());
    // prompts collects over both cases, so the last entry is the one of this pass.
    prompts.back()->finish(each.answer);
    settle();

    EXPECT_EQ(answered, each.answered);
    EXPECT_EQ(center.markupQuitEditor(), nullptr);
    // Only a discard is noted in the review as covering the document. After stay the work counts
    // as not reviewed, and a later quit would have to ask again.
    EXPECT_EQ(review->covers(*document), each.answer == Choice::discard);
  }
}

}  // namespace

TEST_F(EditorCenterTest, AVideoTurnsTheWindowToTheWorkbenchAndAPictureTurnsItBack) {
  // Goes from a video to a picture in one window and checks both directions, because controls left
  // over from the other mode would show only after the change.
  const auto video = folder / "2026-01-02 03.04.07.mp4";
  ASSERT_TRUE(VorellTest::recordClip(video, 1, QSize(64, 48), [](int index) {
    QImage frame(64, 48, QImage::Format_RGB32);
    frame.fill(qRgb(index * 8, 80, 160));
    return frame;
  }));

  center.open(video);
  EditorWindowController* editor = center.editor();
  ASSERT_TRUE(editor);
  VideoWorkbench& videos = editor->videos();
  // Loading runs beside the event loop, so the checks wait until the playback is current, for at
  // most 30 seconds.
  ASSERT_TRUE(VorellTest::eventually([&] { return videos.playback().isCurrent(); }, 30000));
  settle();

  EXPECT_TRUE(editor->showsVideoControls());
  EXPECT_EQ(editor->currentURL(), video);
  EXPECT_FALSE(editor->document());
  EXPECT_TRUE(videos.views().stage()->isVisible());
  EXPECT_TRUE(videos.views().strip()->isVisible());
  EXPECT_FALSE(editor->scrollView()->isVisible());
  EXPECT_FALSE(editor->readoutStrip().view()->isVisible());
  // Both groups are checked in full, so one picture control left visible among the video controls
  // is enough to fail.
  for (QWidget* control : editor->toolBar().pictureControls()) EXPECT_FALSE(control->isVisible());
  for (QWidget* control : editor->toolBar().videoControls()) EXPECT_TRUE(control->isVisible());
  // The room stands 88 points above the content's bottom, over the workbench's strip.
  const QWidget* room = editor->window()->findChild<QWidget*>(QStringLiteral("vorell.editor.roomPane"));
  ASSERT_TRUE(room);
  // QRect::bottom() is the last row inside the rectangle, one less than top plus height, hence the
  // extra 1. In a parent 600 high, a room whose last row is 511 leaves 600 - 511 - 1 = 88.
  EXPECT_EQ(room->parentWidget()->height() - room->geometry().bottom() - 1, 88);
  // The timeline has the keyboard as soon as the video is up, without a click.
  EXPECT_EQ(QApplication::focusWidget(), videos.views().timeline());
  EXPECT_TRUE(videos.views().playButton()->isEnabled());

  // Takes the way a click in the history strip would and not center.open, with the same window and
  // controller throughout.
  editor->loading().openFromHistory(CaptureItem{first, {}, CaptureItem::Kind::image});
  settle();

  EXPECT_FALSE(editor->showsVideoControls());
  EXPECT_EQ(editor->currentURL(), first);
  // The session ends with the change to the picture, but the video moves to the shelf.
  EXPECT_FALSE(videos.session());
  EXPECT_FALSE(videos.views().stage()->isVisible());
  EXPECT_FALSE(videos.views().strip()->isVisible());
  EXPECT_TRUE(editor->scrollView()->isVisible());
  for (QWidget* control : editor->toolBar().videoControls()) EXPECT_FALSE(control->isVisible());
  EXPECT_EQ(videos.shelf().recent().size(), 1u) << "the video is kept for a quick return";
}
