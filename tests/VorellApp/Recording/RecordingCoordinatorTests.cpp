/*
 * Runs the recording coordinator from the record command up to a ready session, with the screen,
 * permission, area selection and global keys replaced by fakes. The fixture stores the function
 * that receives the chosen area; a test calls it to stand for the user's choice, and the
 * coordinator then opens a session with a frame, a toolbar and its keys. The tests check the area
 * after limits and presets, the ways a session ends, and that no window or key is left over.
 * Windows are deleted through posted events, so those must be delivered before counting what
 * remains.
 */
#include "VorellApp/Recording/RecordingCoordinator.h"

#include "VorellApp/Interface/SystemBeep.h"
#include "VorellApp/Keys/HotkeyCenter.h"
#include "VorellApp/Recording/BarPanel.h"
#include "VorellApp/Recording/RecordingFrameOverlay.h"
#include "VorellApp/Recording/RecordingFrameView.h"
#include "VorellApp/Recording/RecordingToolbar.h"
#include "VorellCore/Defaults/Defaults.h"
#include "VorellCore/Phrases/PhraseChooser.h"
#include "VorellCore/Settings/SettingsStore.h"
#include "VorellCore/Sidecars/CaptureStore.h"
#include "tests/Support/CaseName.h"
#include "tests/Support/FakeGlobalKeys.h"
#include "tests/Support/GeometryPrinting.h"
#include "tests/Support/TemporaryFolder.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGuiApplication>
#include <QLineEdit>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace Vorell;
using Identifier = HotkeyCenter::Identifier;

namespace {

// Qt's X11 interface names the X server's Display too.
using Display = Vorell::Display;

// A notice as the coordinator asked for it, without the place it was to appear at.
struct Notice {
  QString text;
  NoticeKind kind;
  double seconds;
};

// Two displays side by side, the same size in points, with scales 1 and 2. Areas in these tests
// are relative to their own display: x = 100 on retina is 100 points from its left edge, not from
// the origin at 1440.
const Display plain{1, QRectF(0, 0, 1440, 900), 1};
const Display retina{2, QRectF(1440, 0, 1440, 900), 2};

// Counts by object name. A session that is showing has one frame and one toolbar, so 2.
int visibleRecordingWindows() {
  int count = 0;
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    const QString name = widget->objectName();
    if (widget->isVisible() && (name == "recordingFrameWindow" || name == "recordingToolbar")) ++count;
  }
  return count;
}

// Hidden windows count too, so 0 means they were destroyed, which the visible count cannot tell.
int recordingWindows() {
  int count = 0;
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    const QString name = widget->objectName();
    if (name == "recordingFrameWindow" || name == "recordingToolbar") ++count;
  }
  return count;
}

// The coordinator is built on settings, store and hotkeys, so it is declared after them and
// TearDown destroys it first.
class RecordingCoordinatorTest : public ::testing::Test {
public:
  InterfaceLanguageOverride english{InterfaceLanguage::english};
  VorellTest::TemporaryFolder folder;
  SettingsStore settings{std::make_shared<Vorell::Defaults>(folder.path(), "settings")};
  CaptureStore store{folder / "captures"};
  // The key center owns the fake, while the test presses keys, refuses combinations and reads the
  // calls through this.
  VorellTest::FakeGlobalKeys::Shared keys;
  HotkeyCenter hotkeys{std::make_unique<VorellTest::FakeGlobalKeys>(keys)};

  bool permitted = true;
  int selectionsBegun = 0;
  int selectionsEnded = 0;
  // Set while a selection is open and empty otherwise. Tests take it out with std::exchange, so
  // one selection cannot be answered twice.
  RecordingCoordinator::Answer answer;
  std::vector<Notice> notices;
  std::vector<bool> activeChanges;
  int picturesAsked = 0;
  std::unique_ptr<RecordingCoordinator> coordinator;

  void SetUp() override {
    RecordingCoordinator::Sources sources;
    sources.ensureScreenRecordingPermission = [this] { return permitted; };
    sources.displays = [] { return std::vector<Display>{plain, retina}; };
    // Begins no real selection: it keeps the receiver, and the choice is made when the test calls
    // it.
    sources.beginSelection = [this](RecordingCoordinator::Answer receiver) {
      ++selectionsBegun;
      answer = std::move(receiver);
    };
    sources.endSelection = [this] {
      ++selectionsEnded;
      // An ended selection still has to answer, here with no area. The receiver is taken out
      // before it is called, so a new selection begun from inside the call would not be
      // overwritten.
      if (auto receiver = std::exchange(answer, nullptr)) receiver(std::nullopt);
    };
    // Both displays map to the primary screen, so the test needs no second monitor.
    sources.screenOf = [](const Display&) { return QGuiApplication::primaryScreen(); };
    sources.compositingManagerRuns = [] { return true; };
    sources.pictureAtStart = [this](const Display&) -> std::optional<QImage> {
      ++picturesAsked;
      return std::nullopt;
    };
    sources.showNotice = [this](const QString& text, NoticeKind kind, const MessagePlace&, double seconds) {
      notices.push_back({text, kind, seconds});
    };
    coordinator = std::make_unique<RecordingCoordinator>(settings, store, hotkeys, std::move(sources));
    coordinator->onActiveChanged = [this](bool active) { activeChanges.push_back(active); };
  }

  void TearDown() override {
    // Ending the session posts the deletion of its windows. Delivering that now keeps them out of
    // the window counts of the next test.
    coordinator.reset();
    QCoreApplication::sendPostedEvents();
  }

  // The record command, then the area chosen on a display.
  void chooseArea(const Display& display, const QRectF& rect) {
    // The ASSERT checks end this helper and not the test that called it, but they do mark the test
    // as failed.
    coordinator->recordCommand();
    ASSERT_TRUE(answer);
    std::exchange(answer, nullptr)(CaptureTarget::region(display.id, rect));
    ASSERT_NE(coordinator->session(), nullptr);
  }

  // This and toolbar() go straight through the session, so they may be called only while one is
  // open.
  QRectF area() const { return coordinator->session()->frame->view()->region(); }
  RecordingToolbar& toolbar() const { return *coordinator->session()->toolbar; }

  bool grabbed(Identifier identifier) const { return hotkeys.isRegistered(identifier); }
};

struct AreaCase {
  const char* name;
  QRectF chosen;
  QRectF expected;
};

class SessionAreaTest : public RecordingCoordinatorTest, public ::testing::WithParamInterface<AreaCase> {};

// A small area grows to 32 points on each side from its top left corner, and moves back if it
// would then leave the display.
TEST_P(SessionAreaTest, RaisesASmallAreaToTheMinimumInsideTheDisplay) {
  const AreaCase& row = GetParam();

  chooseArea(plain, row.chosen);

  EXPECT_EQ(area(), row.expected);
}

// At the right edge 1430 + 32 passes 1440, so x becomes 1440 - 32 = 1408. In the corner 890 + 32
// passes 900 as well, so y becomes 900 - 32 = 868.
INSTANTIATE_TEST_SUITE_P(
    Cases, SessionAreaTest,
    ::testing::Values(AreaCase{"asChosen", QRectF(100, 80, 640, 360), QRectF(100, 80, 640, 360)},
                      AreaCase{"tenByTen", QRectF(100, 80, 10, 10), QRectF(100, 80, 32, 32)},
                      AreaCase{"tenByTenAtTheRightEdge", QRectF(1430, 80, 10, 10), QRectF(1408, 80, 32, 32)},
                      AreaCase{"tenByTenInTheCorner", QRectF(1430, 890, 10, 10), QRectF(1408, 868, 32, 32)}),
    VorellTest::CaseName{});

TEST_F(RecordingCoordinatorTest, ASessionShowsTheFrameAndTheReadyBarAndHoldsItsKeys) {
  // With scaling down switched off, sizes are counted in the display's own pixels, so 400 × 300
  // points read 800 × 600 in the fields.
  settings.setDownsamplesHiDpiVideo(false);

  chooseArea(retina, QRectF(100, 100, 400, 300));

  EXPECT_EQ(coordinator->session()->phase, RecordingPhase::ready);
  EXPECT_EQ(visibleRecordingWindows(), 2);
  EXPECT_TRUE(coordinator->session()->frame->takesMouse());
  EXPECT_TRUE(coordinator->session()->frame->view()->isAdjustable());
  EXPECT_FALSE(toolbar().readyBar()->isHidden());
  // At the display's own scale of 2.
  EXPECT_EQ(toolbar().widthField()->text(), QStringLiteral("800"));
  EXPECT_EQ(toolbar().heightField()->text(), QStringLiteral("600"));
  // 1440 × 900 points at scale 2 hold every standard size.
  EXPECT_EQ(toolbar().presets().size(), 4u);
  EXPECT_TRUE(grabbed(Identifier::recordToggle));
  EXPECT_TRUE(grabbed(Identifier::recordCancel));
  EXPECT_TRUE(coordinator->holdsEscape());
  // A single true: going from choosing to the session must not report inactive in between.
  EXPECT_EQ(activeChanges, std::vector<bool>{true}) << "choosing hands straight over to the session";
  EXPECT_EQ(picturesAsked, 1);
}

TEST_F(RecordingCoordinatorTest, EscapeEndsTheSessionAndLeavesNoWindowOrKey) {
  chooseArea(plain, QRectF(100, 100, 400, 300));
  // Drops the calls made while the session opened, so the releases found below come from its end.
  keys.calls.clear();

  keys.press(static_cast<std::uint32_t>(Identifier::recordCancel));

  EXPECT_EQ(coordinator->session(), nullptr);
  EXPECT_FALSE(coordinator->isActive());
  EXPECT_FALSE(coordinator->holdsEscape());
  EXPECT_EQ(visibleRecordingWindows(), 0);
  for (const auto identifier : {Identifier::recordToggle, Identifier::recordCancel, Identifier::screenDraw}) {
    EXPECT_FALSE(grabbed(identifier)) << static_cast<int>(identifier);
  }
  EXPECT_NE(std::find(keys.calls.begin(), keys.calls.end(), "release 21"), keys.calls.end());
  EXPECT_NE(std::find(keys.calls.begin(), keys.calls.end(), "release 20"), keys.calls.end());
  EXPECT_EQ(activeChanges, (std::vector<bool>{true, false}));

  // The windows are hidden at once, but deleted when the posted events are delivered.
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(recordingWindows(), 0) << "the session's windows are gone, not only hidden";
}

// The button clicked belongs to the toolbar that the click brings to an end. Deleting the toolbar
// straight away would destroy the button while its click() is still running, so the deletion has
// to wait for the events delivered afterwards.
TEST_F(RecordingCoordinatorTest, TheToolbarsCancelEndsTheSessionFromInsideItsOwnClick) {
  chooseArea(plain, QRectF(100, 100, 400, 300));
  auto* cancel = toolbar().readyBar()->findChild<QAbstractButton*>(QStringLiteral("recordingReadyCancel"));
  ASSERT_NE(cancel, nullptr);

  cancel->click();
  QCoreApplication::sendPostedEvents();

  EXPECT_EQ(coordinator->session(), nullptr);
  EXPECT_EQ(recordingWindows(), 0);
}

// The command is given once to start and then again in both states. Either repeat starting a new
// selection would raise selectionsBegun to 2.
TEST_F(RecordingCoordinatorTest, RecordIsIgnoredWhileChoosingAndWhileReady) {
  coordinator->recordCommand();
  coordinator->recordCommand();
  EXPECT_EQ(selectionsBegun, 1);
  EXPECT_TRUE(coordinator->isSelecting());

  std::exchange(answer, nullptr)(CaptureTarget::region(plain.id, QRectF(10, 10, 300, 200)));
  coordinator->recordCommand();

  EXPECT_EQ(selectionsBegun, 1);
  ASSERT_NE(coordinator->session(), nullptr);
  EXPECT_EQ(coordinator->session()->phase, RecordingPhase::ready);
}

// Without permission the coordinator does not even become active, so no change is reported. A
// selection given up does report true and then false, and leaves no key held.
TEST_F(RecordingCoordinatorTest, NothingStartsWithoutPermissionOrAnAnswer) {
  permitted = false;
  coordinator->recordCommand();
  EXPECT_EQ(selectionsBegun, 0);
  EXPECT_TRUE(activeChanges.empty());

  permitted = true;
  coordinator->recordCommand();
  std::exchange(answer, nullptr)(std::nullopt);

  EXPECT_FALSE(coordinator->isActive());
  EXPECT_EQ(coordinator->session(), nullptr);
  EXPECT_EQ(activeChanges, (std::vector<bool>{true, false}));
  EXPECT_FALSE(grabbed(Identifier::recordToggle));
}

// With placed set, the size is expected to fit there and notice is not compared. Without it, the
// area must stay as it was and the notice must match.
struct FitCase {
  const char* name;
  bool downsamples;
  Display display;
  PixelSize size;
  std::optional<QRectF> placed;
  const char* notice;
};

class PresetFitTest : public RecordingCoordinatorTest, public ::testing::WithParamInterface<FitCase> {};

TEST_P(PresetFitTest, PlacesASizeThatFitsOrBeepsAndSaysWhy) {
  const FitCase& row = GetParam();
  settings.setDownsamplesHiDpiVideo(row.downsamples);
  // The area's centre is at 650, 450. A size that fits is placed round that point.
  chooseArea(row.display, QRectF(600, 400, 100, 100));
  const auto beepsBefore = systemBeepCount();

  toolbar().widthField()->setText(QString::number(row.size.width));
  toolbar().heightField()->setText(QString::number(row.size.height));
  // Return in one field applies both, so the width set above is taken along.
  emit toolbar().heightField()->returnPressed();

  if (row.placed) {
    EXPECT_EQ(area(), *row.placed);
    EXPECT_TRUE(notices.empty());
    EXPECT_EQ(systemBeepCount(), beepsBefore);
  } else {
    EXPECT_EQ(area(), QRectF(600, 400, 100, 100));
    EXPECT_EQ(systemBeepCount(), beepsBefore + 1);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices.front().text, QString::fromUtf8(row.notice));
    EXPECT_EQ(notices.front().kind, NoticeKind::warning);
    EXPECT_EQ(notices.front().seconds, 3);
  }
  // The fields show the area as it now is, in pixels at the recording's scale.
  const double scale = row.downsamples ? 1 : row.display.scale;
  // After a refusal the field goes back from the typed size to the area's own: 100 points read 200
  // on retina at its own scale, and 100 when scaled down.
  EXPECT_EQ(toolbar().widthField()->text(), QString::number(std::lround(area().width() * scale)));
}

// At scale 2, 1920 × 1080 pixels are 960 × 540 points, and 650 - 480 = 170, 450 - 270 = 180.
// Scaled down, the same size needs 1920 points and the display has 1440. The smallest side is 2
// points, so 2 pixels at scale 1 and 4 at scale 2, which is why 600 × 3 is refused on retina.
INSTANTIATE_TEST_SUITE_P(
    Cases, PresetFitTest,
    ::testing::Values(
        FitCase{"hidpiAtItsOwnScale", false, retina, {1920, 1080}, QRectF(170, 180, 960, 540), ""},
        FitCase{"hidpiScaledDown",
                true,
                retina,
                {1920, 1080},
                std::nullopt,
                "This screen has no room for 1920 × 1080 (it fits with HiDPI scaling switched off in Settings)"},
        FitCase{
            "tooSmallWithoutHiDPI", true, plain, {1920, 1080}, std::nullopt, "This screen has no room for 1920 × 1080"},
        FitCase{"fits", true, plain, {640, 480}, QRectF(330, 210, 640, 480), ""},
        // A size too small has words of its own, not the screen's lack of room.
        FitCase{"oneWide",
                true,
                plain,
                {1, 600},
                std::nullopt,
                "1 × 600 is too small: a video is at least 2 pixels on each side"},
        FitCase{"underTwoPointsAtDoubleScale",
                false,
                retina,
                {600, 3},
                std::nullopt,
                "600 × 3 is too small: a video is at least 4 pixels on each side"}),
    VorellTest::CaseName{});

// Ending the selection makes the fake answer with no area, and the work handed over still runs,
// once, before the call returns.
TEST_F(RecordingCoordinatorTest, FinishingWhileChoosingEndsTheSelectionFirst) {
  coordinator->recordCommand();
  int finished = 0;

  coordinator->finishRecordingThen([&] { ++finished; });

  EXPECT_EQ(selectionsEnded, 1);
  EXPECT_FALSE(coordinator->isSelecting());
  EXPECT_EQ(finished, 1);
}

// With no session the function runs at once. With a ready one, the session is cancelled first, so
// the function already finds session() null and can rely on recording being over.
TEST_F(RecordingCoordinatorTest, FinishingAReadySessionCancelsItAndThenRuns) {
  int finished = 0;
  coordinator->finishRecordingThen([&] { ++finished; });
  EXPECT_EQ(finished, 1) << "without a session at once";
  chooseArea(plain, QRectF(100, 100, 400, 300));

  coordinator->finishRecordingThen([&] {
    ++finished;
    EXPECT_EQ(coordinator->session(), nullptr) << "the session ended before";
  });

  EXPECT_EQ(finished, 2);
  EXPECT_FALSE(coordinator->isActive());
  EXPECT_FALSE(grabbed(Identifier::recordCancel));
}

// A key that another program holds must not prevent the session: chooseArea still finds one, just
// without Escape. Entering the ready phase asks for the key again, which succeeds once it is no
// longer refused.
TEST_F(RecordingCoordinatorTest, ARefusedEscapeIsTriedAgainAtTheNextReadyPhase) {
  keys.refused.push_back(KeyCombo{53, {}});
  chooseArea(plain, QRectF(100, 100, 400, 300));
  EXPECT_FALSE(coordinator->holdsEscape());

  keys.refused.clear();
  coordinator->enterReady();

  EXPECT_TRUE(coordinator->holdsEscape());
  EXPECT_TRUE(grabbed(Identifier::recordCancel));
}

}  // namespace
