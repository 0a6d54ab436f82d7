/*
 * Checks how an update centre starts its updater, holds back an update found on schedule, reminds
 * about it, puts it away and retries a failed look. make() builds the centre on a fake updater and
 * fake windows, then swaps in a hand-moved clock and timers, so it has to run before a fixture
 * test touches center. The fakes never call back by themselves: a test plays the updater through
 * center->watch and center->windows, plays the user through standard->lastReply, and lets time
 * pass with moveClockTo(). Results are read from counters and from the reminders' own state.
 */
#include "tests/Support/CaseName.h"
#include "tests/VorellApp/LogWatch.h"
#include "VorellApp/Updates/UpdateCenter.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace Vorell;
using VorellPlatform::CheckKind;
using VorellPlatform::FoundUpdate;
using VorellPlatform::UpdateChoice;
using VorellPlatform::UpdateError;
using VorellPlatform::UpdateState;

namespace {

constexpr double day = UpdateHeldBack::holdTime;
const QString goodKey = QStringLiteral("11qYAYKxCrfVS/7TyWQHOg7hcvPapiMlrwIaaPcHURo=");

class FakeStandardWindows : public VorellPlatform::UpdateUserDriver {
public:
  std::vector<FoundUpdate> shown;
  // Kept so a test can answer later, even after the update was put away. It is the callback the
  // centre's windows passed down, not the one the test gave them, which lets a test see whether a
  // late answer still gets through.
  std::function<void(UpdateChoice)> lastReply;
  int dismissals = 0;

  void showFound(const FoundUpdate& update, const UpdateState&, std::function<void(UpdateChoice)> reply) override {
    shown.push_back(update);
    lastReply = std::move(reply);
  }
  void dismissInstallation() override { ++dismissals; }
  void tellOutcome(const QString&, bool) override {}
  void showInstalling(const FoundUpdate&) override {}
  void showLooking(std::function<void()>) override {}
};

// Counts requests without running a check. No cycle ever ends by itself here, so a test that needs
// an end calls cycleFinished() on the watch.
class FakeUpdater : public VorellPlatform::Updater {
public:
  // Handed back by start(). The start cases set it before make(), so that it is in place whenever
  // the centre starts the updater.
  std::optional<UpdateError> startError;
  std::map<QString, QString> headers;
  int starts = 0;
  int checks = 0;
  int backgroundChecks = 0;
  bool automatic = true;
  bool inSession = false;
  bool canCheck = true;

  void setRequestHeaders(const std::map<QString, QString>& given) override { headers = given; }
  std::optional<UpdateError> start() override {
    ++starts;
    return startError;
  }
  void checkForUpdates() override { ++checks; }
  void checkForUpdatesInBackground() override { ++backgroundChecks; }
  bool automaticallyChecksForUpdates() const override { return automatic; }
  void setAutomaticallyChecksForUpdates(bool on) override { automatic = on; }
  bool sessionInProgress() const override { return inSession; }
  bool canCheckForUpdates() const override { return canCheck; }
};

// A centre on fakes, with a clock moved by hand and timers that fire when it passes them.
class UpdateCenterTest : public ::testing::Test {
protected:
  // The moment is absolute, on the fixture's clock. The flag is shared with the cancel function
  // given to the reminders, so cancelling still works after the vector has moved its timers.
  struct Timer {
    double at;
    std::function<void()> action;
    std::shared_ptr<bool> cancelled;
  };

  std::shared_ptr<FakeStandardWindows> standard = std::make_shared<FakeStandardWindows>();
  std::shared_ptr<FakeUpdater> fake = std::make_shared<FakeUpdater>();
  int makings = 0;
  int waitingNotices = 0;
  int lookingNotices = 0;
  int changes = 0;
  bool capturing = false;
  double clock = 1000;
  std::vector<Timer> timers;
  // Declared last and so destroyed first: its callbacks capture the fixture and use the clock,
  // timers and counters above.
  std::unique_ptr<UpdateCenter> center;

  // The reminders belong to the centre, so their clock and timers can be replaced only once it
  // exists. They are reached for a missing key too, so a centre without an updater must still have
  // reminders.
  void make(std::optional<QString> key = goodKey) {
    VorellPlatform::UpdaterMaking making;
    making.standardWindows = [this](std::weak_ptr<VorellPlatform::StandardWindowsDelegate>) {
      ++makings;
      return standard;
    };
    // The driver and delegate are ignored, which is why the tests call the centre's windows and
    // watch directly.
    making.updater = [this](std::shared_ptr<VorellPlatform::UpdateUserDriver>,
                            std::weak_ptr<VorellPlatform::UpdaterDelegate>) { return fake; };
    UpdateCenter::Callbacks callbacks;
    callbacks.sayWaiting = [this] { ++waitingNotices; };
    callbacks.sayLooking = [this] { ++lookingNotices; };
    callbacks.changed = [this] { ++changes; };
    // Read at call time, so a test can turn capturing on after make(). The reminders' isCapturing
    // is deliberately not replaced below; the due tick test depends on this path.
    callbacks.isCapturing = [this] { return capturing; };
    center = UpdateCenter::make(
        UpdateBundle{std::move(key), QStringLiteral("https://example.org/feed.xml"), QStringLiteral("2.0")}, callbacks,
        making);
    auto& reminders = *center->reminders;
    reminders.now = [this] { return clock; };
    reminders.after = [this](double seconds, std::function<void()> action) {
      auto cancelled = std::make_shared<bool>(false);
      timers.push_back({clock + seconds, std::move(action), cancelled});
      // Cancelling only marks the timer. It stays in the vector, and the firing loop and the
      // pending count pass over it.
      return [cancelled] { *cancelled = true; };
    };
    // Everything fits until a test says otherwise.
    reminders.isActive = [] { return true; };
    reminders.hasWindowsOfItsOwn = [] { return true; };
    reminders.isAnswering = [] { return false; };
    reminders.isOfItsOwnAsking = [] { return false; };
  }

  // A fired timer is marked cancelled as well, so this counts those still waiting to fire.
  int pendingTimers() const {
    return static_cast<int>(
        std::count_if(timers.begin(), timers.end(), [](const Timer& timer) { return !*timer.cancelled; }));
  }

  // Jumps straight to the moment, then fires what is due, in the order of arming rather than of
  // due times. A timer armed by an action counts from the new clock: one re-armed for a day at
  // 1000 + day is due at 1000 + 2 * day, so a single jump does not fire it too.
  void moveClockTo(double moment) {
    clock = moment;
    for (bool fired = true; fired;) {
      fired = false;
      for (size_t index = 0; index < timers.size(); ++index) {
        if (*timers[index].cancelled || timers[index].at > clock) continue;
        *timers[index].cancelled = true;
        // Copied, and the scan started over afterwards, because the action may arm another timer
        // and so reallocate the vector under a reference or index. Marking the timer before the
        // call keeps it from firing twice.
        const auto action = timers[index].action;
        action();
        fired = true;
        break;
      }
    }
  }

  // The false answer means the centre takes over showing the update. This is what begins the hold
  // and arms its timer, at the clock's present value.
  void scheduledUpdateFound() {
    EXPECT_FALSE(center->reminders->shouldShowScheduledUpdate({QStringLiteral("2.1"), QStringLiteral("310")}, {}));
  }
};

// Having no key is an ordinary state, not a fault: not even the standard windows are made,
// checkNow() does nothing and the log stays silent.
TEST_F(UpdateCenterTest, WithoutAKeyThereIsNoUpdater) {
  VorellTest::LogWatch log;

  make(std::nullopt);
  center->checkNow();

  EXPECT_EQ(center->updater, nullptr);
  EXPECT_FALSE(center->isReady());
  EXPECT_EQ(makings, 0);
  EXPECT_EQ(fake->checks, 0);
  EXPECT_TRUE(log.newLines().empty());
}

struct StartFaultCase {
  const char* name;
  const char* key;
  std::optional<UpdateError> startError;
  const char* line;
  // How often the updater was asked to start: 0 when the key is turned down beforehand, 1 when the
  // updater itself refuses.
  int starts;
  friend void PrintTo(const StartFaultCase& row, std::ostream* out) { *out << row.name; }
};

class UpdateCenterStartTest : public UpdateCenterTest, public ::testing::WithParamInterface<StartFaultCase> {};

TEST_P(UpdateCenterStartTest, AFailedStartLogsOneLineAndIsNotReady) {
  // Watching begins before make(), so that lines written while the centre is being built are
  // counted.
  VorellTest::LogWatch log;
  fake->startError = GetParam().startError;

  make(QString::fromLatin1(GetParam().key));
  center->checkNow();

  EXPECT_FALSE(center->isReady());
  EXPECT_EQ(fake->starts, GetParam().starts);
  EXPECT_EQ(fake->checks, 0);
  std::vector<std::string> lines = log.newLines();
  const auto matching = std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
    return line.find("Updates could not be started: ") != std::string::npos;
  });
  // Exactly one line, though checkNow() was also called: asking for a check after a failed start
  // must not log the fault again.
  EXPECT_EQ(matching, 1);
  const std::string expected = GetParam().line;
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                          [&expected](const std::string& line) { return line.find(expected) != std::string::npos; }));
}

INSTANTIATE_TEST_SUITE_P(Cases, UpdateCenterStartTest,
                         ::testing::Values(StartFaultCase{"shortKey", "c2hvcnQ=", std::nullopt,
                                                          "Updates could not be started: the update-signing key", 0},
                                           StartFaultCase{"updaterRefuses",
                                                          "11qYAYKxCrfVS/7TyWQHOg7hcvPapiMlrwIaaPcHURo=",
                                                          UpdateError{5, QStringLiteral("no feed reachable")},
                                                          "Updates could not be started: no feed reachable", 1}),
                         VorellTest::CaseName{});

TEST(UpdateCenterBuildTest, AKeyWithoutAnUpdaterInTheBuildLogsOneLine) {
  VorellTest::LogWatch log;

  const auto center = UpdateCenter::make(UpdateBundle{goodKey, std::nullopt, QStringLiteral("2.0")}, {}, {});

  EXPECT_FALSE(center->isReady());
  const std::vector<std::string> lines = log.newLines();
  // Asserted rather than expected, since the next line reads the first element.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("Updates could not be started: this build has no updater"), std::string::npos) << lines[0];
}

TEST_F(UpdateCenterTest, StartsWithEnglishRequestsAndChecksNowEndingTheHold) {
  make();
  // Gives the check a hold to end; without it the last three expectations would pass for a centre
  // that never touched its reminders.
  scheduledUpdateFound();

  center->checkNow();

  EXPECT_TRUE(center->isReady());
  EXPECT_EQ(fake->headers, (std::map<QString, QString>{{QStringLiteral("Accept-Language"), QStringLiteral("en")}}));
  EXPECT_EQ(fake->checks, 1);
  EXPECT_FALSE(center->reminders->held.isHeld);
  EXPECT_FALSE(center->reminders->isWatching());
  EXPECT_EQ(pendingTimers(), 0);
}

TEST_F(UpdateCenterTest, ABusyCheckNowSaysLookingAndLeavesTheHold) {
  make();
  scheduledUpdateFound();
  // A session is running and no new check can begin. The user is told that a look is under way,
  // and the hold keeps its one timer because no check has taken its place.
  fake->inSession = true;
  fake->canCheck = false;

  center->checkNow();

  EXPECT_EQ(lookingNotices, 1);
  EXPECT_EQ(fake->checks, 0);
  EXPECT_TRUE(center->reminders->held.isHeld);
  EXPECT_EQ(pendingTimers(), 1);
}

TEST_F(UpdateCenterTest, ASecondScheduledUpdateChangesNothing) {
  make();
  scheduledUpdateFound();
  moveClockTo(clock + 500);

  scheduledUpdateFound();

  EXPECT_EQ(waitingNotices, 1);
  // The second find comes at 1500, yet the hold still falls due at 1000 + day and not 1500 + day.
  // Repeated finds therefore can't keep pushing the reminder back.
  EXPECT_EQ(center->reminders->held.dueAt, 1000 + day);
  EXPECT_EQ(pendingTimers(), 1);
}

// The six conditions are listed in the order the test installs them. Apart from the row that fits,
// each row changes one condition, so a failure points at a single veto.
struct VetoCase {
  const char* name;
  bool active, windows, capturing, welcoming, answering, ownAsking;
  bool shown;
  friend void PrintTo(const VetoCase& row, std::ostream* out) { *out << row.name; }
};

class UpdateCenterVetoTest : public UpdateCenterTest, public ::testing::WithParamInterface<VetoCase> {};

TEST_P(UpdateCenterVetoTest, ActivationBringsTheUpdateUpOnlyWhenNothingStandsInTheWay) {
  const VetoCase row = GetParam();
  make();
  scheduledUpdateFound();
  auto& reminders = *center->reminders;
  // Installed after the hold has begun, so that they bear on the activation and not on how the
  // update was found.
  reminders.isActive = [row] { return row.active; };
  reminders.hasWindowsOfItsOwn = [row] { return row.windows; };
  reminders.isCapturing = [row] { return row.capturing; };
  reminders.isWelcoming = [row] { return row.welcoming; };
  reminders.isAnswering = [row] { return row.answering; };
  reminders.isOfItsOwnAsking = [row] { return row.ownAsking; };

  reminders.bringUpIfFitting();

  // Bringing the update up means asking the updater for a check, which ends the hold, the watching
  // and the timer together. A veto leaves all three as they were.
  EXPECT_EQ(fake->checks, row.shown ? 1 : 0);
  EXPECT_EQ(reminders.held.isHeld, !row.shown);
  EXPECT_EQ(reminders.isWatching(), !row.shown);
  EXPECT_EQ(pendingTimers(), row.shown ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, UpdateCenterVetoTest,
                         ::testing::Values(VetoCase{"fits", true, true, false, false, false, false, true},
                                           VetoCase{"inactive", false, true, false, false, false, false, false},
                                           VetoCase{"noWindowOfItsOwn", true, false, false, false, false, false, false},
                                           VetoCase{"capturing", true, true, true, false, false, false, false},
                                           VetoCase{"welcoming", true, true, false, true, false, false, false},
                                           VetoCase{"answering", true, true, false, false, true, false, false},
                                           VetoCase{"ownComingForward", true, true, false, false, false, true, false}),
                         VorellTest::CaseName{});

TEST_F(UpdateCenterTest, ADueTickWhileCapturingReArmsSilently) {
  make();
  scheduledUpdateFound();
  capturing = true;

  // Falls exactly on the due moment. The tick gives no notice and puts nothing away but waits
  // another whole day, to 1000 + 2 * day, where the reminder comes through once capturing is over.
  moveClockTo(1000 + day);

  EXPECT_EQ(waitingNotices, 1);
  EXPECT_EQ(standard->dismissals, 0);
  EXPECT_TRUE(center->reminders->held.isHeld);
  EXPECT_EQ(center->reminders->held.dueAt, 1000 + 2 * day);
  EXPECT_EQ(pendingTimers(), 1);
  capturing = false;
  moveClockTo(1000 + 2 * day);
  EXPECT_EQ(waitingNotices, 2);
}

TEST_F(UpdateCenterTest, ThePutAwayAnswerDismissesOnceAndLooksAnewAtTheCycleEnd) {
  make();
  std::vector<UpdateChoice> replies;
  center->windows->showFound({QStringLiteral("2.1"), QStringLiteral("310")}, UpdateState{false, 0},
                             [&replies](UpdateChoice choice) { replies.push_back(choice); });
  scheduledUpdateFound();

  moveClockTo(1000 + day);
  // The user's answer arrives after the update was already put away. It must not reach the
  // updater, so replies holds the single dismiss.
  standard->lastReply(UpdateChoice::install);
  center->watch->cycleFinished(*fake, CheckKind::background, std::nullopt);

  EXPECT_EQ(replies, std::vector<UpdateChoice>{UpdateChoice::dismiss});
  EXPECT_EQ(standard->dismissals, 1);
  EXPECT_EQ(center->windows->open, nullptr);
  EXPECT_FALSE(center->reminders->held.isHeld);
  EXPECT_EQ(pendingTimers(), 0);
  // The new look waits for cycleFinished(), as the old session has to end first. Its two flags
  // then change places: the wish for a look is cleared and the look counts as under way.
  EXPECT_EQ(fake->backgroundChecks, 1);
  EXPECT_TRUE(center->watch->lookAnewUnderWay);
  EXPECT_FALSE(center->watch->looksAnewWhenTheCycleEnds);
}

TEST_F(UpdateCenterTest, AUserAnswerClearsTheOpenUpdateSoNothingIsPutAway) {
  make();
  std::vector<UpdateChoice> replies;
  center->windows->showFound({QStringLiteral("2.1"), QStringLiteral("310")}, UpdateState{false, 0},
                             [&replies](UpdateChoice choice) { replies.push_back(choice); });
  scheduledUpdateFound();

  // Answering clears the open update, so the due tick finds nothing to dismiss. The hold goes on
  // and the tick gives a second notice instead.
  standard->lastReply(UpdateChoice::install);
  moveClockTo(1000 + day);

  EXPECT_EQ(replies, std::vector<UpdateChoice>{UpdateChoice::install});
  EXPECT_EQ(standard->dismissals, 0);
  EXPECT_TRUE(center->reminders->held.isHeld);
  EXPECT_EQ(waitingNotices, 2);
}

TEST_F(UpdateCenterTest, SkipForgetsOnlyTheSameText) {
  make();
  const FoundUpdate found{QStringLiteral("2.1"), QStringLiteral("310")};

  center->watch->foundUpdate(found);
  // Neither a skip of another update nor a dismissal of this one makes the watch forget it, so the
  // one change counted so far comes from the find.
  center->watch->choiceMade(UpdateChoice::skip, {QStringLiteral("2.2"), QStringLiteral("320")});
  center->watch->choiceMade(UpdateChoice::dismiss, found);
  EXPECT_EQ(center->watch->known.version, QStringLiteral("2.1"));
  EXPECT_EQ(changes, 1);
  center->watch->choiceMade(UpdateChoice::skip, found);

  EXPECT_FALSE(center->watch->known.version.has_value());
  EXPECT_EQ(changes, 2);
}

TEST_F(UpdateCenterTest, TheRetryLadderStopsAfterTwo) {
  make();
  const UpdateError failed{7, QStringLiteral("offline")};

  center->reminders->lookAgain();
  center->watch->cycleFinished(*fake, CheckKind::background, failed);
  // The first retry waits 600 seconds: at 599 the count is still 1, and one second later it is 2.
  // The second comes within 3600 more, making 3, and the third failure arms no timer.
  moveClockTo(clock + 599);
  const int beforeFirstWait = fake->backgroundChecks;
  moveClockTo(clock + 1);
  center->watch->cycleFinished(*fake, CheckKind::background, failed);
  moveClockTo(clock + 3600);
  center->watch->cycleFinished(*fake, CheckKind::background, failed);

  EXPECT_EQ(beforeFirstWait, 1);
  EXPECT_EQ(fake->backgroundChecks, 3);
  EXPECT_EQ(pendingTimers(), 0);
  EXPECT_EQ(center->reminders->anew.failures, 2);
}

TEST_F(UpdateCenterTest, NothingFoundIsNoFailureToRetry) {
  make();

  center->reminders->lookAgain();
  // The updater reports an empty result as an error too. Its code has to be told apart from a real
  // failure, or each look that finds nothing would be repeated.
  center->watch->cycleFinished(*fake, CheckKind::background, UpdateError{UpdateError::noUpdateFound, {}});

  EXPECT_EQ(pendingTimers(), 0);
}

TEST_F(UpdateCenterTest, BackgroundChecksAreRefusedWhileAutomaticChecksAreOff) {
  make();
  fake->automatic = false;
  // Set by hand to show that a refused background check also ends the look under way; otherwise
  // the flag would outlast a check that never ran.
  center->watch->lookAnewUnderWay = true;

  const auto background = center->watch->mayCheck(*fake, CheckKind::background);
  const auto userInitiated = center->watch->mayCheck(*fake, CheckKind::userInitiated);

  ASSERT_TRUE(background.has_value());
  EXPECT_EQ(background->code, UpdateError::userCancelled);
  EXPECT_FALSE(center->watch->lookAnewUnderWay);
  EXPECT_FALSE(userInitiated.has_value());
  center->reminders->lookAgain();
  EXPECT_EQ(fake->backgroundChecks, 0);
}

}  // namespace
