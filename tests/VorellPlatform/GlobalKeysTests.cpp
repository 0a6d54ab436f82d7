/*
 * Exercises GlobalKeys on a live X display: a combination grabbed under an id must report that id
 * once per press and stay exclusive until it is released. Another X client types the keys or
 * attempts the same grabs, since X refuses a grab only in favour of a different client. Presses
 * reach the handler through Qt's event loop, so the tests run it until the expected ones arrive
 * and then a little longer to catch surplus ones.
 */
#include "VorellPlatform/Keys/GlobalKeys.h"

#include "VorellPlatform/Capture/InputGrab.h"
#include "VorellPlatform/Keys/KeyPositions.h"
#include "tests/Support/X11TestClient.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QWindow>

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <array>
#include <memory>
#include <vector>

using namespace VorellPlatform;
using Vorell::KeyCombo;
using Modifiers = KeyCombo::Modifiers;

namespace {

using namespace VorellTest::X11Keys;
using OtherClient = VorellTest::X11TestClient;

// Runs for the full time whatever happens, which suits checks that nothing more arrives.
void processEventsFor(int milliseconds) {
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < milliseconds) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Evaluates the condition once more after the loop, so one that came true in the last round still
// counts; false means the time ran out.
template <typename Condition>
bool waitFor(Condition condition, int milliseconds = 3000) {
  QElapsedTimer timer;
  timer.start();
  while (!condition() && timer.elapsed() < milliseconds) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  return condition();
}

class GlobalKeysTest : public ::testing::Test {
protected:
  void SetUp() override {
    // DISPLAY can be set while Qt runs on another platform plugin, so both are checked.
    if (qEnvironmentVariableIsEmpty("DISPLAY") || QGuiApplication::platformName() != QStringLiteral("xcb")) {
      GTEST_SKIP() << "needs an X display";
    }
  }

  // The combination's key must have an X keycode, since the optional is dereferenced unchecked.
  // Key 122, for one, has evdev code 59 and so keycode 67.
  static xcb_keycode_t keycodeOf(const KeyCombo& combo) { return *KeyPositions::x11Keycode(combo.keyCode); }
  static std::uint16_t maskOf(const KeyCombo& combo) { return KeyPositions::x11Modifiers(combo.modifiers); }
};

struct PressCase {
  const char* name;
  KeyCombo combo;
  // Keycodes of the modifier keys to hold, which must match the modifiers in combo.
  std::vector<xcb_keycode_t> held;
  xcb_keycode_t lockKey;  // tapped before and after, so the lock is on while typing; 0 for none
  int holdMilliseconds;
  int presses = 1;
  // The handler takes the keyboard as the selection overlay does, and lets it go after
  // the key is up, so the key's release goes to the grabbing window, not to the root.
  bool handlerGrabsKeyboard = false;
};

// All typing happens in this one test, so that no other test of this program holds
// modifier keys down at the same moment.
TEST_F(GlobalKeysTest, APressedCombinationRunsItsHandlerOnce) {
  // A row's index gives its grab id, so the first is grabbed as 100 and the last as 105.
  const std::array<PressCase, 6> table{{
      {"ctrlAltShiftK",
       {40, {Modifiers::ctrl, Modifiers::alt, Modifiers::shift}},
       {leftCtrl, leftAlt, leftShift},
       0,
       0},
      {"altSuperJ", {38, {Modifiers::super, Modifiers::alt}}, {leftAlt, leftSuper}, 0, 0},
      {"withCapsLockOn", {14, {Modifiers::ctrl, Modifiers::alt}}, {leftCtrl, leftAlt}, capsLock, 0},
      {"withNumLockOn", {122, {Modifiers::ctrl, Modifiers::shift}}, {leftCtrl, leftShift}, numLock, 0},
      {"heldThroughRepeats", {16, {Modifiers::ctrl, Modifiers::alt}}, {leftCtrl, leftAlt}, 0, 1500},
      {"heldWhileTheHandlerGrabsTheKeyboard",
       {38, {Modifiers::super, Modifiers::alt}},
       {leftAlt, leftSuper},
       0,
       400,
       6,
       true},
  }};
  auto keys = GlobalKeys::forSession();
  std::vector<std::uint32_t> pressed;
  bool grabsKeyboard = false;
  int keyboardGrabs = 0;
  QWindow grabber;
  grabber.setGeometry(10, 10, 40, 40);
  grabber.show();
  // X refuses a keyboard grab on a window that is not viewable, so the test waits until this one
  // is on screen.
  ASSERT_TRUE(waitFor([&] { return grabber.isExposed(); }));
  std::unique_ptr<InputGrab> grab;
  keys->setPressHandler([&](std::uint32_t id) {
    pressed.push_back(id);
    if (!grabsKeyboard) return;
    grab = InputGrab::take(grabber.winId());
    // Counting the grabs that really got the keyboard proves that the last row tested what it
    // claims to.
    if (grab && grab->holdsKeyboard()) ++keyboardGrabs;
  });
  OtherClient user;

  for (std::uint32_t id = 0; id < table.size(); ++id) {
    const auto& row = table[id];
    SCOPED_TRACE(row.name);
    pressed.clear();
    keyboardGrabs = 0;
    grabsKeyboard = row.handlerGrabsKeyboard;
    ASSERT_TRUE(keys->grab(100 + id, row.combo));

    for (int press = 1; press <= row.presses; ++press) {
      // An active lock adds its bit to the state of the key event, and a passive grab matches
      // exact modifiers only. The press is therefore seen only if the lock variants were grabbed
      // too. The second tap switches the lock off again for the next row.
      if (row.lockKey) user.tap(row.lockKey);
      user.type(row.held, keycodeOf(row.combo), row.holdMilliseconds);
      if (row.lockKey) user.tap(row.lockKey);
      // Since pressed grows over the row, the third press waits for three entries. A timeout is
      // not reported here but shows up in the comparison after the loop.
      waitFor([&] { return pressed.size() >= static_cast<std::size_t>(press); });
      // Gives a key repeat or a duplicate report time to arrive and spoil the count.
      processEventsFor(200);
      grab.reset();
    }

    // The row held for 1500 ms expects a single 104 despite the repeats; the last row expects 105
    // six times.
    EXPECT_EQ(pressed, std::vector<std::uint32_t>(static_cast<std::size_t>(row.presses), 100 + id));
    EXPECT_EQ(keyboardGrabs, row.handlerGrabsKeyboard ? row.presses : 0);
    // altSuperJ, the last row and the part after the loop share one combination, so it has to be
    // given back before its next grab under another id.
    keys->release(100 + id);
  }

  // A keyboard grab of ours (the selection overlay's) takes every key from the server, our
  // combinations too: they stay shortcuts, also one that waits there until the grab has
  // ended (Esc and the shortcut again, faster than the program handles the Esc).
  const KeyCombo combo{38, {Modifiers::super, Modifiers::alt}};
  pressed.clear();
  grabsKeyboard = false;
  ASSERT_TRUE(keys->grab(200, combo));
  for (const bool letGoFirst : {false, true}) {
    SCOPED_TRACE(letGoFirst ? "the grab ends before the presses are handled" : "the grab holds");
    grab = InputGrab::take(grabber.winId());
    ASSERT_TRUE(grab && grab->holdsKeyboard());
    user.type({leftAlt, leftSuper}, keycodeOf(combo));
    // Both presses are typed before any event is processed, so in the second pass they are still
    // waiting when the grab ends.
    user.type({leftAlt, leftSuper}, keycodeOf(combo));
    if (letGoFirst) grab.reset();
    processEventsFor(300);
    grab.reset();
    EXPECT_EQ(pressed, (std::vector<std::uint32_t>{200, 200}));
    pressed.clear();
  }
  keys->release(200);
}

TEST_F(GlobalKeysTest, ACombinationAnotherClientHoldsIsRefusedWithoutHalfAGrab) {
  const KeyCombo combo{45, {Modifiers::ctrl, Modifiers::alt, Modifiers::shift}};
  OtherClient other;
  // Takes only the Caps Lock variant, so a grab of all variants can succeed in part before it
  // meets this one.
  ASSERT_TRUE(other.grab(keycodeOf(combo), maskOf(combo) | capsLockMask));
  auto keys = GlobalKeys::forSession();

  bool granted = keys->grab(1, combo);
  // Given up before the checks, so any variant still taken afterwards could only be a leftover of
  // the refused grab.
  other.ungrab(keycodeOf(combo), maskOf(combo) | capsLockMask);

  EXPECT_FALSE(granted);
  EXPECT_TRUE(OtherClient().canGrabEveryVariant(keycodeOf(combo), maskOf(combo)));
  EXPECT_TRUE(keys->grab(1, combo));
}

TEST_F(GlobalKeysTest, ReleasingGivesTheCombinationBack) {
  const KeyCombo combo{31, {Modifiers::ctrl, Modifiers::alt, Modifiers::shift}};
  auto keys = GlobalKeys::forSession();
  ASSERT_TRUE(keys->grab(2, combo));
  OtherClient other;

  EXPECT_FALSE(other.canGrabEveryVariant(keycodeOf(combo), maskOf(combo)));
  keys->release(2);
  // The other client asks the server itself, so release must have sent its request by the time it
  // returns.
  EXPECT_TRUE(other.canGrabEveryVariant(keycodeOf(combo), maskOf(combo)));
}

TEST_F(GlobalKeysTest, OneCombinationIsHeldOnceInTheProcess) {
  const KeyCombo combo{35, {Modifiers::ctrl, Modifiers::alt, Modifiers::shift}};
  auto first = GlobalKeys::forSession();
  auto second = GlobalKeys::forSession();
  ASSERT_TRUE(first->grab(3, combo));

  // X would accept a repeated grab from the same client, so objects sharing a connection cannot
  // count on the server to refuse this.
  EXPECT_FALSE(second->grab(4, combo));
  first->release(3);
  EXPECT_TRUE(second->grab(4, combo));
  // Destroying the object must free its combinations without a call to release.
  second.reset();
  EXPECT_TRUE(OtherClient().canGrabEveryVariant(keycodeOf(combo), maskOf(combo)));
}

TEST_F(GlobalKeysTest, AKeyWithoutAPlaceIsRefused) {
  auto keys = GlobalKeys::forSession();

  // An empty reason shows that grabbing works here, so the refusal below is due to the key alone.
  EXPECT_TRUE(keys->unavailableReason().empty());
  EXPECT_FALSE(keys->grab(5, KeyCombo{200, {Modifiers::ctrl}}));
}

}  // namespace
