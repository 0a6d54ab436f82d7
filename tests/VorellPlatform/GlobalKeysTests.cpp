#include "Keys/GlobalKeys.h"

#include "Keys/KeyPositions.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>

#include <gtest/gtest.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <array>
#include <cstdlib>
#include <vector>

using namespace VorellPlatform;
using Vorell::KeyCombo;
using Modifiers = KeyCombo::Modifiers;

namespace {

constexpr std::uint16_t capsLockMask = XCB_MOD_MASK_LOCK;
constexpr std::uint16_t numLockMask = XCB_MOD_MASK_2;

// Physical keys of the modifiers and lock keys on an evdev keyboard.
constexpr xcb_keycode_t leftCtrl = 37, leftAlt = 64, leftShift = 50, leftSuper = 133, capsLock = 66, numLock = 77;

void processEventsFor(int milliseconds) {
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < milliseconds) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Another X client: takes keys for itself and types as a user would.
class OtherClient {
public:
  OtherClient() : connection_(xcb_connect(nullptr, nullptr)) {
    root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
  }
  ~OtherClient() { xcb_disconnect(connection_); }
  OtherClient(const OtherClient&) = delete;
  OtherClient& operator=(const OtherClient&) = delete;

  bool grab(xcb_keycode_t keycode, std::uint16_t modifiers) {
    auto cookie = xcb_grab_key_checked(connection_, 0, root_, modifiers, keycode, XCB_GRAB_MODE_ASYNC,
                                       XCB_GRAB_MODE_ASYNC);
    xcb_generic_error_t* error = xcb_request_check(connection_, cookie);
    std::free(error);
    return error == nullptr;
  }
  // Whether all four lock variants of the combination can be taken now; gives them back.
  bool canGrabEveryVariant(xcb_keycode_t keycode, std::uint16_t modifiers) {
    bool all = true;
    for (std::uint16_t lock : {std::uint16_t{0}, capsLockMask, numLockMask, std::uint16_t(capsLockMask | numLockMask)}) {
      if (grab(keycode, modifiers | lock)) {
        ungrab(keycode, modifiers | lock);
      } else {
        all = false;
      }
    }
    return all;
  }
  void ungrab(xcb_keycode_t keycode, std::uint16_t modifiers) {
    xcb_ungrab_key(connection_, keycode, root_, modifiers);
    xcb_flush(connection_);
  }
  void tap(xcb_keycode_t keycode) { type({}, keycode); }
  // Holds the modifier keys, presses and releases the key, lets the modifiers go.
  // A key held long enough repeats, as the server repeats a held key.
  void type(const std::vector<xcb_keycode_t>& held, xcb_keycode_t keycode, int holdMilliseconds = 0) {
    for (auto key : held) fake(XCB_KEY_PRESS, key);
    fake(XCB_KEY_PRESS, keycode);
    if (holdMilliseconds > 0) {
      waitForServer();
      processEventsFor(holdMilliseconds);
    }
    fake(XCB_KEY_RELEASE, keycode);
    for (auto key = held.rbegin(); key != held.rend(); ++key) fake(XCB_KEY_RELEASE, *key);
    waitForServer();
  }

private:
  void fake(std::uint8_t type, xcb_keycode_t keycode) {
    xcb_test_fake_input(connection_, type, keycode, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
  }
  void waitForServer() { std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr)); }

  xcb_connection_t* connection_;
  xcb_window_t root_;
};

template <typename Condition> bool waitFor(Condition condition, int milliseconds = 3000) {
  QElapsedTimer timer;
  timer.start();
  while (!condition() && timer.elapsed() < milliseconds) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  return condition();
}

class GlobalKeysTest : public ::testing::Test {
protected:
  void SetUp() override {
    if (qEnvironmentVariableIsEmpty("DISPLAY") || QGuiApplication::platformName() != QStringLiteral("xcb")) {
      GTEST_SKIP() << "needs an X display";
    }
  }

  static xcb_keycode_t keycodeOf(const KeyCombo& combo) { return *KeyPositions::x11Keycode(combo.keyCode); }
  static std::uint16_t maskOf(const KeyCombo& combo) { return KeyPositions::x11Modifiers(combo.modifiers); }
};

struct PressCase {
  const char* name;
  KeyCombo combo;
  std::vector<xcb_keycode_t> held;
  xcb_keycode_t lockKey;  // tapped before and after, so the lock is on while typing; 0 for none
  int holdMilliseconds;
};

// All typing happens in this one test, so that no other test of this program holds
// modifier keys down at the same moment.
TEST_F(GlobalKeysTest, APressedCombinationRunsItsHandlerOnce) {
  const std::array<PressCase, 5> table{{
      {"ctrlAltShiftK", {40, {Modifiers::command, Modifiers::option, Modifiers::shift}}, {leftCtrl, leftAlt, leftShift}, 0, 0},
      {"altSuperJ", {38, {Modifiers::control, Modifiers::option}}, {leftAlt, leftSuper}, 0, 0},
      {"withCapsLockOn", {14, {Modifiers::command, Modifiers::option}}, {leftCtrl, leftAlt}, capsLock, 0},
      {"withNumLockOn", {122, {Modifiers::command, Modifiers::shift}}, {leftCtrl, leftShift}, numLock, 0},
      {"heldThroughRepeats", {16, {Modifiers::command, Modifiers::option}}, {leftCtrl, leftAlt}, 0, 1500},
  }};
  auto keys = GlobalKeys::forSession();
  std::vector<std::uint32_t> pressed;
  keys->setPressHandler([&](std::uint32_t id) { pressed.push_back(id); });
  OtherClient user;

  for (std::uint32_t id = 0; id < table.size(); ++id) {
    const auto& row = table[id];
    SCOPED_TRACE(row.name);
    pressed.clear();
    ASSERT_TRUE(keys->grab(100 + id, row.combo));

    if (row.lockKey) user.tap(row.lockKey);
    user.type(row.held, keycodeOf(row.combo), row.holdMilliseconds);
    if (row.lockKey) user.tap(row.lockKey);
    waitFor([&] { return !pressed.empty(); });
    processEventsFor(200);

    EXPECT_EQ(pressed, std::vector<std::uint32_t>{100 + id});
    keys->release(100 + id);
  }
}

TEST_F(GlobalKeysTest, ACombinationAnotherClientHoldsIsRefusedWithoutHalfAGrab) {
  const KeyCombo combo{45, {Modifiers::command, Modifiers::option, Modifiers::shift}};
  OtherClient other;
  ASSERT_TRUE(other.grab(keycodeOf(combo), maskOf(combo) | capsLockMask));
  auto keys = GlobalKeys::forSession();

  bool granted = keys->grab(1, combo);
  other.ungrab(keycodeOf(combo), maskOf(combo) | capsLockMask);

  EXPECT_FALSE(granted);
  EXPECT_TRUE(OtherClient().canGrabEveryVariant(keycodeOf(combo), maskOf(combo)));
  EXPECT_TRUE(keys->grab(1, combo));
}

TEST_F(GlobalKeysTest, ReleasingGivesTheCombinationBack) {
  const KeyCombo combo{31, {Modifiers::command, Modifiers::option, Modifiers::shift}};
  auto keys = GlobalKeys::forSession();
  ASSERT_TRUE(keys->grab(2, combo));
  OtherClient other;

  EXPECT_FALSE(other.canGrabEveryVariant(keycodeOf(combo), maskOf(combo)));
  keys->release(2);
  EXPECT_TRUE(other.canGrabEveryVariant(keycodeOf(combo), maskOf(combo)));
}

TEST_F(GlobalKeysTest, OneCombinationIsHeldOnceInTheProcess) {
  const KeyCombo combo{35, {Modifiers::command, Modifiers::option, Modifiers::shift}};
  auto first = GlobalKeys::forSession();
  auto second = GlobalKeys::forSession();
  ASSERT_TRUE(first->grab(3, combo));

  EXPECT_FALSE(second->grab(4, combo));
  first->release(3);
  EXPECT_TRUE(second->grab(4, combo));
  second.reset();
  EXPECT_TRUE(OtherClient().canGrabEveryVariant(keycodeOf(combo), maskOf(combo)));
}

TEST_F(GlobalKeysTest, AKeyWithoutAPlaceIsRefused) {
  auto keys = GlobalKeys::forSession();

  EXPECT_TRUE(keys->unavailableReason().empty());
  EXPECT_FALSE(keys->grab(5, KeyCombo{200, {Modifiers::command}}));
}

}  // namespace
