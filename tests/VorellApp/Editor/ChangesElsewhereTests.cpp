/*
 * Checks how the editor copes when a capture's picture, sidecar or folder changes outside its own
 * document. ShownCapture plays the window: it wires a real document's reports into the
 * ChangesElsewhere it owns and records each call made back to it. The fixture supplies real files
 * in a temporary folder, a second process that rewrites them, and a folder that can be made
 * unlistable. An edit that meets a foreign change is reported by the document and queued as a
 * pending reload, and a later event loop turn carries it out. Tests therefore either serve the
 * queue or call reloadChanged themselves to see its answer.
 */
#include "VorellApp/Editor/ChangesElsewhere.h"
#include "VorellApp/Library/CaptureChanges.h"
#include "VorellCore/Marks/AnnotationStorageFiles.h"
#include "VorellCore/Phrases/PhraseChooser.h"
#include "tests/Support/OtherProgram.h"
#include "tests/Support/TemporaryFolder.h"
#include "tests/VorellCore/Document/PictureFiles.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <ostream>

namespace Vorell {
// GoogleTest finds this by argument-dependent lookup when an assertion on notices fails, which is
// why it stands in the namespace of EditorNotice and not in the anonymous one below.
static void PrintTo(const EditorNotice& notice, std::ostream* out) {
  *out << "{\"" << notice.text << "\", kind " << static_cast<int>(notice.kind) << ", " << notice.seconds << " s}";
}
}  // namespace Vorell

using namespace Vorell;
using HeldCapture::Standing;
using VorellTest::readFile;
using VorellTest::rewriteInAnotherProcess;
using VorellTest::TemporaryFolder;
using VorellTest::writeFile;
namespace fs = std::filesystem;

namespace {

// The marks differ only in their left edge. Tests that need the same mark twice keep the returned
// value and pass it again, since marks are compared by id.
SharedAnnotation rectangleMark(double x) {
  return Annotation(Annotation::Rectangle{{x, 2, 10, 8}}, AnnotationStyle::standard());
}

// Keeps the order of the marks, so comparing two results checks the drawing order as well as which
// marks are there.
std::vector<QUuid> idsOf(const std::vector<SharedAnnotation>& marks) {
  std::vector<QUuid> ids;
  for (const auto& mark : marks) ids.push_back(mark->id());
  return ids;
}

// A captures folder that cannot be listed until it comes back, as a share that went away.
class ComingBackFolder : public FolderAccess {
public:
  // While away is set, the real listing is not even tried: visit is not called and the false
  // result reports a failure, which differs from listing an empty folder successfully.
  bool list(const char* path, const Visit& visit) const override { return !away && FolderAccess::list(path, visit); }
  // Starts out away. The tests hold instances in static variables, whose value outlasts one run of
  // the test, so a test that depends on the starting state sets it before opening the document.
  mutable std::atomic<bool> away{true};
};

// An editor window as far as changes elsewhere need one: it shows one picture document, hands
// the document's reports to the changes it owns, and records what it was told to do.
class ShownCapture : public ChangesElsewhere::Window {
public:
  // ChangesElsewhere gets a reference to this window. As the last member it is constructed after
  // the recording fields, so they exist before it can call back.
  ShownCapture() : changes(*this) {}

  // The callbacks are stored in the document itself, so they capture it weakly; a shared pointer
  // here would make the document keep itself alive. The url is captured by value, so a report
  // names the file the document was shown with, even if shownURL is changed afterwards.
  void show(const std::shared_ptr<EditorDocument>& document, const fs::path& url) {
    shown = document;
    shownURL = url;
    std::weak_ptr<EditorDocument> weak = document;
    document->onNotice = [this](const EditorNotice& notice) { documentNotices.push_back(notice); };
    document->onChange = [this, weak] { changes.documentChanged(weak.lock()); };
    document->onChangedElsewhere = [this, weak, url](Standing standing, const std::vector<SharedAnnotation>& marks) {
      changes.documentChangedElsewhere(weak.lock(), url, standing, marks);
    };
  }

  std::shared_ptr<EditorDocument> documentOnShow() const override { return shown; }
  // Without a document there is no current file either, whatever path shownURL still holds from
  // before.
  std::optional<fs::path> currentURL() const override {
    return shown ? std::optional<fs::path>(shownURL) : std::nullopt;
  }
  void commitTextEditing() override {}
  bool preparingPictureHandout() const override { return preparingHandout; }
  bool availabilitySuspended() const override { return suspended; }
  void setOpeningAgain(bool value) override { openingAgain.push_back(value); }
  // Counts only reopenings asked for by ChangesElsewhere. Tests put their first document up
  // through show(), which leaves showings at 0. It returns no error, so failures in the tests come
  // from opening the files and not from this window.
  std::optional<KeepingError> showPicture(const std::shared_ptr<EditorDocument>& document,
                                          const fs::path& url) override {
    ++showings;
    show(document, url);
    return std::nullopt;
  }
  void refreshZoomReadout() override {}
  void refreshToolBar() override { ++toolBarRefreshes; }
  void reloadMarks() override {}
  // The order of the conditions matters: the document and then its capture files are known to
  // exist before the sharing questions are put to them.
  bool pictureTakesEdits() override {
    return shown && !shown->isFromLaterVersion() && shown->captureFiles() &&
           !shown->captureFiles()->sharingUncertain() && shown->captureFiles()->lastKnownShared() == false;
  }
  void setCanvasLocked(bool locked) override { canvasLocked = locked; }
  bool leavePromptIsOpen() const override { return promptModel != nullptr; }
  // Identifies the document the open prompt is about. leavePromptIsOpen reads the same pointer, so
  // the two answers cannot disagree.
  const void* leavePromptModel() const override { return promptModel; }
  void updateLeavePrompt(const std::string& reason, bool canSaveCopy) override {
    promptUpdates.emplace_back(reason, canSaveCopy);
  }
  // Puts the number of the standing into the text, so a test can tell from a prompt update which
  // standing it was made for: number 0 gives "reason for standing 0".
  std::string leaveReason(Standing standing, const std::optional<EditorError>&) override {
    return "reason for standing " + std::to_string(static_cast<int>(standing));
  }
  void showNotice(const EditorNotice& notice) override { notices.push_back(notice); }

  std::shared_ptr<EditorDocument> shown;
  fs::path shownURL;
  bool preparingHandout = false;
  bool suspended = false;
  const EditorDocument* promptModel = nullptr;
  // The values in the order they were set. A finished reload attempt leaves true, then false,
  // which shows that the state was also taken back when the attempt failed.
  std::vector<bool> openingAgain;
  int showings = 0;
  int toolBarRefreshes = 0;
  // Empty until ChangesElsewhere locks or unlocks the canvas, so comparing it with false also
  // proves that the call was made.
  std::optional<bool> canvasLocked;
  std::vector<std::pair<std::string, bool>> promptUpdates;
  std::vector<EditorNotice> notices;
  // Notices from the document itself are kept apart, so the counts taken on notices cover only
  // what ChangesElsewhere showed.
  std::vector<EditorNotice> documentNotices;
  // Declared last: it is destroyed first, while the window it asks still exists.
  ChangesElsewhere changes;
};

// Each test gets its own folder with one picture, a.png, 40 by 30 and without a sidecar. The
// changes announced through the shared CaptureChanges object are collected in posted.
class ChangesElsewhereTest : public ::testing::Test {
protected:
  // Exact notice texts are compared, so English is set before the other members are built and
  // stays until they are gone.
  const InterfaceLanguageOverride language{InterfaceLanguage::english};

  // The folder path is resolved first, because posted urls are compared with media as whole paths.
  // The connection uses listener as its context, so it ends with the fixture although the sender
  // is shared by the whole process.
  ChangesElsewhereTest() : captures(fs::canonical(folder.path())), media(captures / "a.png") {
    writeFile(media, VorellTest::pngBytes(40, 30));
    QObject::connect(&CaptureChanges::shared(), &CaptureChanges::captureChanged, &listener,
                     [this](const CaptureChange& change) { posted.push_back(change); });
  }

  // Each call opens the files afresh, so a second call gives an independent document that can act
  // as another writer. A failure is recorded with its text and gives a null pointer, which callers
  // have to expect.
  std::shared_ptr<EditorDocument> open(HeldCaptureFilesAccess access = {}) const {
    auto opened = EditorDocument::open(HeldCaptureFiles(media, access));
    if (auto* error = std::get_if<EditorError>(&opened)) {
      ADD_FAILURE() << error->errorDescription(InterfaceLanguage::english);
      return nullptr;
    }
    return std::get<std::shared_ptr<EditorDocument>>(opened);
  }

  // The document on show, as the window shows it.
  std::shared_ptr<EditorDocument> showCapture(HeldCaptureFilesAccess access = {}) {
    auto document = open(access);
    window.show(document, media);
    return document;
  }

  // The user adds a mark on the canvas: the whole edit with it appended.
  static void addMark(EditorDocument& document, const SharedAnnotation& mark) {
    // Works on a copy; the document changes only through apply, which also sets off its reports.
    // Nothing is checked for duplicates here, so a mark passed twice is appended twice.
    PictureEdit edit = document.history().current;
    edit.annotations.push_back(mark);
    document.apply(edit);
  }

  // The second turn serves steps that were queued while the first one ran. Neither waits for
  // timers that are not yet due, so the one-second retry does not run merely because of this call.
  static void serveScheduledSteps() {
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
  }

  // Reads the files anew and so shows what was really written, independent of what an open
  // document holds.
  AnnotationStorage::Reading onDisk() const { return AnnotationStorage::reading(media); }

  // Members are destroyed in reverse order, so the window and its documents are gone before the
  // folder is removed. captures and media are built from folder and must stay below it.
  TemporaryFolder folder;
  fs::path captures;
  fs::path media;
  ShownCapture window;
  QObject listener;
  std::vector<CaptureChange> posted;
};

// A valid sidecar without marks. Its crop reads back as PictureRect{1, 1, 12, 12}, so seeing that
// crop proves the foreign sidecar was taken up.
const std::string otherCrop = R"({"annotations":[],"crop":[[1,1],[12,12]],"version":1})";
// Declares version 2 but names 1 as its oldest reader: the capture still opens, though only for
// reading, as the test of refused edits shows.
const std::string laterVersion = R"({"annotations":[],"oldestReader":1,"version":2})";

// Availability retry

TEST_F(ChangesElsewhereTest, TwoStartsLeaveOneRepeatingOneSecondTimer) {
  // The document is given the address of this folder and lives in the fixture's window, which
  // outlasts the test body. A plain local variable would be gone before it.
  static ComingBackFolder away;
  showCapture({&FileCalls::system(), &away});

  window.changes.scheduleAvailabilityRetry();
  const QTimer* first = window.changes.folderAvailabilityRetry();
  window.changes.scheduleAvailabilityRetry();

  ASSERT_NE(first, nullptr);
  EXPECT_EQ(window.changes.folderAvailabilityRetry(), first);
  EXPECT_TRUE(first->isActive());
  EXPECT_FALSE(first->isSingleShot());
  EXPECT_EQ(first->interval(), 1000);
}

// A suspended window gives up its retry at the next check, except while a leave prompt still
// depends on the answer.
TEST_F(ChangesElsewhereTest, AClosedWindowStopsItsRetryUnlessALeavePromptIsOpen) {
  static ComingBackFolder away;
  auto document = showCapture({&FileCalls::system(), &away});
  struct Case {
    const char* name;
    bool promptOpen;
    bool runsOn;
  };
  for (const Case& given : {Case{"closed", false, false}, Case{"closedWithPrompt", true, true}}) {
    window.suspended = false;
    window.promptModel = nullptr;
    // Started before the window is suspended, because a suspended window without a prompt starts
    // no retry, as the last lines of the test check.
    window.changes.scheduleAvailabilityRetry();
    window.suspended = true;
    window.promptModel = given.promptOpen ? document.get() : nullptr;

    window.changes.retryAvailability();

    EXPECT_EQ(window.changes.availabilityRetryIsRunning(), given.runsOn) << given.name;
    // In the prompt case the retry is still running here. Stopping it makes the next start a real
    // one.
    window.changes.stopAvailabilityRetry();
  }
  window.promptModel = nullptr;
  window.changes.scheduleAvailabilityRetry();
  EXPECT_FALSE(window.changes.availabilityRetryIsRunning()) << "no new retry while closed";
}

TEST_F(ChangesElsewhereTest, TheFolderComingBackWhileThePromptIsOpenUpdatesItsReasonOnTheNextTick) {
  static ComingBackFolder away;
  away.away = true;
  auto document = showCapture({&FileCalls::system(), &away});
  // With the folder away the mark cannot be written and is held in memory. The document's report
  // of that is what starts the retry, without the test asking for it.
  addMark(*document, rectangleMark(1));
  ASSERT_TRUE(document->holdsUnkept());
  ASSERT_TRUE(window.changes.availabilityRetryIsRunning()) << "the held change starts the retry";
  window.promptModel = document.get();

  window.changes.retryAvailability();
  // Counted between the two checks, so an update sent too early, while the folder was still away,
  // is told apart from the one expected after its return.
  const auto updatesWhileAway = window.promptUpdates.size();
  away.away = false;
  window.changes.retryAvailability();

  EXPECT_EQ(updatesWhileAway, 0u);
  ASSERT_EQ(window.promptUpdates.size(), 1u);
  EXPECT_EQ(window.promptUpdates[0], std::make_pair(std::string("reason for standing 0"), true));
  EXPECT_FALSE(window.changes.availabilityRetryIsRunning());
  EXPECT_EQ(window.canvasLocked, false);
  EXPECT_FALSE(fs::exists(captures / "a.vorell.json")) << "the retry writes nothing";
}

TEST_F(ChangesElsewhereTest, TheRetryTicksInsideANestedEventLoop) {
  static ComingBackFolder away;
  away.away = true;
  showCapture({&FileCalls::system(), &away});
  window.changes.scheduleAvailabilityRetry();
  away.away = false;

  // A modal dialog runs its own loop; the retry must not wait for it to end.
  QEventLoop modal;
  // The retry ticks every 1000 ms, so 1600 ms leaves room for one tick with 600 ms to spare and
  // ends before the second at 2000 ms.
  QTimer::singleShot(1600, &modal, &QEventLoop::quit);
  modal.exec();

  EXPECT_FALSE(window.changes.availabilityRetryIsRunning());
  EXPECT_GE(window.toolBarRefreshes, 1);
}

TEST_F(ChangesElsewhereTest, TheRetryStopsOnceItsCaptureIsNoLongerOnShow) {
  static ComingBackFolder away;
  away.away = true;
  showCapture({&FileCalls::system(), &away});
  window.changes.scheduleAvailabilityRetry();

  // Another document of the same file, with the url unchanged. The retry belongs to the document
  // it was started for, so an equal path does not keep it going.
  window.shown = open();
  window.changes.retryAvailability();

  EXPECT_FALSE(window.changes.availabilityRetryIsRunning());
  EXPECT_EQ(window.toolBarRefreshes, 0);
}

TEST_F(ChangesElsewhereTest, ChangedElsewhereWhileAwayQueuesTheReloadWhenTheFolderComesBack) {
  static ComingBackFolder away;
  // The folder must be listable while the document is opened, so that the document starts from a
  // known state against which the later rewrite shows as a change.
  away.away = false;
  auto document = showCapture({&FileCalls::system(), &away});
  away.away = true;
  window.changes.scheduleAvailabilityRetry();
  rewriteInAnotherProcess(captures / "a.vorell.json", otherCrop);

  away.away = false;
  window.changes.retryAvailability();
  serveScheduledSteps();

  EXPECT_EQ(window.showings, 1);
  EXPECT_NE(window.shown, document);
  EXPECT_EQ(window.shown->history().current.crop, (PictureRect{1, 1, 12, 12}));
}

// Reloading

TEST_F(ChangesElsewhereTest, ASidecarRewrittenByAnotherProcessIsReopenedWithTheMarksJustAddedPutBackOnce) {
  // All three additions meet a sidecar that no longer matches the one the document was opened
  // with, so none is written. The reload collects the marks by id, reopens the capture, appends
  // them to the foreign edit and writes once.
  auto document = showCapture();
  rewriteInAnotherProcess(captures / "a.vorell.json", otherCrop);
  const auto first = rectangleMark(1);
  const auto second = rectangleMark(5);

  addMark(*document, first);
  addMark(*document, second);
  addMark(*document, first);
  // Taken before the queue is served, so the same reload can be examined afterwards and handed in
  // a second time.
  const auto pending = window.changes.pendingReload();
  serveScheduledSteps();

  ASSERT_NE(pending, nullptr);
  EXPECT_EQ(idsOf(pending->adding), idsOf({first, second}));
  EXPECT_EQ(window.showings, 1);
  ASSERT_NE(window.shown, document);
  // The crop comes from the other process and the marks from this editor, in the order they were
  // added. The repeated first mark appears once.
  const PictureEdit expected{{first, second}, PictureRect{1, 1, 12, 12}};
  EXPECT_EQ(window.shown->history().current, expected);
  EXPECT_EQ(onDisk(), AnnotationStorage::Reading(AnnotationStorage::Read{expected}));
  EXPECT_FALSE(window.shown->hasUnkeptChanges());
  ASSERT_EQ(window.notices.size(), 1u);
  EXPECT_EQ(window.notices[0], (EditorNotice{ChangesElsewhere::marksPutBackText(), EditorNotice::Kind::warning, 5}));
  EXPECT_EQ(window.openingAgain, (std::vector<bool>{true, false}));
  // Three refused additions and the one write that put the marks back.
  ASSERT_EQ(posted.size(), 4u);
  EXPECT_EQ(posted.back().url, media);
  EXPECT_EQ(posted.back().identity, document->openedIdentity());
  EXPECT_EQ(window.changes.reloadRevision(), 1u);
  EXPECT_TRUE(window.changes.reloadChanged(pending)) << "a reload taken up once does nothing again";
  EXPECT_EQ(window.changes.reloadRevision(), 1u);
}

// The second writer keeps both marks while the first document still holds the empty state it was
// opened with. Adding pasted there forces a reload, which finds its id already in the file, so the
// order of the file stays and nothing is appended.
TEST_F(ChangesElsewhereTest, AMarkAnotherWriterAlreadyKeptIsNotAddedTwice) {
  auto document = showCapture();
  const auto pasted = rectangleMark(3);
  const auto other = rectangleMark(7);
  auto secondWriter = open();
  addMark(*secondWriter, pasted);
  addMark(*secondWriter, other);

  addMark(*document, pasted);
  serveScheduledSteps();

  ASSERT_NE(window.shown, document);
  EXPECT_EQ(idsOf(window.shown->history().current.annotations), idsOf({pasted, other}));
  EXPECT_EQ(onDisk(), AnnotationStorage::Reading(AnnotationStorage::Read{PictureEdit{{pasted, other}, std::nullopt}}));
}

TEST_F(ChangesElsewhereTest, WhenTheReopenedCaptureCannotTakeTheMarksTheOldDocumentKeepsThemAndSaysWhy) {
  struct Case {
    const char* name;
    // What another program does to the capture's files.
    std::function<void()> elsewhere;
    EditorNotice told;
  };
  const auto conflict = EditorNotice{EditorError::inConflict().errorDescription(), EditorNotice::Kind::failure, 6};
  // A newer sidecar and a replaced picture both end in the conflict notice. A picture that cannot
  // be decoded fails earlier, at opening, and its notice names the file and the reason.
  const Case cases[] = {
      {"laterVersionSidecar", [this] { rewriteInAnotherProcess(captures / "a.vorell.json", laterVersion); }, conflict},
      {"anotherPicture", [this] { rewriteInAnotherProcess(media, VorellTest::pngBytes(30, 20)); }, conflict},
      {"undecodablePicture", [this] { rewriteInAnotherProcess(media, "not a picture"); },
       EditorNotice{"Cannot open a.png: This picture cannot be opened", EditorNotice::Kind::failure, 5}},
  };
  for (const auto& given : cases) {
    // The cases before have replaced the picture or left a sidecar behind, so both are put back
    // before the document is opened.
    writeFile(media, VorellTest::pngBytes(40, 30));
    fs::remove(captures / "a.vorell.json");
    window.notices.clear();
    window.openingAgain.clear();
    auto document = showCapture();
    given.elsewhere();
    // Read after the other program's change and before the edit, so the comparison below catches a
    // write by the editor.
    const auto sidecarBefore = readFile(captures / "a.vorell.json");
    const auto mark = rectangleMark(1);

    addMark(*document, mark);
    // Called directly and not through the event loop, because the answer matters: false means the
    // marks are still not kept.
    const bool settled = window.changes.reloadChanged(window.changes.pendingReload());

    EXPECT_FALSE(settled) << given.name;
    EXPECT_EQ(window.shown, document) << given.name;
    EXPECT_EQ(idsOf(document->history().current.annotations), idsOf({mark})) << given.name;
    EXPECT_TRUE(document->hasUnkeptChanges()) << given.name;
    EXPECT_EQ(window.notices, std::vector<EditorNotice>{given.told}) << given.name;
    EXPECT_EQ(readFile(captures / "a.vorell.json"), sidecarBefore) << given.name << ": nothing is written over";
    EXPECT_EQ(window.openingAgain, (std::vector<bool>{true, false})) << given.name;
  }
  // Not reset between the cases, so this covers all three.
  EXPECT_EQ(window.showings, 0);
}

TEST_F(ChangesElsewhereTest, AReloadMeetingAFolderThatCannotBeCheckedKeepsTheMarksAndRetries) {
  static ComingBackFolder away;
  away.away = false;
  auto document = showCapture({&FileCalls::system(), &away});
  rewriteInAnotherProcess(captures / "a.vorell.json", otherCrop);
  const auto mark = rectangleMark(1);
  // The mark is added while the folder can still be listed, so the change is recognised and a
  // reload is queued. Had the folder gone first, the mark would only be held as temporarily
  // unavailable.
  addMark(*document, mark);
  away.away = true;

  const bool settled = window.changes.reloadChanged(window.changes.pendingReload());

  EXPECT_FALSE(settled);
  EXPECT_EQ(window.shown, document);
  EXPECT_EQ(idsOf(document->history().current.annotations), idsOf({mark}));
  EXPECT_TRUE(document->holdsUnkept());
  EXPECT_EQ(window.notices, (std::vector<EditorNotice>{{EditorError::temporarilyUnavailable().errorDescription(),
                                                        EditorNotice::Kind::warning, 3}}));
  EXPECT_EQ(readFile(captures / "a.vorell.json"), otherCrop);
  EXPECT_TRUE(window.changes.availabilityRetryIsRunning());
}

TEST_F(ChangesElsewhereTest, AReloadForACaptureNoLongerOnShowOnlyTellsOfAnUnfinishedAction) {
  for (const bool unfinished : {false, true}) {
    window.notices.clear();
    // Also sets shownURL back to a.png, which the previous pass changed to b.png.
    showCapture();
    window.changes.noteStanding(Standing::changedElsewhere, media, {rectangleMark(1)}, unfinished);
    const auto pending = window.changes.pendingReload();
    // Only the url changes while the document stays, which is enough for the reload to count as
    // being for another capture. It then answers true, as nothing is left for it to do.
    window.shownURL = captures / "b.png";

    EXPECT_TRUE(window.changes.reloadChanged(pending));

    EXPECT_EQ(window.showings, 0);
    if (unfinished) {
      ASSERT_EQ(window.notices.size(), 1u);
      EXPECT_EQ(window.notices[0].text, ChangesElsewhere::notDoneText());
    } else {
      EXPECT_TRUE(window.notices.empty());
    }
  }
}

TEST_F(ChangesElsewhereTest, AChangeMetWhilePreparingAHandoutEndsWithTheNotDoneWarning) {
  auto document = showCapture();
  rewriteInAnotherProcess(captures / "a.vorell.json", otherCrop);
  // Set before the edit, so the change is met during the handout. The mark is still put back, but
  // the one notice says that the action was not done in place of the text about marks put back.
  window.preparingHandout = true;
  const auto mark = rectangleMark(1);

  addMark(*document, mark);
  serveScheduledSteps();

  EXPECT_EQ(idsOf(window.shown->history().current.annotations), idsOf({mark}));
  ASSERT_EQ(window.notices.size(), 1u);
  EXPECT_EQ(window.notices[0], (EditorNotice{ChangesElsewhere::notDoneText(), EditorNotice::Kind::warning, 5}));
}

TEST_F(ChangesElsewhereTest, ReportsForAnotherCaptureReplaceThePendingReload) {
  showCapture();
  const auto mark = rectangleMark(1);
  window.changes.noteStanding(Standing::changedElsewhere, media, {mark}, false);
  const auto first = window.changes.pendingReload();

  // Reports for one file are gathered in one reload; a report for another url starts a new one.
  // The old reload then answers true without raising the revision.
  window.changes.noteStanding(Standing::changedElsewhere, captures / "b.png", {mark}, false);

  ASSERT_NE(window.changes.pendingReload(), nullptr);
  EXPECT_NE(window.changes.pendingReload(), first);
  EXPECT_TRUE(window.changes.reloadChanged(first)) << "the replaced reload does nothing";
  EXPECT_EQ(window.changes.reloadRevision(), 0u);
}

TEST_F(ChangesElsewhereTest, LookingAgainAtTheCaptureNoticesASidecarChangedElsewhere) {
  auto document = showCapture();
  rewriteInAnotherProcess(captures / "a.vorell.json", otherCrop);

  // No edit is made here, so the look at the files alone has to find the change. With no marks to
  // put back, the result is just the foreign crop.
  window.changes.checkCaptureOnShow();
  serveScheduledSteps();

  EXPECT_EQ(window.showings, 1);
  EXPECT_EQ(window.shown->history().current, (PictureEdit{{}, PictureRect{1, 1, 12, 12}}));
}

// Standing errors, changes and refusals

TEST_F(ChangesElsewhereTest, TheStandingErrorsAreAnsweredAndOthersAreNot) {
  showCapture();
  struct Case {
    EditorError error;
    bool answered;
    std::optional<EditorNotice> notice;
    bool queuesReload;
  };
  const Case cases[] = {
      {EditorError::changedElsewhere(), true, std::nullopt, true},
      {EditorError::inConflict(), true,
       EditorNotice{EditorError::inConflict().errorDescription(), EditorNotice::Kind::failure, 6}, false},
      {EditorError::temporarilyUnavailable(), true,
       EditorNotice{EditorError::temporarilyUnavailable().errorDescription(), EditorNotice::Kind::warning, 3}, false},
      {EditorError::cannotCompose(), false, std::nullopt, false},
  };
  for (const auto& given : cases) {
    window.notices.clear();
    // A reload queued by the case before would otherwise be taken for one queued by this error.
    window.changes.dropPendingReload();

    const bool answered = window.changes.handleStandingError(given.error);

    const auto what = given.error.errorDescription();
    EXPECT_EQ(answered, given.answered) << what;
    EXPECT_EQ(window.notices.empty() ? std::nullopt : std::optional(window.notices.back()), given.notice) << what;
    EXPECT_EQ(window.changes.pendingReload() != nullptr, given.queuesReload) << what;
    if (given.queuesReload) {
      // An error that reaches this path comes from an action that did not finish, so the reload
      // has to remember to say so.
      EXPECT_TRUE(window.changes.pendingReload()->reportsUnfinishedAction) << what;
    }
  }
}

TEST_F(ChangesElsewhereTest, EveryKeptChangePostsOneNotificationWithTheFileAndItsIdentity) {
  auto document = showCapture();

  addMark(*document, rectangleMark(1));
  // Undoing is written to the sidecar as well and counts as the second kept change. The edit of
  // the other document is reported too, but it is not the one on show and adds no third.
  document->undo();
  const auto other = open();
  other->onChange = [this, other] { window.changes.documentChanged(other); };
  addMark(*other, rectangleMark(4));

  ASSERT_EQ(posted.size(), 2u) << "a document not on show posts nothing";
  for (const auto& change : posted) {
    EXPECT_EQ(change.url, media);
    // The identity is that of the picture file, which stays the same while only the sidecar is
    // written.
    EXPECT_EQ(change.identity, fileIdentity(media));
  }
}

TEST_F(ChangesElsewhereTest, ARefusedEditIsExplainedByWhyThePictureIsReadOnly) {
  struct Case {
    const char* name;
    std::optional<std::string> sidecar;
    bool sharedByAnotherCapture;
    std::optional<std::string> told;
  };
  const std::string laterText =
      "This picture was marked up with a newer Vorell. This one leaves it as it is, so as not to write over "
      "those marks; it can still be copied and saved elsewhere.";
  // In the first case both reasons hold, and the newer version is the one told. An editable
  // picture gives no explanation at all.
  const Case cases[] = {
      {"laterVersionAlsoShared", laterVersion, true, laterText},
      {"shared", std::nullopt, true, EditorError::sharedEdits().errorDescription()},
      {"editable", std::nullopt, false, std::nullopt},
  };
  for (const auto& given : cases) {
    fs::remove(captures / "a.vorell.json");
    fs::remove(captures / "a.jpg");
    if (given.sidecar) writeFile(captures / "a.vorell.json", *given.sidecar);
    // a.jpg and a.png share the stem and so the sidecar name a.vorell.json, which makes the marks
    // shared. What the file contains does not matter here.
    if (given.sharedByAnotherCapture) writeFile(captures / "a.jpg", "another capture with the same stem");
    showCapture();
    window.notices.clear();

    window.changes.explainRefusal();

    EXPECT_EQ(window.notices.empty() ? std::nullopt : std::optional(window.notices.back().text), given.told)
        << given.name;
  }
}

TEST_F(ChangesElsewhereTest, ANameThatIsNotTextIsToldOnceWhenAMarkIsToBeKept) {
  // The byte 0xFF occurs in no valid UTF-8, so this name cannot be turned into text. Assigning
  // media makes open and showCapture use the new file.
  media = captures / "bad\xFFutf8.png";
  writeFile(media, VorellTest::pngBytes(40, 30));
  auto document = showCapture();
  ASSERT_TRUE(document);
  document->inspect();
  ASSERT_TRUE(document->neverComparable());

  // The window comes back after a mark-up capture, then after the library.
  window.changes.checkCaptureOnShow();
  window.changes.checkCaptureOnShow();
  serveScheduledSteps();

  // The streamed text is evaluated only when the expectation fails, so front() is not called on an
  // empty list.
  EXPECT_TRUE(window.notices.empty()) << window.notices.front().text;

  window.changes.explainRefusal();
  window.changes.explainRefusal();
  // An error that normally has its own text is answered here with the lasting reason, which has
  // already been told, so the count stays at one.
  window.changes.handleStandingError(EditorError::temporarilyUnavailable());

  ASSERT_EQ(window.notices.size(), 1u);
  EXPECT_EQ(window.notices[0].text, document->neverComparable()->errorDescription());
  EXPECT_NE(window.notices[0].text.find("cannot be kept"), std::string::npos);

  // Whether the reason was told is remembered for the opened document and not for the path: a new
  // document of the same file is told once more.
  window.show(open(), media);
  window.changes.explainRefusal();

  EXPECT_EQ(window.notices.size(), 2u) << "the capture opened again is told again";
}

}  // namespace
