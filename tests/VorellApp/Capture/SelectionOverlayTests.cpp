/*
 * Runs a SelectionOverlay against faked displays, pointer, pictures and global keys, and checks
 * what it shows, which keys it holds and what it answers. SetUp wires the fakes to fixture
 * members, so a test sets those members first and then calls begin(), which opens the overlay and
 * collects its answers. Input arrives either through press(), which plays a global hotkey, or as
 * Qt events sent straight to a view. Windows and views are deleted through Qt's deferred deletion,
 * so tests about their lifetime flush those events before looking at their pointers. Two
 * parameterised suites cover the ways a selection ends and the pictures it draws on.
 */
#include "VorellApp/Capture/OverlayView.h"
#include "VorellApp/Capture/SelectionOverlay.h"
#include "tests/Support/CaseName.h"
#include "VorellApp/Keys/HotkeyCenter.h"
#include "VorellApp/OwnWindows/ComeForward.h"
#include "VorellCore/Settings/SettingsStore.h"
#include "tests/Support/Eventually.h"
#include "tests/Support/TemporaryFolder.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QWidget>

#include "VorellCore/Defaults/Defaults.h"
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <vector>

using namespace Vorell;
using Identifier = HotkeyCenter::Identifier;

namespace {

// Keys that always grab and remember what is held, with the press handler to call.
class HeldKeys final : public VorellPlatform::GlobalKeys {
public:
  // Lives outside HeldKeys because the HotkeyCenter owns that object through a unique_ptr; the
  // test reads the held ids and calls the handler from here.
  struct Shared {
    std::set<std::uint32_t> held;
    PressHandler handler;
  };
  // Keeps a reference, so the Shared must outlive the HotkeyCenter that owns this object. The
  // fixture sees to that by declaring keys before hotkeys.
  explicit HeldKeys(Shared& shared) : shared_(shared) {}
  std::string unavailableReason() const override { return {}; }
  // Succeeds for an id that is not held yet; a second grab of the same id without a release
  // returns false, because insert reports a duplicate.
  bool grab(std::uint32_t id, KeyCombo) override { return shared_.held.insert(id).second; }
  void release(std::uint32_t id) override { shared_.held.erase(id); }
  void setPressHandler(PressHandler handler) override { shared_.handler = std::move(handler); }

private:
  Shared& shared_;
};

// The two displays lie side by side: the first covers x from 0 to 1440 at scale 2, the second
// starts at x 1440 at scale 1. The expected numbers in the tests below come from these frames.
const Display primary{1, QRectF(0, 0, 1440, 900), 2};
const Display second{2, QRectF(1440, 0, 800, 600), 1};

class SelectionOverlayTest : public ::testing::Test {
public:
  VorellTest::TemporaryFolder folder;
  // Settings are written inside the temporary folder, so a flipped setting does not reach another
  // test. The folder is declared first and therefore destroyed after the store.
  SettingsStore settings{std::make_shared<Vorell::Defaults>(folder.path(), "settings")};
  HeldKeys::Shared keys;
  HotkeyCenter hotkeys{std::make_unique<HeldKeys>(keys)};
  std::vector<Display> displays{primary, second};
  // Lies on the second display, 60 to the right of its left edge, so tests can tell the display
  // under the pointer from the first in the list.
  std::optional<QPointF> pointer = QPointF(1500, 100);
  bool compositing = false;
  std::vector<std::uint32_t> pictured;
  // Grows by one for each call of the completion, so its size shows whether a selection answered
  // twice or not at all. An empty optional inside it is an answer too: nothing was chosen.
  std::vector<std::optional<CaptureTarget>> answers;
  std::unique_ptr<SelectionOverlay> overlay;

  void SetUp() override {
    SelectionOverlay::Sources sources;
    // The lambdas read the fixture's members when called, not now, so a test may still change
    // displays, pointer or compositing before it calls begin().
    sources.displays = [this] { return displays; };
    sources.windowSnapshots = [] { return std::vector<WindowSnapshot>{{30, QRectF(100, 100, 400, 300), 0, 77, 1}}; };
    sources.pointer = [this] { return pointer; };
    sources.pictureOf = [this](const Display& display) -> std::optional<QImage> {
      pictured.push_back(display.id);
      // The picture is in pixels, frame size times scale: 2880 by 1800 for the first display, 800
      // by 600 for the second.
      QImage picture((display.frame.size() * display.scale).toSize(), QImage::Format_RGB32);
      picture.fill(Qt::darkCyan);
      return picture;
    };
    sources.compositingManagerRuns = [this] { return compositing; };
    // Tests send their events directly to the widgets, so they do not depend on a grab of the real
    // keyboard and pointer.
    sources.grabsInput = false;
    overlay = std::make_unique<SelectionOverlay>(hotkeys, settings, std::move(sources));
  }
  // Closed windows go on the next turn of the loop; without one they would outlive the
  // test and their going would disturb the next test's windows.
  void TearDown() override {
    overlay.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  void begin(std::optional<std::map<std::uint32_t, QImage>> frozen = std::nullopt) {
    overlay->beginSelection(std::move(frozen), std::nullopt,
                            [this](std::optional<CaptureTarget> answer) { answers.push_back(answer); });
  }
  // Calls the registered handler directly and does not look at whether the id is held, so a
  // handler must have been set before.
  void press(Identifier identifier) { keys.handler(static_cast<std::uint32_t>(identifier)); }
  // Throws through at() when the index has no view, as after a selection has closed. The index
  // follows the order of the displays, not their ids.
  OverlayView& view(std::size_t index) { return *overlay->views().at(index); }
};

TEST_F(SelectionOverlayTest, OpensANamedWindowPerDisplayAndHoldsItsKeys) {
  begin();

  const auto windows = overlay->windows();
  ASSERT_EQ(windows.size(), 2u);
  EXPECT_EQ(windows[0]->objectName(), QStringLiteral("selectionOverlayWindow-1"));
  EXPECT_EQ(windows[1]->objectName(), QStringLiteral("selectionOverlayWindow-2"));
  EXPECT_EQ(windows[1]->geometry(), QRect(1440, 0, 800, 600));
  EXPECT_EQ(view(1).objectName(), QStringLiteral("overlayView"));
  EXPECT_TRUE(windows[0]->windowFlags().testFlag(Qt::FramelessWindowHint));
  EXPECT_TRUE(windows[0]->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  // The pointer is on the second display: its window takes the keys, its view the pointer.
  EXPECT_EQ(overlay->keyWindow(), windows[1]);
  // View coordinates start at the display's own corner: 1500 - 1440 gives 60, and y stays 100.
  EXPECT_EQ(view(1).pointer(), QPointF(60, 100));
  EXPECT_FALSE(view(0).pointer().has_value());
  EXPECT_EQ(keys.held, (std::set<std::uint32_t>{10, 11, 12}));
  EXPECT_TRUE(answers.empty());
}

// The primary display lies right of another on the root: windows are placed where Qt
// and the window manager count, from the root's corner.
TEST_F(SelectionOverlayTest, PlacesEachWindowOnItsDisplayWhenThePrimaryIsNotAtTheRootCorner) {
  SelectionOverlay::Sources sources;
  sources.displays = [] {
    return std::vector<Display>{{1, QRectF(0, 0, 960, 1080), 1}, {2, QRectF(-960, 0, 960, 1080), 1}};
  };
  // The origin is added to each frame to place its window: 0 + 960 gives 960 for the first
  // display, -960 + 960 gives 0 for the second. The displays themselves keep coordinates relative
  // to the primary.
  sources.desktopOrigin = [] { return QPointF(960, 0); };
  sources.windowSnapshots = [] { return std::vector<WindowSnapshot>{}; };
  sources.pointer = [] { return QPointF(-500, 300); };
  sources.pictureOf = [](const Display&) { return std::optional<QImage>(); };
  sources.compositingManagerRuns = [] { return true; };
  sources.grabsInput = false;
  // Replaces the overlay from SetUp, so begin() and view() work on this one, with its own sources.
  overlay = std::make_unique<SelectionOverlay>(hotkeys, settings, std::move(sources));

  begin();

  const auto windows = overlay->windows();
  ASSERT_EQ(windows.size(), 2u);
  EXPECT_EQ(windows[0]->geometry(), QRect(960, 0, 960, 1080));
  EXPECT_EQ(windows[1]->geometry(), QRect(0, 0, 960, 1080));
  EXPECT_EQ(overlay->keyWindow(), windows[1]);
  // The pointer stays in display coordinates, without the desktop origin: -500 - (-960) gives 460.
  EXPECT_EQ(view(1).pointer(), QPointF(460, 300));
}

// A QPointer turns null when its widget is destroyed, so a test can ask whether a window is gone
// without touching a dangling pointer.
std::vector<QPointer<QWidget>> watched(const std::vector<QWidget*>& widgets) {
  return {widgets.begin(), widgets.end()};
}

// The next selection soon after takes the same windows, hidden in between, each with the
// new selection's view; the old views go with the selection.
TEST_F(SelectionOverlayTest, ASelectionSoonAfterShowsItsViewsInTheLastOnesWindows) {
  begin();
  const auto first = overlay->windows();
  const std::vector<QPointer<OverlayView>> firstViews(overlay->views().begin(), overlay->views().end());
  press(Identifier::overlayCancel);
  ASSERT_EQ(answers.size(), 1u);
  for (QWidget* window : first) EXPECT_FALSE(window->isVisible());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  for (const auto& old : firstViews) EXPECT_TRUE(old.isNull()) << "a closed selection's view holds its picture";

  // The order is swapped so that reuse by position would fail: the second display, now first in
  // the list, must get back the window it had at index 1.
  displays = {second, primary};
  begin();
  // Flushing here would destroy a reused window that was still marked for deletion from the last
  // selection, and the checks below would then fail.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

  const auto windows = overlay->windows();
  ASSERT_EQ(windows.size(), 2u);
  EXPECT_EQ(windows[0], first[1]);
  EXPECT_EQ(windows[1], first[0]);
  for (std::size_t index = 0; index < windows.size(); ++index) {
    EXPECT_TRUE(windows[index]->isVisible());
    EXPECT_EQ(view(index).parentWidget(), windows[index]);
    EXPECT_TRUE(view(index).isVisible());
    EXPECT_EQ(windows[index]->objectName(), QStringLiteral("selectionOverlayWindow-%1").arg(displays[index].id));
  }
  EXPECT_EQ(overlay->keyWindow(), windows[0]);
}

// A window of a display that moved, or of a selection long ago, is not shown again; and
// none outlives the overlay.
TEST_F(SelectionOverlayTest, WindowsNotTakenAgainGo) {
  begin();
  const auto first = watched(overlay->windows());
  press(Identifier::overlayCancel);

  // The second display keeps its id and corner but grows from 800 by 600 to 1024 by 768. A
  // matching id alone must not bring the old window back.
  displays = {primary, {2, QRectF(1440, 0, 1024, 768), 1}};
  begin();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(overlay->windows().at(0), first[0].data());
  EXPECT_TRUE(first[1].isNull()) << "the moved display's window is left";
  EXPECT_EQ(overlay->windows().at(1)->geometry(), QRect(1440, 0, 1024, 768));

  const auto again = watched(overlay->windows());
  press(Identifier::overlayCancel);
  // Hidden windows are kept for a while for the next selection, so the test polls until they go.
  // Each poll flushes deferred deletions, and the check is repeated afterwards to report a timeout
  // as a failure.
  VorellTest::eventually(
      [&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return again[0].isNull() && again[1].isNull();
      },
      10000);
  EXPECT_TRUE(again[0].isNull() && again[1].isNull()) << "windows of a selection long ago are left";

  begin();
  const auto last = watched(overlay->windows());
  press(Identifier::overlayCancel);
  overlay.reset();
  // No deferred deletions are flushed after the reset, so the windows must already be destroyed
  // when the overlay's destructor returns.
  EXPECT_TRUE(last[0].isNull() && last[1].isNull()) << "windows outlive the overlay";
}

TEST_F(SelectionOverlayTest, OpeningComesForward) {
  // The request time is shared by the whole process and may be set by an earlier test, so a value
  // alone proves nothing; it has to differ from this one.
  const auto before = ownComingForward().askedAt;

  begin();

  ASSERT_TRUE(ownComingForward().askedAt.has_value());
  EXPECT_NE(ownComingForward().askedAt, before);
}

// One way to end a selection: act performs it on the fixture and answer is what the completion
// must receive. GoogleTest finds PrintTo by argument lookup and prints the name instead of the raw
// bytes.
struct WayOutCase {
  const char* name;
  std::function<void(SelectionOverlayTest&)> act;
  std::optional<CaptureTarget> answer;
  friend void PrintTo(const WayOutCase& row, std::ostream* out) { *out << row.name; }
};

class SelectionOverlayWayOutTest : public SelectionOverlayTest, public ::testing::WithParamInterface<WayOutCase> {};

// Delivers the key press at once to the given widget, whichever window has focus, which lets a
// test send a key to a view outside the key window.
void sendKey(QWidget& target, Qt::Key key, const char* text) {
  QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, QString::fromUtf8(text));
  QCoreApplication::sendEvent(&target, &event);
}

// Each position serves as both local and global, which agrees only for a widget at the desktop's
// corner, as the first display's view is. The move names no button but reports the left one as
// held, and the release reports none held, as Qt does for real drags.
void sendDrag(QWidget& target, QPointF from, QPointF to) {
  QMouseEvent down(QEvent::MouseButtonPress, from, from, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QMouseEvent moved(QEvent::MouseMove, to, to, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QMouseEvent up(QEvent::MouseButtonRelease, to, to, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&target, &down);
  QCoreApplication::sendEvent(&target, &moved);
  QCoreApplication::sendEvent(&target, &up);
}

TEST_P(SelectionOverlayWayOutTest, AnswersOnceClosesAndReleasesTheKeys) {
  const auto& row = GetParam();
  begin();

  row.act(*this);
  // Tries to answer again after the selection has ended. If that got through, answers would hold a
  // second entry for display 99, and the size check would stop the test.
  overlay->endSelection(CaptureTarget::display(99));

  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers.front(), row.answer);
  EXPECT_FALSE(overlay->isOpen());
  EXPECT_TRUE(overlay->windows().empty());
  EXPECT_TRUE(keys.held.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, SelectionOverlayWayOutTest,
    ::testing::Values(
        WayOutCase{"escapeHotKeyGivesNothing",
                   [](SelectionOverlayTest& subject) { subject.press(Identifier::overlayCancel); }, std::nullopt},
        WayOutCase{"wholeScreenKeyTakesTheDisplayUnderThePointer",
                   [](SelectionOverlayTest& subject) { subject.press(Identifier::overlayWholeScreen); },
                   CaptureTarget::display(2)},
        // The window manager gave the keys to the first display's window on mapping it; the
        // pointer, and the window chosen for the keys, are on the second.
        WayOutCase{"viewKeyFTakesTheKeyWindowsDisplay",
                   [](SelectionOverlayTest& subject) { sendKey(subject.view(0), Qt::Key_F, "f"); },
                   CaptureTarget::display(2)},
        WayOutCase{"viewKeyEscapeGivesNothing",
                   [](SelectionOverlayTest& subject) { sendKey(subject.view(1), Qt::Key_Escape, "\x1b"); },
                   std::nullopt},
        WayOutCase{"dragOnTheFirstDisplayAnswersItsRegion",
                   [](SelectionOverlayTest& subject) {
                     // The first display has scale 2, so edges fall on half units: 110.3 is 220.6
                     // pixels, which becomes 221, or 110.5. The width is then 110.5 - 10 = 100.5,
                     // and the height 60 - 10 = 50.
                     sendDrag(subject.view(0), {10, 10}, {110.3, 60});
                   },
                   CaptureTarget::region(1, QRectF(10, 10, 100.5, 50))},
        WayOutCase{"ownerEndsWithNothing",
                   [](SelectionOverlayTest& subject) { subject.overlay->endSelection(std::nullopt); }, std::nullopt}),
    VorellTest::CaseName());

TEST_F(SelectionOverlayTest, WholeScreenKeyDoesNothingWithThePointerOffEveryDisplay) {
  // Outside both frames, which end at x 2240 and y 900. The selection still opens, and the key
  // finds no display to answer with.
  pointer = QPointF(5000, 5000);
  begin();

  press(Identifier::overlayWholeScreen);

  EXPECT_TRUE(overlay->isOpen());
  EXPECT_TRUE(answers.empty());
}

TEST_F(SelectionOverlayTest, ASecondBeginIsIgnoredAndItsCompletionNeverCalled) {
  begin();
  int secondCalls = 0;

  // Ignored while the first selection is open: the cancel that follows goes to the first
  // completion alone, and this one is dropped uncalled.
  overlay->beginSelection(std::nullopt, std::nullopt, [&](std::optional<CaptureTarget>) { ++secondCalls; });
  press(Identifier::overlayCancel);

  EXPECT_EQ(overlay->views().size(), 0u);
  EXPECT_EQ(answers.size(), 1u);
  EXPECT_EQ(secondCalls, 0);
}

TEST_F(SelectionOverlayTest, EndingWhenNothingIsOpenDoesNothing) {
  overlay->endSelection(std::nullopt);

  EXPECT_TRUE(answers.empty());
  EXPECT_FALSE(overlay->isOpen());
}

TEST_F(SelectionOverlayTest, MagnifierKeyFlipsTheSavedSettingAndEveryView) {
  const bool before = settings.showsMagnifier();
  begin();

  press(Identifier::overlayToggleMagnifier);
  const bool afterOnce = settings.showsMagnifier();
  // Taken before the second flip, because the views change again with it. The first flip comes
  // from the global key, the second from the M key in one view, and both must reach the setting
  // and the other view.
  const bool viewsAfterOnce = view(0).showsMagnifier() == afterOnce && view(1).showsMagnifier() == afterOnce;
  sendKey(view(1), Qt::Key_M, "m");

  EXPECT_EQ(afterOnce, !before);
  EXPECT_TRUE(viewsAfterOnce);
  EXPECT_EQ(settings.showsMagnifier(), before);
  EXPECT_EQ(view(0).showsMagnifier(), before);
  EXPECT_TRUE(answers.empty());
}

struct PictureCase {
  const char* name;
  bool compositing;
  bool frozen;  // a frozen picture is given for the first display only
  // Ids of the displays asked for a picture, in order; empty when frozen pictures were handed in,
  // even for a display that has none among them.
  std::vector<std::uint32_t> pictured;
  bool firstShowsFrozen;
  bool secondShowsFrozen;
  bool secondMagnifies;
  // What the user chose on, as told after the answer.
  bool showedStills;
  friend void PrintTo(const PictureCase& row, std::ostream* out) { *out << row.name; }
};

class SelectionOverlayPictureTest : public SelectionOverlayTest, public ::testing::WithParamInterface<PictureCase> {};

TEST_P(SelectionOverlayPictureTest, PicturesEveryDisplayFirstAndDimsThemWhereNothingComposites) {
  const auto& row = GetParam();
  // Must be set before begin(), which is when the overlay decides between drawing the stills and
  // letting the live screen show through.
  compositing = row.compositing;
  std::optional<std::map<std::uint32_t, QImage>> frozen;
  if (row.frozen) {
    // Matches the first display in pixels: 1440 by 900 at scale 2.
    QImage picture(2880, 1800, QImage::Format_RGB32);
    picture.fill(Qt::darkRed);
    frozen = std::map<std::uint32_t, QImage>{{1, picture}};
  }

  begin(frozen);

  EXPECT_EQ(pictured, row.pictured);
  EXPECT_EQ(view(0).picture().showsFrozen(), row.firstShowsFrozen);
  EXPECT_TRUE(view(0).picture().hasMagnifiedPicture());
  EXPECT_EQ(view(1).picture().showsFrozen(), row.secondShowsFrozen);
  EXPECT_EQ(view(1).picture().hasMagnifiedPicture(), row.secondMagnifies);
  overlay->endSelection(std::nullopt);
  // Asked after the end on purpose: the overlay must still remember what it showed once its views
  // are gone.
  EXPECT_EQ(overlay->showedStills(), row.showedStills);
}

// Without compositing, both stills are drawn and magnified. With it, they are still taken but
// serve only the magnifier. In the last row only display 1 has a frozen picture, so display 2
// shows none and has nothing to magnify, yet the selection counts as made on stills.
INSTANTIATE_TEST_SUITE_P(
    Table, SelectionOverlayPictureTest,
    ::testing::Values(PictureCase{"noCompositingDrawsThePictureUnder", false, false, {1, 2}, true, true, true, true},
                      PictureCase{"compositingShowsTheLiveScreen", true, false, {1, 2}, false, false, true, false},
                      PictureCase{"frozenScreensAreNotPicturedAgain", true, true, {}, true, false, false, true}),
    VorellTest::CaseName());

}  // namespace
