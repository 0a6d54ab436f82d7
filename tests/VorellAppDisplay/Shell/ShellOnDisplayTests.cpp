/*
 * Drives the application's delegate on a live X display and checks, from outside it, that global
 * shortcuts and window stacking come out as the server and the window manager see them. The
 * shortcut tests put fake parts behind the delegate and read the calls these record, while a
 * second X client holds, probes and types combinations. The settings and capture tests run the
 * delegate's real parts on real windows, whose order is read back from window snapshots. Since the
 * server and the window manager answer later, a step is usually followed by a wait on a condition
 * before the next one relies on it.
 */
#include "VorellApp/Capture/CaptureCoordinator.h"
#include "VorellApp/Capture/SelectionOverlay.h"
#include "tests/Support/DelegateTestSupport.h"
#include "VorellApp/Interface/NoticeCenter.h"
#include "VorellCore/Phrases/PhraseChooser.h"
#include "VorellApp/Shell/AppDelegate.h"
#include "VorellApp/Shell/AppParts.h"
#include "VorellApp/Shell/OwnWindowOrder.h"
#include "VorellApp/Shell/WindowsAside.h"
#include "VorellApp/Settings/SettingsWindowController.h"
#include "tests/Support/X11TestClient.h"
#include "tests/VorellAppDisplay/DisplayTestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMainWindow>
#include <QThread>
#include <QWidget>

#include "VorellPlatform/Capture/CurrentWindowSnapshots.h"
#include "VorellPlatform/Display/WindowActivation.h"
#include "VorellPlatform/Keys/KeyPositions.h"
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <vector>

using namespace Vorell;
using Identifier = HotkeyCenter::Identifier;
using Modifiers = KeyCombo::Modifiers;

namespace {

// Serves Qt events between checks, so the condition can depend on work queued in this process. The
// condition is asked once more after the loop, so a change during the last pass still counts; it
// therefore runs at least twice and must stand being repeated.
bool waitFor(const std::function<bool()>& condition, int milliseconds = 5000) {
  QElapsedTimer clock;
  clock.start();
  while (!condition() && clock.elapsed() < milliseconds) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(5);
  }
  return condition();
}

// The key must have an X keycode on the current keyboard, because the result is dereferenced
// unchecked.
xcb_keycode_t keycodeOf(const KeyCombo& combo) {
  return *VorellPlatform::KeyPositions::x11Keycode(combo.keyCode);
}
std::uint16_t maskOf(const KeyCombo& combo) {
  return VorellPlatform::KeyPositions::x11Modifiers(combo.modifiers);
}

// Another X client that holds and types whole combinations.
class OtherClient : public VorellTest::X11TestClient {
public:
  bool hold(const KeyCombo& combo) { return grab(keycodeOf(combo), maskOf(combo)); }
  // Tells whether somebody else holds the combination: X refuses a key grab that another client
  // already has.
  bool canTake(const KeyCombo& combo) { return canGrabEveryVariant(keycodeOf(combo), maskOf(combo)); }
  void type(const KeyCombo& combo) {
    using namespace VorellTest::X11Keys;
    // Modifiers go down before the key, in this fixed order: Ctrl+Alt+Shift with a key gives
    // leftCtrl, leftAlt, leftShift and then that key's code.
    std::vector<xcb_keycode_t> held;
    if (combo.modifiers.contains(Modifiers::ctrl)) held.push_back(leftCtrl);
    if (combo.modifiers.contains(Modifiers::alt)) held.push_back(leftAlt);
    if (combo.modifiers.contains(Modifiers::shift)) held.push_back(leftShift);
    if (combo.modifiers.contains(Modifiers::super)) held.push_back(leftSuper);
    // The class name is needed: this one-argument type hides the inherited one, so an unqualified
    // call would not compile.
    X11TestClient::type(held, keycodeOf(combo));
  }
};

// The application's delegate over the session's own keys.
class OnDisplayDelegate {
public:
  OnDisplayDelegate() {
    auto made = std::make_unique<VorellTest::FakeParts>();
    // Taken before the move, which leaves made empty.
    parts = made.get();
    delegate = std::make_unique<AppDelegate>(settings, std::move(made));
  }

  // The order of these members matters: they are destroyed from the last to the first, so the
  // delegate goes before the settings it works on, and the folder goes last.
  VorellTest::TemporaryFolder folder;
  SettingsStore settings{std::make_shared<Vorell::Defaults>(folder.path(), "app.vorell.Vorell")};
  VorellTest::FakeParts* parts = nullptr;
  std::unique_ptr<AppDelegate> delegate;
};

class ShellOnDisplayTest : public ::testing::Test {
protected:
  void SetUp() override {
    // A skip in SetUp also keeps the test body from running.
    if (QGuiApplication::platformName() != QStringLiteral("xcb")) GTEST_SKIP() << "needs an X display";
  }
};

TEST_F(ShellOnDisplayTest, ACombinationAnotherClientHoldsIsReportedTakenAndTheOthersWork) {
  OnDisplayDelegate app;
  // Pins the language, since the notice is compared word for word below.
  InterfaceLanguageOverride english(InterfaceLanguage::english);
  const KeyCombo capture = app.settings.shortcut(ShortcutAction::imageCapture);
  OtherClient other;
  // The other client must hold the combination before registerAll, or the delegate would get it
  // first.
  ASSERT_TRUE(other.hold(capture));

  app.delegate->globalShortcuts().registerAll();
  other.type(app.settings.shortcut(ShortcutAction::captureAndMarkUp));
  waitFor([&] { return !app.parts->calls.empty(); });

  EXPECT_EQ(NoticeCenter::shared().lastNoticeText()->toStdString(),
            "The shortcut " + capture.displayText() + " is taken by another application; change it in Settings");
  EXPECT_FALSE(app.delegate->hotkeys().isRegistered(Identifier::imageCapture));
  for (auto identifier : {Identifier::captureAndMarkUp, Identifier::delayedCapture, Identifier::grabText,
                          Identifier::videoCapture, Identifier::toggleLauncher}) {
    EXPECT_TRUE(app.delegate->hotkeys().isRegistered(identifier)) << static_cast<int>(identifier);
  }
  // Comparing the whole list also shows that nothing else was called up to here.
  EXPECT_EQ(app.parts->calls, std::vector<std::string>{"captureAndMarkUp"});
}

TEST_F(ShellOnDisplayTest, AChangedShortcutGivesTheOldCombinationBack) {
  OnDisplayDelegate app;
  const KeyCombo old = app.settings.shortcut(ShortcutAction::imageCapture);
  const KeyCombo changed{40, {Modifiers::ctrl, Modifiers::alt, Modifiers::shift}};
  app.delegate->globalShortcuts().registerAll();
  OtherClient other;
  // Shows that the delegate really holds the old combination; without this, finding it free later
  // would prove nothing.
  ASSERT_FALSE(other.canTake(old));

  app.delegate->globalShortcuts().suspendAll();
  const bool freeWhileSuspended = other.canTake(old);
  app.settings.setShortcut(changed, ShortcutAction::imageCapture);
  app.delegate->globalShortcuts().applyChange();
  // The old combination is typed first. If it still worked, its call would join the one from the
  // new combination and the list would no longer be a single "capture".
  other.type(old);
  other.type(changed);
  waitFor([&] { return !app.parts->calls.empty(); });
  // The wait above ends at the first call; this gives a second one a chance to be recorded.
  QCoreApplication::processEvents(QEventLoop::AllEvents, 200);

  EXPECT_TRUE(freeWhileSuspended);
  EXPECT_TRUE(other.canTake(old));
  EXPECT_FALSE(other.canTake(changed));
  EXPECT_EQ(app.parts->calls, std::vector<std::string>{"capture"});
}

// Our windows in the window manager's stacking, front to back.
std::vector<QWidget*> stackedOf(const std::vector<QWidget*>& ours) {
  // The snapshots drive the outer loop, so the result follows the screen and not the order of the
  // argument: with A, B, C given and B, a foreign window, A on screen, it is B, A. A window that
  // is not in the snapshots is left out, which lets callers use the size to tell what is on
  // screen.
  std::vector<QWidget*> result;
  for (const auto& snapshot : VorellPlatform::currentWindowSnapshots()) {
    for (QWidget* window : ours) {
      if (window->internalWinId() == snapshot.id) result.push_back(window);
    }
  }
  return result;
}

TEST_F(ShellOnDisplayTest, WindowsAsideComeBackInTheirStackingOrder) {
  std::array<QWidget, 3> windows;
  std::vector<QWidget*> ours;
  for (std::size_t index = 0; index < windows.size(); ++index) {
    windows[index].setObjectName(QStringLiteral("asideTestWindow%1").arg(index));
    windows[index].setWindowTitle(windows[index].objectName());
    // The windows start at x 200, 260 and 320 and are 400 wide, so they overlap.
    windows[index].setGeometry(200 + static_cast<int>(index) * 60, 200, 400, 300);
    windows[index].show();
    ours.push_back(&windows[index]);
  }
  ASSERT_TRUE(waitFor([&] { return stackedOf(ours).size() == 3; }));
  // Front to back: the middle one, the first, the last; not the order of showing.
  for (QWidget* window : {&windows[2], &windows[0], &windows[1]}) {
    // The window manager raises a window it activates, whoever is in front.
    VorellPlatform::requestWindowActivation(window->windowHandle());
    // Each raise must show before the next is asked for, so the final order is certain.
    ASSERT_TRUE(waitFor([&] {
      const auto now = stackedOf(ours);
      return !now.empty() && now.front() == window;
    })) << "not raised: "
        << window->objectName().toStdString();
  }
  // The window raised last is in front: raising 2, 0, 1 gives 1, 0, 2, whereas showing order alone
  // would suggest 2, 1, 0.
  const std::vector<QWidget*> stacking{&windows[1], &windows[0], &windows[2]};
  ASSERT_EQ(stackedOf(ours), stacking);
  std::vector<QWidget*> ordered;
  for (QWidget* window : ownWindowsFrontToBack()) {
    // Keeps only this test's windows, as the process may have others.
    if (std::find(ours.begin(), ours.end(), window) != ours.end()) ordered.push_back(window);
  }
  WindowsAside aside;

  aside.putAside(ordered);
  // Waits until the windows are really gone, so the order seen after bringBack is a new one and
  // not the old one still standing.
  const bool goneFromScreen = waitFor([&] { return stackedOf(ours).empty(); });
  aside.bringBack();
  waitFor([&] { return stackedOf(ours) == stacking; });

  EXPECT_EQ(ordered, stacking);
  EXPECT_TRUE(goneFromScreen);
  EXPECT_EQ(stackedOf(ours), stacking);
}

// The settings command, with the settings window open behind another window that has the
// keyboard, brings the settings window to the front, not the window that had the keyboard.
TEST_F(ShellOnDisplayTest, TheSettingsCommandBringsAnOpenSettingsWindowInFront) {
  VorellTest::TemporaryFolder folder;
  SettingsStore settings(std::make_shared<Vorell::Defaults>(folder.path(), "app.vorell.Vorell"));
  settings.setCapturesFolder(folder.path() / "captures");
  AppDelegate delegate(settings);
  auto& parts = dynamic_cast<AppParts&>(delegate.parts());
  delegate.perform(Command::settings);
  QWidget* settingsWindow = parts.settingsWindow().window();
  ASSERT_NE(settingsWindow, nullptr);
  ASSERT_TRUE(waitFor([&] { return settingsWindow->isActiveWindow() && stackedOf({settingsWindow}).size() == 1; }));
  QWidget other;
  other.setObjectName(QStringLiteral("settingsCoveringWindow"));
  // The same geometry makes the other window cover the settings window completely.
  other.setGeometry(settingsWindow->geometry());
  other.show();
  ASSERT_TRUE(waitFor([&] { return stackedOf({settingsWindow, &other}).size() == 2; }));
  VorellPlatform::requestWindowActivation(other.windowHandle());
  ASSERT_TRUE(waitFor([&] { return other.isActiveWindow() && stackedOf({settingsWindow, &other}).front() == &other; }));

  // The checks below use the pointer from the first command, so the window already open has to
  // come forward; a second one would not do.
  delegate.perform(Command::settings);
  const bool inFront = waitFor([&] {
    return settingsWindow->isActiveWindow() && stackedOf({settingsWindow, &other}).front() == settingsWindow;
  });

  EXPECT_TRUE(inFront);
  // Nothing takes it back afterwards.
  VorellTest::settle();
  EXPECT_EQ(stackedOf({settingsWindow, &other}).front(), settingsWindow);
  EXPECT_TRUE(settingsWindow->isActiveWindow());
}

// The capture command reaches one coordinator whose busy state the delegate follows:
// the own windows leave the screen while the selection is open and come back after.
TEST_F(ShellOnDisplayTest, ACaptureSetsTheOwnWindowsAsideUntilItEnds) {
  VorellTest::TemporaryFolder folder;
  SettingsStore settings(std::make_shared<Vorell::Defaults>(folder.path(), "app.vorell.Vorell"));
  settings.setCapturesOwnWindows(false);
  settings.setDetectsWindowParts(false);
  settings.setCapturesFolder(folder.path() / "captures");
  AppDelegate delegate(settings);
  auto& parts = dynamic_cast<AppParts&>(delegate.parts());
  QWidget window;
  window.setObjectName(QStringLiteral("captureAsideTestWindow"));
  window.setGeometry(300, 300, 400, 300);
  window.show();
  ASSERT_TRUE(waitFor([&] { return stackedOf({&window}).size() == 1; }));

  delegate.perform(Command::capture);
  // Read with no events served since the command, so the busy state, the overlay and the hiding
  // must all be in place when perform returns.
  const bool busy = delegate.parts().commandState().captureBusy;
  const bool overlayOpen = parts.coordinator().overlay() && parts.coordinator().overlay()->isOpen();
  const bool visibleDuringCapture = window.isVisible();
  CaptureCoordinator* first = &parts.coordinator();
  // A second capture during the first must leave the coordinator in place; comparing addresses is
  // sound because the first is still in use.
  delegate.perform(Command::capture);
  const bool sameCoordinator = first == &parts.coordinator();
  // Ends the selection without a choice, which has to clear the busy state and bring the window
  // back.
  parts.coordinator().overlay()->endSelection(std::nullopt);
  waitFor([&] { return !delegate.parts().commandState().captureBusy; });

  EXPECT_TRUE(busy);
  EXPECT_TRUE(overlayOpen);
  EXPECT_FALSE(visibleDuringCapture);
  EXPECT_TRUE(sameCoordinator);
  EXPECT_FALSE(delegate.parts().commandState().captureBusy);
  EXPECT_TRUE(window.isVisible());
  // isVisible is only Qt's view; this waits until the window is in the window manager's stacking
  // again.
  EXPECT_TRUE(waitFor([&] { return stackedOf({&window}).size() == 1; }));
}

}  // namespace
