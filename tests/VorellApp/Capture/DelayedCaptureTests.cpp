/*
 * Drives a delayed capture from countdown to written file, with the screen, clock and selection
 * replaced by closures that record what the coordinator asks for. A test starts the capture, ticks
 * the badge to zero, hands over pictures through picturesDone and then chooses a target through
 * answer. Each of these callbacks is stored only when the coordinator reaches that step, so they
 * must be used in this order. The remaining tests build the countdown badge alone and check its
 * hint's size and its rendered picture.
 */
#include "VorellApp/Capture/CaptureCoordinator.h"
#include "VorellApp/Capture/CountdownBadge.h"
#include "tests/Support/QuarterPicture.h"
#include "tests/Support/TemporaryFolder.h"
#include "tests/VorellApp/KitTestSupport.h"
#include "VorellCore/Phrases/PhraseChooser.h"
#include "VorellCore/Settings/SettingsStore.h"
#include "VorellCore/Sidecars/CaptureStore.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QLayout>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

using namespace Vorell;

namespace {

const Display primary{1, QRectF(0, 0, 800, 600), 1};
const Display second{2, QRectF(800, 0, 640, 400), 2};

// A coordinator whose countdown the test ticks by hand and whose pictures it hands over.
class DelayedCaptureTest : public ::testing::Test {
public:
  // The notices are compared with English text, so the language is fixed before the coordinator is
  // built.
  InterfaceLanguageOverride english{InterfaceLanguage::english};
  // Declared ahead of settings and store, which are built from its path in declaration order.
  VorellTest::TemporaryFolder folder;
  SettingsStore settings{std::make_shared<Defaults>(folder.path(), "settings")};
  CaptureStore store{folder / "captures"};
  // An empty entry marks the end of a countdown, whether it ran out or was called off.
  std::vector<std::optional<int>> countdowns;
  std::vector<std::string> notices;
  std::vector<bool> busyChanges;
  std::vector<std::string> steps;
  std::optional<CaptureCoordinator::PictureRequest> pictureRequest;
  CaptureCoordinator::FrozenScreensTaken picturesDone;
  std::map<std::uint32_t, QImage> frozenShown;
  std::vector<WindowSnapshot> windowsShown;
  CaptureCoordinator::Answer answer;
  std::function<void()> escape;
  bool escapeHeld = false;
  // Declared last so that it is destroyed first: its closures write to the members above through
  // this.
  std::unique_ptr<CaptureCoordinator> coordinator;

  void SetUp() override {
    // The expected countdowns and the wording of the first notice rest on this 3.
    settings.setCaptureDelay(3);
    settings.setAutoCopyToClipboard(false);
    settings.setAfterCapture(AfterCapture::nothing);
    CaptureCoordinator::Sources sources;
    // Only leaves a trace, so a delayed capture that went to the live selection would show up in
    // steps.
    sources.beginSelection = [this](CaptureCoordinator::Answer) { steps.push_back("live selection"); };
    sources.ensureScreenRecordingPermission = [] { return true; };
    sources.displays = [] { return std::vector<Display>{primary, second}; };
    sources.takePicture = [](CaptureCoordinator::PictureRequest, CaptureCoordinator::PictureTaken) {};
    // Runs the closure at once, inside the caller's own call, so nothing here waits for real time.
    sources.runAfterDelay = [](double, std::function<void()> closure) { closure(); };
    // A fixed instant, 480000 hours after the epoch, so that nothing taken from the clock varies
    // between runs.
    sources.now = [] { return std::chrono::system_clock::time_point(std::chrono::hours(24 * 20000)); };
    sources.timeZone = [] { return QTimeZone::utc(); };
    sources.showNotice = [this](const QString& text, NoticeKind, const MessagePlace&, double) {
      notices.push_back(text.toStdString());
    };
    // Returns without answering. The capture stays open until the test calls picturesDone, which
    // leaves a gap in which a test can quit or choose what comes back.
    sources.pictureEveryDisplay = [this](CaptureCoordinator::PictureRequest request,
                                         CaptureCoordinator::FrozenScreensTaken done) {
      steps.push_back("pictures");
      pictureRequest = std::move(request);
      picturesDone = std::move(done);
    };
    sources.beginFrozenSelection = [this](std::map<std::uint32_t, QImage> pictures, std::vector<WindowSnapshot> windows,
                                          CaptureCoordinator::Answer given) {
      steps.push_back("frozen selection");
      frozenShown = std::move(pictures);
      windowsShown = std::move(windows);
      answer = std::move(given);
    };
    sources.holdEscape = [this](std::function<void()> cancel) {
      escape = std::move(cancel);
      escapeHeld = true;
      return true;
    };
    sources.releaseEscape = [this] { escapeHeld = false; };
    sources.yieldActivation = [this] { steps.push_back("yield"); };
    sources.closeOwnMenu = [this] {
      steps.push_back("own menu closed");
      return true;
    };
    coordinator = std::make_unique<CaptureCoordinator>(settings, store, std::move(sources));
    coordinator->onCountdown = [this](std::optional<int> seconds) { countdowns.push_back(seconds); };
    coordinator->onBusyChanged = [this](bool busy) { busyChanges.push_back(busy); };
  }

  void countToZero() {
    // The badge is fetched anew for each tick because the last tick removes it. With a delay of 3
    // the ticks report 2, 1 and then the end; a fourth would go through a null pointer.
    for (int tick = 0; tick < settings.captureDelay(); ++tick) coordinator->countdownBadge()->tick();
  }

  CaptureCoordinator::FrozenScreens bothScreens() {
    CaptureCoordinator::FrozenScreens screens;
    screens.pictures[1] = Screenshot{VorellTest::quarterPicture(800, 600), 1};
    // Pictures are keyed by display id and sized in pixels: 640 by 400 points at scale 2 makes
    // 1280 by 800.
    screens.pictures[2] = Screenshot{VorellTest::quarterPicture(1280, 800), 2};
    screens.windows.push_back(WindowSnapshot{77, QRectF(100, 100, 200, 300), 101, 4242, 1});
    return screens;
  }
};

TEST_F(DelayedCaptureTest, CountsThreeTwoOneThenPicturesAndOpensTheFrozenSelection) {
  coordinator->captureAfterDelay();
  // Read while the count runs, since the key has been released again by the end of the flow.
  const bool heldWhileCounting = escapeHeld;
  countToZero();
  // Read before the pictures are handed over, which shows that the end of the count removes the
  // badge, not the opening of the selection.
  const bool badgeGone = coordinator->countdownBadge() == nullptr;
  picturesDone(bothScreens());

  EXPECT_EQ(countdowns, (std::vector<std::optional<int>>{3, 2, 1, std::nullopt}));
  EXPECT_TRUE(heldWhileCounting);
  EXPECT_FALSE(escapeHeld);
  EXPECT_TRUE(badgeGone);
  // The own menu closes only once the pictures hold it; the live selection is never used.
  EXPECT_EQ(steps, (std::vector<std::string>{"yield", "pictures", "own menu closed", "frozen selection"}));
  ASSERT_TRUE(pictureRequest.has_value());
  EXPECT_EQ(pictureRequest->displays.size(), 2u);
  EXPECT_EQ(frozenShown.size(), 2u);
  ASSERT_EQ(windowsShown.size(), 1u);
  EXPECT_EQ(windowsShown.front().layer, 101);
  // Still busy because the frozen selection has not been answered.
  EXPECT_TRUE(coordinator->isBusy());
  EXPECT_EQ(notices.front(), "The screen freezes in 3 seconds. Open the menu now");
}

TEST_F(DelayedCaptureTest, TheChosenMenuIsCutFromTheFrozenPictureAndWritten) {
  coordinator->captureAfterDelay();
  countToZero();
  picturesDone(bothScreens());

  // The window lies on the first display, at scale 1, so its 200 by 300 points must come out as
  // 200 by 300 pixels.
  answer(CaptureTarget::window(77, QRectF(100, 100, 200, 300)));

  EXPECT_FALSE(coordinator->isBusy());
  EXPECT_EQ(busyChanges, (std::vector<bool>{true, false}));
  ASSERT_FALSE(notices.empty());
  EXPECT_TRUE(notices.back().starts_with("Captured as ")) << notices.back();
  std::vector<std::filesystem::path> written;
  for (const auto& entry : std::filesystem::directory_iterator(store.folder)) written.push_back(entry.path());
  // The whole folder is listed, so a second file beside the picture would fail here too.
  ASSERT_EQ(written.size(), 1u);
  const QImage picture(QString::fromStdString(written.front().string()));
  EXPECT_EQ(picture.size(), QSize(200, 300));
}

struct CancelCase {
  const char* name;
  // Takes the fixture by reference to its base class, which works from a test body only because
  // the fixture's members are public.
  std::function<void(DelayedCaptureTest&)> cancel;
};

TEST_F(DelayedCaptureTest, EscTheBadgeAndASecondCommandEachCallItOff) {
  const std::vector<CancelCase> cases{
      {"escape", [](DelayedCaptureTest& test) { test.escape(); }},
      {"badge", [](DelayedCaptureTest& test) { test.coordinator->countdownBadge()->onCancel(); }},
      {"secondCommand", [](DelayedCaptureTest& test) { test.coordinator->captureAfterDelay(); }},
  };
  // All rows share one coordinator, so each later row also shows that a cancelled countdown can be
  // started again.
  for (const CancelCase& row : cases) {
    countdowns.clear();
    notices.clear();
    busyChanges.clear();
    steps.clear();

    coordinator->captureAfterDelay();
    coordinator->countdownBadge()->tick();
    row.cancel(*this);
    // Lets queued events run first, so that a picture request posted late would still be counted
    // below.
    VorellTest::runEventsFor(20);

    EXPECT_EQ(countdowns, (std::vector<std::optional<int>>{3, 2, std::nullopt})) << row.name;
    EXPECT_EQ(notices.back(), "Delayed capture called off") << row.name;
    // A second command that cancelled and then started afresh would add another true here.
    EXPECT_EQ(busyChanges, (std::vector<bool>{true, false})) << row.name;
    EXPECT_EQ(coordinator->countdownBadge(), nullptr) << row.name;
    EXPECT_FALSE(escapeHeld) << row.name;
    EXPECT_EQ(std::count(steps.begin(), steps.end(), "pictures"), 0) << row.name;
  }
}

TEST_F(DelayedCaptureTest, AQuitWhilePicturingEndsIdleWithoutAWord) {
  coordinator->captureAfterDelay();
  countToZero();
  // Drops the notice from the start of the countdown, so that any left at the end came after the
  // quit.
  notices.clear();

  coordinator->beginQuitting();
  // The pictures arrive after the quit and must be dropped without opening a selection.
  picturesDone(bothScreens());

  EXPECT_FALSE(coordinator->isBusy());
  EXPECT_TRUE(notices.empty());
  EXPECT_EQ(std::count(steps.begin(), steps.end(), "frozen selection"), 0);
}

TEST_F(DelayedCaptureTest, NoPicturesEndsWithTheScreenCouldNotBeRead) {
  coordinator->captureAfterDelay();
  countToZero();

  picturesDone(CaptureCoordinator::FrozenScreens{});

  EXPECT_FALSE(coordinator->isBusy());
  EXPECT_EQ(notices.back(), "Capture failed: the screen could not be read");
}

TEST_F(DelayedCaptureTest, WithOwnWindowsInCapturesTheApplicationKeepsTheFront) {
  settings.setCapturesOwnWindows(true);

  coordinator->captureAfterDelay();

  EXPECT_EQ(std::count(steps.begin(), steps.end(), "yield"), 0);
}

TEST(CountdownBadgeTest, TheHintShrinksToEightyPointsButNeverBelowNine) {
  EXPECT_DOUBLE_EQ(countdownHintSize(60), 11);
  EXPECT_DOUBLE_EQ(countdownHintSize(80), 11);
  // The expected sizes follow 11 × 80 / width, held between 9 and 11: 88 gives 10, 60 would give
  // 14.7 and stays at 11, 200 would give 4.4 and is raised to 9.
  EXPECT_DOUBLE_EQ(countdownHintSize(88), 10);
  EXPECT_DOUBLE_EQ(countdownHintSize(200), 9);
}

// In every language the hint is laid out whole inside the glass: shrunk to 80 points where it
// is wider, but never below 9.
TEST(CountdownBadgeTest, TheHintFitsInEveryLanguage) {
  for (const InterfaceLanguage language : InterfaceLanguage::allCases()) {
    // Must be in force before the badge is built and lasts for one turn of the loop.
    InterfaceLanguageOverride shown{language};
    CountdownBadge badge(3);
    // The panel is never shown, so its style and layouts are applied by hand; without that the
    // label's width would not be the final one.
    badge.panel()->ensurePolished();
    for (QWidget* widget : badge.panel()->findChildren<QWidget*>()) {
      if (widget->layout()) widget->layout()->activate();
    }

    const QFont font = badge.hint()->font();
    const double width = QFontMetricsF(font).horizontalAdvance(badge.hint()->text());
    // A font set in points reports a pixel size of -1, so points are converted at 96 to the inch:
    // 6.75 points are 9 pixels.
    const double size = font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * 96 / 72;

    EXPECT_LE(width, badge.hint()->contentsRect().width()) << language.code();
    // A hint wider than 80 is accepted only once its size has reached the floor of 9.
    EXPECT_TRUE(width <= 80 || size == 9) << language.code() << ": " << width << " at " << size;
    EXPECT_GE(size, 9.0) << language.code();
  }
}

TEST(CountdownBadgeTest, WritesItsPictureForReviewByEye) {
  InterfaceLanguageOverride english{InterfaceLanguage::english};
  CountdownBadge badge(3);
  badge.number()->setText(QStringLiteral("3"));

  const QImage picture = VorellTest::renderedAlone(badge.panel());

  EXPECT_EQ(picture.size(), QSize(CountdownBadge::side, CountdownBadge::side));
  // The orange glass fills the middle; the margin stays clear.
  EXPECT_GT(qAlpha(picture.pixel(CountdownBadge::side / 2, 20)), 128);
  EXPECT_EQ(qAlpha(picture.pixel(2, 2)), 0);
  // The checks above do not stop the test, so the picture is saved even when one of them fails.
  picture.save(
      VorellTest::reviewFolder(QStringLiteral("shell-review")).filePath(QStringLiteral("countdown-badge.png")));
}

}  // namespace
