/*
 * Runs the recording coordinator through whole takes, from the choice of an area to a video that
 * is saved, failed or thrown away. The recorder, timers, clock, permissions and notices are fakes
 * handed over as Sources; they store the coordinator's callbacks, and a test moves the take on by
 * calling them. The usual order is chooseArea, the record event, the recorder's startDone, then a
 * stop or cancel and its own answer. Until that last answer comes the session may still exist, so
 * the tests look at the state both before and after it. Notices and saved videos land in one
 * shared list, which also proves their order.
 */
#include "VorellApp/Recording/RecordingCoordinator.h"

#include "VorellApp/Keys/HotkeyCenter.h"
#include "VorellApp/Recording/RecordingFrameOverlay.h"
#include "VorellApp/Recording/RecordingFrameView.h"
#include "VorellApp/Recording/RecordingToolbar.h"
#include "VorellApp/Recording/ScreenDraw.h"
#include "VorellCore/Defaults/Defaults.h"
#include "VorellCore/Phrases/PhraseChooser.h"
#include "VorellCore/Settings/SettingsStore.h"
#include "VorellCore/Sidecars/CaptureStore.h"
#include "tests/Support/FakeGlobalKeys.h"
#include "tests/Support/TemporaryFolder.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

using namespace Vorell;
using Identifier = HotkeyCenter::Identifier;
using Event = RecordingPhase::Event;

namespace {

// The recorder as the coordinator sees it; each answer comes when the check gives it.
class FakeRecorder final : public Recorder {
public:
  FakeRecorder(RecordingOptions options, std::filesystem::path url)
      : options(std::move(options)), url(std::move(url)) {}

  // Nothing starts here: the take stays in its starting state until a test calls startDone, with
  // nullopt for success or with a failure.
  void start(std::function<void(std::optional<RecorderFailure>)> done) override { startDone = std::move(done); }
  void setPaused(bool paused) override { pauses.push_back(paused); }
  void stop(std::function<void(StopResult)> done) override { stopDone = std::move(done); }
  void cancel(std::function<void()> done) override {
    // Counted at each call, since a take thrown away before its start was answered is cancelled
    // twice. A later call replaces the stored answer.
    ++cancels;
    cancelDone = std::move(done);
  }
  std::optional<std::string> missingSoundWarning() const override { return std::nullopt; }

  RecordingOptions options;
  std::filesystem::path url;
  std::function<void(std::optional<RecorderFailure>)> startDone;
  std::function<void(StopResult)> stopDone;
  std::function<void()> cancelDone;
  std::vector<bool> pauses;
  int cancels = 0;
};

// No time passes by itself; the callback runs when a test calls it through the fixture's fire.
struct FakeTimer {
  double seconds;
  bool repeats;
  std::function<void()> fire;
};

const Vorell::Display runDisplay{1, QRectF(0, 0, 1440, 900), 1};

class RecordingRunTest : public ::testing::Test {
public:
  // The checks compare notices word for word in English, so the language is fixed for as long as
  // the fixture lives.
  InterfaceLanguageOverride english{InterfaceLanguage::english};
  VorellTest::TemporaryFolder folder;
  SettingsStore settings{std::make_shared<Vorell::Defaults>(folder.path(), "settings")};
  CaptureStore store{folder / "captures"};
  // Shared with the fake that the hotkey center takes ownership of, so a test can still press keys
  // through it.
  VorellTest::FakeGlobalKeys::Shared keys;
  HotkeyCenter hotkeys{std::make_unique<VorellTest::FakeGlobalKeys>(keys)};

  // The coordinator's clock, in seconds, moved on by hand. It starts away from 0 so that a
  // startedAt of 0 can only mean that no start was noted.
  double now = 1000;
  // Weak, so the coordinator's own hold decides whether a timer lives: once it lets go, the entry
  // expires and fire skips it.
  std::vector<std::weak_ptr<FakeTimer>> timers;
  // Held here too, so a recorder outlives the session that dropped it and a late answer can still
  // be given.
  std::vector<std::shared_ptr<FakeRecorder>> recorders;
  Permission::State microphone = Permission::State::allowed;
  std::function<void()> microphoneAnswer;
  RecordingCoordinator::Answer answer;
  // What happened, in order: notices, saved videos, the quit's closure.
  std::vector<std::string> happenings;
  // Declared last and so destroyed first, ahead of the settings, store and hotkeys it was built
  // with.
  std::unique_ptr<RecordingCoordinator> coordinator;

  void SetUp() override {
    // Without the count-down, the record event makes the recorder at once. Tests that need the
    // count-down turn it on after this, before they press Record.
    settings.setShowsVideoCountdown(false);
    coordinator = std::make_unique<RecordingCoordinator>(settings, store, hotkeys, fakeSources());
    coordinator->onVideoSaved = [this](const std::filesystem::path& url) {
      happenings.push_back("saved " + url.filename().string());
    };
  }

  // The callbacks capture the fixture and read its fields at each call, so a test can change the
  // clock or the microphone's state midway. No sound warm-up is set here; the tests about it add
  // their own.
  RecordingCoordinator::Sources fakeSources() {
    RecordingCoordinator::Sources sources;
    sources.ensureScreenRecordingPermission = [] { return true; };
    sources.displays = [] { return std::vector<Vorell::Display>{runDisplay}; };
    sources.beginSelection = [this](RecordingCoordinator::Answer receiver) { answer = std::move(receiver); };
    sources.endSelection = [] {};
    sources.screenOf = [](const Vorell::Display&) { return QGuiApplication::primaryScreen(); };
    sources.compositingManagerRuns = [] { return true; };
    sources.showNotice = [this](const QString& text, NoticeKind, const MessagePlace&, double) {
      happenings.push_back("notice " + text.toStdString());
    };
    sources.startTimer = [this](double seconds, bool repeats,
                                std::function<void()> fire) -> RecordingCoordinator::Timer {
      auto timer = std::make_shared<FakeTimer>(FakeTimer{seconds, repeats, std::move(fire)});
      timers.push_back(timer);
      // The returned pointer is the strong one; the list above keeps only a weak one.
      return timer;
    };
    sources.now = [this] { return now; };
    sources.microphonePermission = [this] { return microphone; };
    sources.askMicrophone = [this](std::function<void()> answered) { microphoneAnswer = std::move(answered); };
    sources.makeRecorder = [this](const RecordingOptions& options, const std::filesystem::path& url) {
      // One entry for each recorder asked for, so the size of the list tells how many takes were
      // made.
      recorders.push_back(std::make_shared<FakeRecorder>(options, url));
      return recorders.back();
    };
    return sources;
  }

  void TearDown() override {
    // The coordinator goes first, then events still posted are delivered while the settings, store
    // and hotkeys exist, instead of waiting into the next test.
    coordinator.reset();
    QCoreApplication::sendPostedEvents();
  }

  void chooseArea(const QRectF& rect = QRectF(100, 100, 800, 600)) {
    coordinator->recordCommand();
    ASSERT_TRUE(answer);
    // The slot is emptied before the callback runs, so an answer is given once and anything the
    // coordinator stores during the call is kept. The recorder's answers below are given the same
    // way.
    std::exchange(answer, nullptr)(CaptureTarget::region(runDisplay.id, rect));
    ASSERT_NE(coordinator->session(), nullptr);
  }

  // The area chosen, Record pressed and the recorder's start answered.
  void startRecording() {
    chooseArea();
    coordinator->handleRecordingEvent(Event::record);
    // Holds for the first take of a test only; a second take has to go through its steps by hand.
    ASSERT_EQ(recorders.size(), 1u);
    std::exchange(recorders.back()->startDone, nullptr)(std::nullopt);
  }

  // Needs a session. After a take has ended, check coordinator->session() against nullptr instead.
  RecordingPhase phase() const { return coordinator->session()->phase; }
  const RecordingCoordinator::Session& session() const { return *coordinator->session(); }

  // Fires the live timers that are one-shot (repeats false) or repeating (repeats true).
  int fire(bool repeats) {
    int fired = 0;
    // Gathered before any is fired, because a callback may start a timer and so grow the list
    // being walked; that new timer waits for the next call. Holding them here also keeps a timer
    // alive while its own callback drops it. A one-shot timer is not retired after firing: it goes
    // when the coordinator lets go of it.
    std::vector<std::shared_ptr<FakeTimer>> live;
    for (const auto& weak : timers) {
      if (auto timer = weak.lock(); timer && timer->repeats == repeats) live.push_back(timer);
    }
    for (const auto& timer : live) {
      auto fire = timer->fire;
      fire();
      ++fired;
    }
    return fired;
  }

  QString timeShown() const { return session().toolbar->timeLabel()->text(); }
};

TEST_F(RecordingRunTest, CountsThreeTwoOneThenStartsTheRecorder) {
  settings.setShowsVideoCountdown(true);
  chooseArea();

  coordinator->handleRecordingEvent(Event::record);
  // Record shows 3 at once, then each firing moves on by one: 2, 1, and empty as the recorder is
  // made. The loop also ends when no timer is left to fire, so a stuck count-down fails the check
  // instead of hanging.
  std::vector<std::optional<int>> shown{session().frame->view()->countdown()};
  while (phase() == RecordingPhase::countdown && fire(false) > 0) shown.push_back(session().frame->view()->countdown());

  EXPECT_EQ(shown, (std::vector<std::optional<int>>{3, 2, 1, std::nullopt}));
  // The phase is already recording although startDone has not been answered yet.
  EXPECT_EQ(phase(), RecordingPhase::recording);
  ASSERT_EQ(recorders.size(), 1u);
  const RecordingOptions& options = recorders[0]->options;
  EXPECT_EQ(options.region, QRectF(100, 100, 800, 600));
  EXPECT_EQ(options.outputSize, (PixelSize{800, 600}));
  ASSERT_EQ(options.includedWindows.size(), 1u) << "the drawing sheet is let into the video";
  EXPECT_EQ(options.includedWindows[0], static_cast<std::int64_t>(session().draw->sheet()->winId()));
  EXPECT_EQ(recorders[0]->url.extension(), ".mp4");
  EXPECT_TRUE(hotkeys.isRegistered(Identifier::screenDraw));
  EXPECT_FALSE(coordinator->holdsEscape()) << "Escape reaches other programs once recording runs";
}

TEST_F(RecordingRunTest, CancelDuringTheCountdownEndsAtOnceAndMakesNoRecorder) {
  settings.setShowsVideoCountdown(true);
  chooseArea();
  coordinator->handleRecordingEvent(Event::record);

  coordinator->handleRecordingEvent(Event::stop);
  EXPECT_EQ(phase(), RecordingPhase::countdown) << "stop does not cut the countdown short";
  coordinator->handleRecordingEvent(Event::cancel);
  // A tick left alive by the cancel would go on counting here, towards a recorder.
  fire(false);

  EXPECT_EQ(coordinator->session(), nullptr);
  EXPECT_TRUE(recorders.empty());
  EXPECT_TRUE(happenings.empty()) << "a cancel says nothing";
}

TEST_F(RecordingRunTest, APauseWhileStartingHoldsOnceStarted) {
  chooseArea();
  coordinator->handleRecordingEvent(Event::record);
  ASSERT_EQ(recorders.size(), 1u);

  // The recorder's start is still unanswered, so the pause has to be remembered until it is.
  coordinator->handleRecordingEvent(Event::togglePause);
  now += 1;
  std::exchange(recorders[0]->startDone, nullptr)(std::nullopt);
  now += 5;
  // Gives a running clock its chance to redraw. How many timers fired is not checked.
  fire(true);

  EXPECT_EQ(phase(), RecordingPhase::paused);
  ASSERT_FALSE(recorders[0]->pauses.empty());
  EXPECT_TRUE(recorders[0]->pauses.back()) << "the recorder is paused once it has started";
  EXPECT_EQ(session().toolbar->indicator(), RecordingToolbar::Indicator::paused);
  EXPECT_EQ(timeShown(), QStringLiteral("0:00")) << "the clock stands still while paused";
}

TEST_F(RecordingRunTest, StopWhilePausedSavesAndTheTimeLeavesThePausesOut) {
  std::vector<bool> capturing;
  coordinator->onCapturingChanged = [&](bool value) { capturing.push_back(value); };
  startRecording();

  // Recorded 3 seconds, paused 10, recorded 2: the clock has moved 15 but the label must read
  // 0:05. The repeating timer is fired so that the label catches up before it is read.
  now += 3;
  coordinator->handleRecordingEvent(Event::togglePause);
  now += 10;
  coordinator->handleRecordingEvent(Event::togglePause);
  now += 2;
  fire(true);
  const QString shown = timeShown();
  coordinator->handleRecordingEvent(Event::togglePause);
  coordinator->recordCommand();

  EXPECT_EQ(shown, QStringLiteral("0:05"));
  ASSERT_TRUE(recorders[0]->stopDone) << "the record command stops a paused recording";
  // Finished already, while the file is still being closed: the session stays until stopDone is
  // answered.
  EXPECT_EQ(phase(), RecordingPhase::finished);
  EXPECT_FALSE(session().frame->window()->isVisible()) << "the windows go at once";
  EXPECT_FALSE(hotkeys.isRegistered(Identifier::screenDraw));
  const std::filesystem::path file = recorders[0]->url;
  std::exchange(recorders[0]->stopDone, nullptr)(Recorder::Saved{file, std::nullopt});

  EXPECT_EQ(coordinator->session(), nullptr);
  EXPECT_EQ(happenings, (std::vector<std::string>{"notice Recorded " + file.filename().string(),
                                                  "saved " + file.filename().string()}));
  // Told once at the start and once at the end; the three pauses between are not reported.
  EXPECT_EQ(capturing, (std::vector<bool>{true, false}));
}

// A sound that stops is said once while recording, and again when the take is saved, with the
// frames the busy computer left out.
TEST_F(RecordingRunTest, ASoundThatStopsIsSaidOnceAndAgainInTheRecordedNotice) {
  startRecording();
  auto& recorder = *recorders[0];
  ASSERT_TRUE(recorder.onSoundLost);

  recorder.onSoundLost(MovieTrack::microphone);
  // The second report for the same track adds no notice.
  recorder.onSoundLost(MovieTrack::microphone);
  recorder.onSoundLost(MovieTrack::systemAudio);
  coordinator->recordCommand();
  const std::filesystem::path file = recorder.url;
  // The 42 is the count of frames left out, which the notice repeats.
  std::exchange(recorder.stopDone, nullptr)(Recorder::Saved{file, std::nullopt, 42});

  const std::string name = file.filename().string();
  // The recorded notice names the computer's sound first although the microphone stopped first, so
  // its order is fixed and not that of the losses.
  EXPECT_EQ(happenings, (std::vector<std::string>{
                            "notice The microphone stopped giving sound. Recording goes on without it.",
                            "notice The computer's sound stopped coming. Recording goes on without it.",
                            "notice Recorded " + name +
                                ". The computer's sound and the microphone stopped during the take. 42 frames were "
                                "left out: the computer was too busy to keep up.",
                            "saved " + name}));
}

TEST_F(RecordingRunTest, TheNextTakeSaysNothingOfTheLastOnesLostSound) {
  startRecording();
  recorders[0]->onSoundLost(MovieTrack::microphone);
  coordinator->recordCommand();
  std::exchange(recorders[0]->stopDone, nullptr)(Recorder::Saved{recorders[0]->url, std::nullopt});
  // Leaves only the second take's notices, so front() below is its recorded notice. The whole text
  // is compared, and a sentence about lost sound after the file name would fail it.
  happenings.clear();

  chooseArea();
  coordinator->handleRecordingEvent(Event::record);
  ASSERT_EQ(recorders.size(), 2u);
  std::exchange(recorders[1]->startDone, nullptr)(std::nullopt);
  coordinator->recordCommand();
  std::exchange(recorders[1]->stopDone, nullptr)(Recorder::Saved{recorders[1]->url, std::nullopt});

  EXPECT_EQ(happenings.front(), "notice Recorded " + recorders[1]->url.filename().string());
}

// The sound starts with the count-down, so that it comes from the take's first frame, and is
// let go once the recorder has started or the count-down was cancelled.
TEST_F(RecordingRunTest, TheCountdownStartsTheSoundAheadForTheRecorder) {
  settings.setShowsVideoCountdown(true);
  settings.setRecordsSystemAudio(true);
  settings.setRecordsMicrophone(false);
  std::vector<std::pair<bool, bool>> warmed;
  // Watches the handle without keeping it alive, so it expires as soon as the coordinator lets go.
  std::weak_ptr<void> held;
  // The coordinator's sources are fixed at its making: a new one with the warm-up.
  RecordingCoordinator::Sources sources = fakeSources();
  sources.warmUpSound = [&](bool computerSound, bool microphone) {
    warmed.emplace_back(computerSound, microphone);
    auto handle = std::make_shared<int>(0);
    held = handle;
    return std::shared_ptr<void>(handle);
  };
  // The new coordinator is built before the old one is destroyed. It has no onVideoSaved, so this
  // test's list would not show a saved video.
  coordinator = std::make_unique<RecordingCoordinator>(settings, store, hotkeys, std::move(sources));
  chooseArea();

  coordinator->handleRecordingEvent(Event::record);
  const bool heldDuringTheCountdown = !held.expired();
  while (phase() == RecordingPhase::countdown && fire(false) > 0) {}
  ASSERT_EQ(recorders.size(), 1u);
  // Sampled between the making of the recorder and its answer, when the sound must still be held.
  const bool heldUntilStarted = !held.expired();
  std::exchange(recorders[0]->startDone, nullptr)(std::nullopt);

  EXPECT_EQ(warmed, (std::vector<std::pair<bool, bool>>{{true, false}}));
  EXPECT_TRUE(heldDuringTheCountdown);
  EXPECT_TRUE(heldUntilStarted);
  EXPECT_TRUE(held.expired()) << "the recorder has taken what it wanted";
}

TEST_F(RecordingRunTest, ACountdownStartedOverLetsTheSoundStartedForItGo) {
  settings.setShowsVideoCountdown(true);
  settings.setRecordsMicrophone(true);
  std::weak_ptr<void> held;
  RecordingCoordinator::Sources sources = fakeSources();
  sources.warmUpSound = [&](bool, bool) {
    auto handle = std::make_shared<int>(0);
    held = handle;
    return std::shared_ptr<void>(handle);
  };
  coordinator = std::make_unique<RecordingCoordinator>(settings, store, hotkeys, std::move(sources));
  chooseArea();
  coordinator->handleRecordingEvent(Event::record);
  // An empty weak_ptr counts as expired too, so without this the last check would pass even if no
  // sound had been started.
  ASSERT_FALSE(held.expired());

  coordinator->handleRecordingEvent(Event::restart);

  EXPECT_EQ(phase(), RecordingPhase::ready);
  EXPECT_TRUE(held.expired()) << "no sound is held while the area is adjusted again";
}

TEST_F(RecordingRunTest, RestartThrowsTheTakeAwayAndKeepsTheArea) {
  startRecording();
  const QRectF area = session().frame->view()->region();

  coordinator->handleRecordingEvent(Event::restart);
  EXPECT_EQ(recorders[0]->cancels, 1);
  // The recorder and the drawing are let go at once, but the frame can't be adjusted until
  // cancelDone is answered; only then is the phase checked to be ready.
  EXPECT_EQ(session().recorder, nullptr);
  EXPECT_EQ(session().draw, nullptr);
  EXPECT_FALSE(session().frame->view()->isAdjustable()) << "the frame waits for the take to be thrown away";
  std::exchange(recorders[0]->cancelDone, nullptr)();

  EXPECT_EQ(phase(), RecordingPhase::ready);
  EXPECT_TRUE(session().frame->view()->isAdjustable());
  EXPECT_EQ(session().frame->view()->region(), area);
  EXPECT_FALSE(session().toolbar->readyBar()->isHidden());
  coordinator->handleRecordingEvent(Event::record);
  EXPECT_EQ(recorders.size(), 2u) << "the next record makes a new take";
  EXPECT_TRUE(happenings.empty());
}

TEST_F(RecordingRunTest, ALateStartOfAThrownAwayTakeIsCancelledAndTouchesNothing) {
  chooseArea();
  coordinator->handleRecordingEvent(Event::record);
  coordinator->handleRecordingEvent(Event::restart);
  std::exchange(recorders[0]->cancelDone, nullptr)();

  // Comes after the restart is complete. The answer finds its recorder no longer held, so it adds
  // a second cancel to the restart's own and must not set startedAt or start a clock.
  std::exchange(recorders[0]->startDone, nullptr)(std::nullopt);

  EXPECT_EQ(recorders[0]->cancels, 2) << "a recorder no longer held is cancelled at its answer";
  EXPECT_EQ(phase(), RecordingPhase::ready);
  EXPECT_EQ(session().startedAt, 0);
  EXPECT_EQ(fire(true), 0) << "no clock runs";
}

struct StreamFailureCase {
  const char* name;
  bool anythingWritten;
  std::string notice;
};

// RecordingRunTest already derives from ::testing::Test, so the parameter comes through
// WithParamInterface; TestWithParam would bring in a second Test base.
class StreamFailureTest : public RecordingRunTest, public ::testing::WithParamInterface<StreamFailureCase> {};

TEST_P(StreamFailureTest, EndsLikeAStop) {
  const StreamFailureCase& row = GetParam();
  startRecording();
  FakeRecorder& recorder = *recorders[0];

  // A failure midway makes the coordinator ask the recorder to stop, and the answer to that stop
  // decides the outcome: a saved file gives the recorded notice, an error the failed one.
  recorder.onFailure(RecorderFailure::screenUnreadable("the X server went away"));
  ASSERT_TRUE(recorder.stopDone);
  if (row.anythingWritten) {
    // This name differs from the one the recorder was given, which shows that the notice takes it
    // from the answer.
    std::exchange(recorder.stopDone, nullptr)(Recorder::Saved{folder / "captures" / "take.mp4", std::nullopt});
  } else {
    std::exchange(recorder.stopDone, nullptr)(RecorderFailure::of(RecordingError::nothingRecorded()));
  }

  EXPECT_EQ(coordinator->session(), nullptr);
  ASSERT_FALSE(happenings.empty());
  // rfind with position 0 matches only at the beginning, so the row's text is a prefix and the
  // reason after it is left open.
  EXPECT_EQ(happenings.front().rfind(row.notice, 0), 0u) << happenings.front();
}

INSTANTIATE_TEST_SUITE_P(Outcomes, StreamFailureTest,
                         ::testing::Values(StreamFailureCase{"Written", true, "notice Recorded take.mp4"},
                                           StreamFailureCase{"NothingWritten", false, "notice Recording failed: "}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RecordingRunTest, AQuitsClosureRunsBeforeTheNoticeAndTheSavedVideo) {
  startRecording();

  // Asks for the stop at once, but the closure waits for stopDone: it must not run while the file
  // is unfinished, nor be held up by the notice.
  coordinator->finishRecordingThen([this] { happenings.push_back("quit goes on"); });
  ASSERT_TRUE(recorders[0]->stopDone);
  std::exchange(recorders[0]->stopDone, nullptr)(Recorder::Saved{folder / "captures" / "take.mp4", std::nullopt});

  EXPECT_EQ(happenings, (std::vector<std::string>{"quit goes on", "notice Recorded take.mp4", "saved take.mp4"}));
}

TEST_F(RecordingRunTest, ACapturesFolderThatCannotBeMadeFailsAndLeavesNothing) {
  { std::ofstream blocker(folder / "blocker"); }
  // A folder can't be made beneath a plain file, so making this one fails. It is set after the
  // coordinator was built and still counts, as the folder is looked up when Record is pressed.
  store.folder = folder / "blocker" / "captures";
  chooseArea();

  coordinator->handleRecordingEvent(Event::record);

  EXPECT_EQ(coordinator->session(), nullptr);
  EXPECT_TRUE(recorders.empty());
  ASSERT_EQ(happenings.size(), 1u);
  EXPECT_EQ(happenings[0].rfind("notice Recording failed: ", 0), 0u) << happenings[0];
  EXPECT_FALSE(hotkeys.isRegistered(Identifier::screenDraw));
}

TEST_F(RecordingRunTest, ARecorderThatCannotStartIsCancelledAndSaysWhy) {
  chooseArea();
  coordinator->handleRecordingEvent(Event::record);

  std::exchange(recorders[0]->startDone, nullptr)(RecorderFailure::of(RecordingError::displayNotFound()));

  // A recorder that failed to start is cancelled all the same, and the session ends without
  // waiting for cancelDone, which is not answered here.
  EXPECT_EQ(recorders[0]->cancels, 1);
  EXPECT_EQ(coordinator->session(), nullptr);
  ASSERT_EQ(happenings.size(), 1u);
  EXPECT_EQ(happenings[0].rfind("notice Recording failed: ", 0), 0u);
}

TEST_F(RecordingRunTest, AMicrophoneNeverAskedIsAskedBeforeTheRecorderAndARefusalRecordsWithoutIt) {
  settings.setRecordsMicrophone(true);
  microphone = Permission::State::notAsked;
  chooseArea();

  coordinator->handleRecordingEvent(Event::record);
  EXPECT_TRUE(recorders.empty()) << "the recorder waits for the answer";
  // The answer carries no value, so the state is changed first; the coordinator reads the
  // permission again when called.
  microphone = Permission::State::refused;
  std::exchange(microphoneAnswer, nullptr)();

  ASSERT_EQ(recorders.size(), 1u);
  EXPECT_FALSE(recorders[0]->options.microphone);
  EXPECT_EQ(happenings, std::vector<std::string>{"notice No microphone permission; recording without the microphone"});
}

TEST_F(RecordingRunTest, DrawingTurnsOnAndOffWhileRecordingAndItsKeyGoesAtTheEnd) {
  startRecording();
  // Valid while the session holds the drawing, so it is not used after the cancel below.
  ScreenDraw& draw = *session().draw;
  EXPECT_FALSE(draw.isDrawing());
  EXPECT_TRUE(draw.sheet()->isVisible()) << "the sheet lies over the area the whole take";

  keys.press(static_cast<std::uint32_t>(Identifier::screenDraw));
  EXPECT_TRUE(draw.isDrawing());
  ASSERT_NE(draw.palette(), nullptr);
  EXPECT_TRUE(draw.palette()->isVisible());
  // Turns drawing off and hides the palette, but the palette object remains and can be asked
  // whether it is visible.
  draw.donePressed();
  EXPECT_FALSE(draw.isDrawing());
  EXPECT_FALSE(draw.palette()->isVisible());

  coordinator->handleRecordingEvent(Event::cancel);
  std::exchange(recorders[0]->cancelDone, nullptr)();
  EXPECT_EQ(coordinator->session(), nullptr);
  EXPECT_FALSE(hotkeys.isRegistered(Identifier::screenDraw));
}

}  // namespace
