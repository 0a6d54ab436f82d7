#include "VorellApp/Interface/GlassButton.h"
#include "VorellApp/Interface/NoticeCenter.h"
#include "VorellApp/Shell/AppDelegate.h"
#include "VorellApp/OwnWindows/ActivationPolicy.h"
#include "VorellCore/Phrases/PhraseChooser.h"
#include "VorellPlatform/Process/QuitSignals.h"
#include "tests/Support/CaseName.h"
#include "tests/Support/DelegateTestSupport.h"
#include "tests/Support/Eventually.h"
#include "tests/Support/TemporaryFolder.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>

using namespace Vorell;
using VorellTest::DelegateFixture;
using Reply = AppQuitting::TerminateReply;
using Source = AppQuitting::TerminateSource;

namespace {

// One pass may run a queued call that queues another, so several passes are made. The count is a
// margin, not a number the code under test depends on.
void turns(int count = 5) {
  for (int turn = 0; turn < count; ++turn) QCoreApplication::processEvents();
}

// The parts that can hold a quit, as the test sets them, noting what the quit asks of them.
struct Holders {
  bool editorHolds = false;
  bool recording = false;
  int exports = 0;
  bool leavePromptOpen = false;
  // Read after the quit has run: a second review or a second blocker shows up here as a count that
  // is too high.
  int leaveAsked = 0;
  int blockerShown = 0;
  // Empty until the quit asks the editor to leave. A test must first see leaveAsked rise, as
  // calling an empty std::function throws.
  std::function<void(bool)> editorAnswer;
  std::vector<std::string> opened;

  // The callbacks capture this and read the fields at the time of the call, so a test can change a
  // field in the middle of a quit and the next check sees it. For the same reason a Holders must
  // not be moved or copied once its parts are handed over.
  QuitParts parts() {
    // Starts from parts that hold nothing, so whatever is not replaced below cannot delay the
    // quit.
    QuitParts made = QuitParts::nothingUnkept();
    made.editorHoldsQuit = [this] { return editorHolds; };
    made.recordingHeld = [this] { return recording; };
    made.videoExportsActive = [this] { return exports; };
    made.hasOpenLeavePrompt = [this] { return leavePromptOpen; };
    made.showQuitBlocker = [this] { ++blockerShown; };
    // Keeps the answer instead of giving it, which leaves the review open until the test calls
    // editorAnswer with true to let go or false to stay.
    made.leaveForQuit = [this](QuitParts::Answer answer) {
      ++leaveAsked;
      editorAnswer = std::move(answer);
    };
    // Keeps the file name without its folder, which is what the expectations compare.
    made.openInEditor = [this](const std::filesystem::path& url) { opened.push_back(url.filename().string()); };
    return made;
  }
};

// The delegate with its quit parts under the test's control and its texts in English, since
// several tests compare exact wording. Termination adds to a counter, so the test process survives
// a quit that goes through and a double termination is seen as 2.
struct QuitFixture : DelegateFixture {
  InterfaceLanguageOverride english{InterfaceLanguage::english};
  Holders holders;
  int terminated = 0;
  QuitFixture() {
    delegate->quitting().setQuitParts(holders.parts());
    delegate->quitting().terminateApplication = [this] { ++terminated; };
  }
  // Members of this struct are destroyed before the base's delegate. Closing the waiting window
  // here takes it down while holders and terminated, which the delegate's callbacks point to,
  // still exist.
  ~QuitFixture() { delegate->quitting().quitWaiting().close(); }
};

// The second request arrives while the first is still queued and must join it: terminated ends at
// 1, not 2. Both readings before the turn matter, as they show that requestQuit returns before
// anything terminates.
TEST(QuitDecision, AMenuQuitWithNothingOpenTerminatesFromTheNextTurn) {
  QuitFixture fixture;

  fixture.delegate->quitting().requestQuit();
  fixture.delegate->quitting().requestQuit();
  const bool queued = fixture.delegate->quitting().termination().queued;
  const int beforeTurn = fixture.terminated;
  turns();

  EXPECT_TRUE(queued);
  EXPECT_EQ(beforeTurn, 0);
  EXPECT_EQ(fixture.terminated, 1);
  EXPECT_FALSE(fixture.delegate->quitting().underWay());
}

// A request from the program is answered with cancel and the quit carries on by itself from the
// next turn. Once it waits for the editor, a request from the session gets later instead, and
// nothing terminates under either.
TEST(QuitDecision, AnotherPartsRequestIsQueuedThenWaitsForTheSteps) {
  QuitFixture fixture;
  fixture.holders.editorHolds = true;

  const Reply first = fixture.delegate->quitting().shouldQuit(Source::program);
  turns();

  EXPECT_EQ(first, Reply::cancel);
  EXPECT_TRUE(fixture.delegate->quitting().termination().waiting);
  EXPECT_EQ(fixture.holders.leaveAsked, 1);
  EXPECT_EQ(fixture.delegate->quitting().shouldQuit(Source::session), Reply::later);
  EXPECT_EQ(fixture.terminated, 0);
}

// SIGTERM is the session's quit: with unkept edits in the editor it brings up the review.
TEST(QuitDecision, SigtermWithUnkeptEditsAsksInsteadOfQuitting) {
  QuitFixture fixture;
  fixture.holders.editorHolds = true;
  AppDelegate* delegate = fixture.delegate.get();
  VorellPlatform::watchQuitSignals([delegate](int) { delegate->quitting().terminateRequested(Source::session); });

  ::kill(::getpid(), SIGTERM);
  // The signal reaches the delegate in its own time, so this polls for the review instead of
  // counting turns.
  ASSERT_TRUE(VorellTest::eventually([&] { return fixture.holders.leaveAsked == 1; }));
  const bool waitingDuringReview = delegate->quitting().termination().waiting;
  // A command given during the wait must not get through: the parts have noted beginQuitting and
  // no capture after it.
  delegate->perform(Command::capture);
  const bool refusedCaptures = fixture.parts->calls == std::vector<std::string>{"beginQuitting"};
  // The user keeps the edits: the quit is given up and the program goes on.
  fixture.holders.editorAnswer(false);
  turns();

  EXPECT_TRUE(waitingDuringReview);
  EXPECT_TRUE(refusedCaptures);
  EXPECT_EQ(fixture.terminated, 0);
  EXPECT_FALSE(delegate->quitting().underWay());
  EXPECT_FALSE(delegate->quitting().editorQuitPending());
  // The handler set above captured the delegate, which goes with the fixture. An empty one takes
  // its place so that a later signal does not reach a destroyed object.
  VorellPlatform::watchQuitSignals([](int) {});
}

TEST(QuitDecision, AReviewThatLetsGoTerminatesOnceNothingHolds) {
  QuitFixture fixture;
  fixture.holders.editorHolds = true;

  fixture.delegate->quitting().terminateRequested(Source::session);
  turns();
  // The hold is lifted before the answer, as the editor has nothing unkept by the time it lets go.
  // The answer is then given twice, and terminated must still be 1.
  fixture.holders.editorHolds = false;
  fixture.holders.editorAnswer(true);
  fixture.holders.editorAnswer(true);
  turns();

  EXPECT_EQ(fixture.terminated, 1);
  EXPECT_EQ(fixture.holders.leaveAsked, 1);
  EXPECT_FALSE(fixture.delegate->quitting().underWay());
}

// Work under way, not the editor, holds this quit. Captures arriving from then on are put aside,
// and cancelling has to give them back in order: first the one the parts held back, then the one
// saved during the wait.
TEST(QuitDecision, WorkUnderWayShowsTheWaitingWindowAndCancelQuitRestoresNormalUse) {
  QuitFixture fixture;
  fixture.parts->state.captureBusy = true;
  fixture.parts->heldBackDuringQuit = {"/c/held.png"};
  // Saved before the quit, so it is no part of what is put aside. Clearing opened leaves the list
  // to what the quit itself causes.
  fixture.delegate->imageSaved("/c/before.png");
  fixture.holders.opened.clear();
  const int countBefore = openWindowCount();

  fixture.delegate->quitting().terminateRequested(Source::session);
  turns();
  fixture.delegate->imageSaved("/c/during.png");
  AppTerminationWaiting& waiting = fixture.delegate->quitting().quitWaiting();
  ASSERT_TRUE(waiting.isShown());
  const auto* message = waiting.window()->findChild<QWidget*>(QStringLiteral("quitWaitingMessage"));
  auto* cancel = waiting.window()->findChild<GlassButton*>(QStringLiteral("cancelQuitButton"));
  ASSERT_TRUE(message && cancel);
  const int countWhileWaiting = openWindowCount();
  // A copy taken before the click, since cancelling fills the same list. It must be empty:
  // during.png was saved but not opened.
  const auto opened = fixture.holders.opened;
  cancel->click();
  turns();

  EXPECT_EQ(waiting.reason(), AppTerminationWaiting::Reason::work);
  // Read as a property, so the test needs no knowledge of the label's class.
  EXPECT_EQ(message->property("text").toString(), QStringLiteral("Vorell will quit when the current work finishes."));
  EXPECT_EQ(cancel->title().trimmed(), QStringLiteral("Cancel Quit"));
  EXPECT_TRUE(opened.empty());
  EXPECT_EQ(countWhileWaiting, countBefore + 1);
  EXPECT_FALSE(waiting.isShown());
  EXPECT_EQ(openWindowCount(), countBefore);
  EXPECT_EQ(fixture.terminated, 0);
  EXPECT_FALSE(fixture.delegate->quitting().underWay());
  EXPECT_EQ(fixture.parts->calls, (std::vector<std::string>{"beginQuitting", "resumeAfterQuitCancelled"}));
  // The captures held back and those saved while waiting open once the quit is cancelled.
  EXPECT_EQ(fixture.holders.opened, (std::vector<std::string>{"held.png", "during.png"}));
  // Emptied on cancelling, otherwise a later quit that is cancelled would open during.png again.
  EXPECT_TRUE(fixture.delegate->quitting().savedDuringQuit.empty());
}

// Built on DelegateFixture itself, because QuitFixture holds an English override and here the
// language has to change. Rebuilding the interface must replace the window yet carry over its
// reason and the callback that brings up the question.
TEST(QuitDecision, TheWaitingWindowShowsAgainInTheNewLanguageWithItsReasonAndQuestion) {
  DelegateFixture fixture;
  Holders holders;
  fixture.delegate->quitting().setQuitParts(holders.parts());
  fixture.delegate->quitting().terminateApplication = [] {};
  setAppInterfaceLanguage(InterfaceLanguage::english);
  AppTerminationWaiting& waiting = fixture.delegate->quitting().quitWaiting();
  int surfaced = 0;
  waiting.show(AppTerminationWaiting::Reason::question, [&] { ++surfaced; });
  // Turns null if the old window is deleted, so the check below holds whether the window was
  // destroyed or merely hidden.
  const QPointer<QWidget> before = waiting.window();
  fixture.settings.setInterfaceLanguage(InterfaceLanguage::german);

  fixture.delegate->rebuildInterface();
  turns();

  ASSERT_TRUE(waiting.isShown());
  const auto* message = waiting.window()->findChild<QWidget*>(QStringLiteral("quitWaitingMessage"));
  ASSERT_TRUE(message);
  const QString text = message->property("text").toString();
  EXPECT_NE(waiting.window(), before.data());
  EXPECT_TRUE(before.isNull() || !before->isVisible()) << "the window in the old language is gone";
  EXPECT_EQ(waiting.reason(), AppTerminationWaiting::Reason::question);
  // Two checks together: the text is no longer the English one, and it is what message() gives for
  // this reason in the language now in force.
  EXPECT_NE(text, QStringLiteral("Answer the question in the editor, or cancel quitting."));
  EXPECT_EQ(text, AppTerminationWaiting::message(AppTerminationWaiting::Reason::question));
  ASSERT_TRUE(waiting.surfaceQuestion());
  // Calls the function held after the rebuild. A count of 1 shows it is the one given to the first
  // show().
  waiting.surfaceQuestion()();
  EXPECT_EQ(surfaced, 1);
  waiting.close();
  // The language is set for the whole application, so it is put back for the tests that follow.
  setAppInterfaceLanguage(InterfaceLanguage::english);
}

TEST(QuitDecision, AWaitingWindowFollowsTheReasonAndEscapeCancels) {
  const InterfaceLanguageOverride english(InterfaceLanguage::english);
  AppTerminationWaiting waiting;
  int opened = 0;
  int closed = 0;
  int cancelled = 0;
  // The first two callbacks count windows opened and closed. The last one has to show the window
  // itself, since it takes the place of the usual way of presenting it.
  waiting.interaction = {[&] { ++opened; }, [&] { ++closed; }, [](QWidget*) {},
                         [](QWidget* window) { window->show(); }};
  waiting.onCancel = [&] { ++cancelled; };

  // The counts follow from the calls: work opens a window (opened 1), work again keeps it,
  // question replaces it (closed 1, opened 2), the first close() ends that one (closed 2) and the
  // second finds nothing to close.
  waiting.show(AppTerminationWaiting::Reason::work, nullptr);
  QWidget* first = waiting.window();
  waiting.show(AppTerminationWaiting::Reason::work, nullptr);
  const bool sameWindow = waiting.window() == first;
  waiting.show(AppTerminationWaiting::Reason::question, [] {});
  const QString questionText =
      waiting.window()->findChild<QWidget*>(QStringLiteral("quitWaitingMessage"))->property("text").toString();
  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QCoreApplication::sendEvent(waiting.window(), &escape);
  waiting.close();
  waiting.close();

  EXPECT_TRUE(sameWindow);
  EXPECT_EQ(opened, 2);
  EXPECT_EQ(closed, 2);
  EXPECT_EQ(questionText, QStringLiteral("Answer the question in the editor, or cancel quitting."));
  EXPECT_EQ(cancelled, 1);
  // Closing puts the reason back to work, although the last window shown was for a question.
  EXPECT_EQ(waiting.reason(), AppTerminationWaiting::Reason::work);
}

// The count is shared by the process, so windows left counted by earlier tests are first taken
// off.
TEST(QuitDecision, TheOpenWindowCountNeverGoesBelowZero) {
  while (openWindowCount() > 0) countedWindowClosed();

  // One close too many at zero. If the count went to -1, the open that follows would bring it to 0
  // and the policy would not turn regular while a window is up.
  countedWindowClosed();
  const int afterExtraClose = openWindowCount();
  countedWindowOpened();
  const ActivationPolicy whileOpen = activationPolicy();
  countedWindowClosed();

  EXPECT_EQ(afterExtraClose, 0);
  EXPECT_EQ(whileOpen, ActivationPolicy::regular);
  EXPECT_EQ(openWindowCount(), 0);
  EXPECT_EQ(activationPolicy(), ActivationPolicy::accessory);
}

TEST(QuitDecision, AWindowCountedTwiceCountsOnceAndLeavesOnce) {
  while (openWindowCount() > 0) countedWindowClosed();
  // The flag stands for one window's own record of being counted. setWindowCounted changes the
  // total when the flag changes, so repeated shows or hides of one window add or take away 1 at
  // most.
  bool counted = false;

  setWindowCounted(counted, true);
  setWindowCounted(counted, true);
  const int whileShown = openWindowCount();
  setWindowCounted(counted, false);
  setWindowCounted(counted, false);

  EXPECT_EQ(whileShown, 1);
  EXPECT_FALSE(counted);
  EXPECT_EQ(openWindowCount(), 0);
  EXPECT_EQ(activationPolicy(), ActivationPolicy::accessory);
}

// --- Moving captures to the Trash ------------------------------------------------------------

std::string lastNotice() {
  // No notice yet and an empty notice both read as an empty string. The notice center is shared,
  // so text from an earlier test can still be here.
  return NoticeCenter::shared().lastNoticeText().value_or(QString()).toStdString();
}

// What the fake mover returns, either the paths moved or the error, with the whole notice expected
// for it.
struct TrashCase {
  const char* name;
  std::variant<std::vector<std::filesystem::path>, TrashError> moved;
  std::string notice;
};

class TrashReport : public ::testing::TestWithParam<TrashCase> {};

// The lists are refreshed once whatever the outcome, so a failed move refreshes them too.
TEST_P(TrashReport, SaysWhatHappenedAndRefreshesTheLists) {
  QuitFixture fixture;
  int refreshed = 0;
  fixture.delegate->refreshCaptureLists = [&] { ++refreshed; };
  fixture.delegate->trashing().trashMover = [&](const CaptureItem&) { return GetParam().moved; };

  fixture.delegate->trashing().trashCapture({"/c/shot.png"});

  EXPECT_EQ(lastNotice(), GetParam().notice);
  EXPECT_EQ(refreshed, 1);
}

// In the first row two paths are moved but the notice names the capture alone, not its sidecar. In
// cannotCompare the notice names other.png, the file the scan stumbled on, while shot.png is the
// one being trashed.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, TrashReport,
    ::testing::Values(
        TrashCase{"moved", std::vector<std::filesystem::path>{"/c/shot.png", "/c/shot.vorell.json"},
                  "Moved to the Trash: shot.png"},
        TrashCase{"cannotCompare", TrashError(CaptureSidecars::ScanFailure::nameCannotBeCompared("other.png")),
                  "Not moved to the Trash: on this disk Vorell cannot compare the name of \u201cother.png\u201d with "
                  "this capture's, so it cannot tell whether they share marks or cuts. Nothing was moved. To trash "
                  "this capture alone, move it to the Trash in the file manager; its marks or cuts stay where they "
                  "are."},
        TrashCase{"folderUnavailable", TrashError(CaptureSidecars::ScanFailure::temporarilyUnavailable()),
                  "Not moved to the Trash: Vorell cannot yet check whether another capture in its folder shares its "
                  "marks or cuts, so nothing was moved. Check that the folder can be read, then try again."},
        TrashCase{"fileManagerFailed", TrashError(std::string("Permission denied")),
                  "It could not be moved to the Trash: Permission denied"}),
    VorellTest::CaseName());

// While a quit waits, trashCapture must stop before the mover. The wording depends on whether a
// leave prompt is open at that moment: without one the user is told to wait or cancel, with one to
// answer the question or cancel. Both refusals bring up the blocker, hence a count of 2.
TEST(QuitDecision, TrashingWhileAQuitWaitsIsRefusedAndMovesNothing) {
  QuitFixture fixture;
  fixture.holders.editorHolds = true;
  int moves = 0;
  fixture.delegate->trashing().trashMover = [&](const CaptureItem&) {
    ++moves;
    return std::variant<std::vector<std::filesystem::path>, TrashError>(std::vector<std::filesystem::path>{});
  };
  fixture.delegate->quitting().terminateRequested(Source::session);
  turns();

  fixture.delegate->trashing().trashCapture({"/c/shot.png"});
  const std::string waitingForWork = lastNotice();
  fixture.holders.leavePromptOpen = true;
  fixture.delegate->trashing().trashCapture({"/c/shot.png"});

  EXPECT_EQ(moves, 0);
  EXPECT_EQ(waitingForWork, "Not moved: Vorell is quitting. Wait or cancel quitting first.");
  EXPECT_EQ(lastNotice(), "Not moved: Vorell is quitting. Answer the question or cancel quitting first.");
  EXPECT_EQ(fixture.holders.blockerShown, 2);
}

TEST(QuitDecision, TheCaptureGoesToTheTrashOnlyOnceTheEditorHasLetItGo) {
  QuitFixture fixture;
  CommandParts::Removal removal;
  std::function<void(const EditorRemovalEnd&)> done;
  // Holds on to both functions instead of running them, so the test decides when the editor lets
  // go. removal does the move and gives back a failure if there was one; done reports how it
  // ended.
  fixture.parts->editorLetsGo = [&](const std::filesystem::path&, CommandParts::Removal given,
                                    std::function<void(const EditorRemovalEnd&)> then) {
    removal = std::move(given);
    done = std::move(then);
  };
  int moves = 0;
  int refreshed = 0;
  fixture.delegate->refreshCaptureLists = [&] { ++refreshed; };
  fixture.delegate->trashing().trashMover = [&](const CaptureItem&) {
    ++moves;
    return std::variant<std::vector<std::filesystem::path>, TrashError>(std::vector<std::filesystem::path>{});
  };
  // The notice is shared, so "nothing to say" is checked as no change from this text.
  const std::string before = lastNotice();

  fixture.delegate->trashing().trashCapture({"/c/asked.png"});
  // Both must be set before use. The move is still at 0 here: asking the editor does not touch the
  // file.
  ASSERT_TRUE(removal && done);
  EXPECT_EQ(moves, 0);
  // The user stayed: nothing moved and nothing to say.
  done({EditorRemovalEnd::Case::nothingToReport, std::nullopt});
  EXPECT_EQ(lastNotice(), before);
  EXPECT_EQ(refreshed, 0);

  // A second request replaces the stored removal and done, so the calls below belong to left.png.
  fixture.delegate->trashing().trashCapture({"/c/left.png"});
  const auto failure = removal();
  done({failure ? EditorRemovalEnd::Case::failed : EditorRemovalEnd::Case::moved, failure});

  EXPECT_EQ(moves, 1);
  // The mover returned an empty list, so the name in the notice comes from the capture asked for,
  // not from the paths moved.
  EXPECT_EQ(lastNotice(), "Moved to the Trash: left.png");
  EXPECT_EQ(refreshed, 1);
}

// The real Trash of the user's data folder: the picture with its information file, and its
// sidecar beside it.
TEST(QuitDecision, ATrashedCaptureLandsInTheTrashWithItsSidecar) {
  QuitFixture fixture;
  VorellTest::TemporaryFolder place;
  const char* saved = std::getenv("XDG_DATA_HOME");
  // Copied into a string, because the pointer from getenv may no longer be valid once setenv
  // changes the variable.
  const std::optional<std::string> before = saved ? std::optional<std::string>(saved) : std::nullopt;
  ::setenv("XDG_DATA_HOME", (place / "data").c_str(), 1);
  std::filesystem::create_directory(place / "Captures");
  VorellTest::writeFile(place / "Captures" / "shot.png", "picture");
  VorellTest::writeFile(place / "Captures" / "shot.vorell.json", "{}");

  fixture.delegate->trashing().trashCapture({place / "Captures" / "shot.png"});
  // The notice is read and the environment restored before the expectations, so a failing check
  // leaves the variable as it was. A variable that was not set is removed again, not set to an
  // empty value.
  const std::string notice = lastNotice();
  if (before) {
    ::setenv("XDG_DATA_HOME", before->c_str(), 1);
  } else {
    ::unsetenv("XDG_DATA_HOME");
  }

  // Picture and sidecar are separate entries here, so each has its own file under files and its
  // own .trashinfo under info.
  const auto trash = place / "data" / "Trash";
  EXPECT_EQ(notice, "Moved to the Trash: shot.png");
  EXPECT_TRUE(std::filesystem::exists(trash / "files" / "shot.png"));
  EXPECT_TRUE(std::filesystem::exists(trash / "info" / "shot.png.trashinfo"));
  EXPECT_TRUE(std::filesystem::exists(trash / "files" / "shot.vorell.json"));
  EXPECT_TRUE(std::filesystem::exists(trash / "info" / "shot.vorell.json.trashinfo"));
  EXPECT_FALSE(std::filesystem::exists(place / "Captures" / "shot.png"));
}

}  // namespace
