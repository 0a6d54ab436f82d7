/*
 * Checks the table that ties global keys to closures by a fixed identifier. Registering grabs a
 * combination through the session and keeps the closure, a press arrives as a number and runs the
 * closure kept under it, and unregistering or destroying the center releases the grab. Most tests
 * use a fake session that writes down grabs and releases in order; the last one uses the real one,
 * on a platform without X.
 */
#include "VorellApp/Keys/HotkeyCenter.h"

#include "tests/Support/CaseName.h"
#include "tests/Support/FakeGlobalKeys.h"
#include "VorellCore/Log/Log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Vorell;
using Identifier = HotkeyCenter::Identifier;
using Modifiers = KeyCombo::Modifiers;

namespace {

using VorellTest::FakeGlobalKeys;

class HotkeyCenterTest : public ::testing::Test {
protected:
  // Declared before the center and so destroyed after it: the center still releases its keys into
  // this record while it is being destroyed.
  FakeGlobalKeys::Shared session;
  std::unique_ptr<HotkeyCenter> center = std::make_unique<HotkeyCenter>(std::make_unique<FakeGlobalKeys>(session));
  std::vector<std::string> ran;

  // Makes a closure that notes its name in ran, so a test can tell which of several registrations
  // was run.
  std::function<void()> recorder(std::string name) {
    return [this, name] { ran.push_back(name); };
  }
  // Delivers a key press as the session would, by the number of the identifier and not by the key.
  void press(std::uint32_t id) { session.handler(id); }
};

TEST_F(HotkeyCenterTest, RegisteringAgainReplacesTheFirstKey) {
  ASSERT_TRUE(
      center->registerHotkey(0, {Modifiers::super, Modifiers::alt}, Identifier::imageCapture, recorder("first")));

  ASSERT_TRUE(center->registerHotkey(1, {Modifiers::ctrl}, Identifier::imageCapture, recorder("second")));
  press(1);

  // The old grab is released before the new one is tried, so one identifier does not hold two keys
  // at once.
  EXPECT_EQ(session.calls, (std::vector<std::string>{"grab 1 Alt+Super+A", "release 1", "grab 1 Ctrl+S"}));
  EXPECT_EQ(ran, std::vector<std::string>{"second"});
}

// The earlier key is given up before the new one is tried, and a refusal does not bring it back.
// The press of 5 therefore runs neither closure.
TEST_F(HotkeyCenterTest, ARefusedCombinationLeavesNothingUnderTheIdentifier) {
  session.refused.push_back(KeyCombo{2, {Modifiers::ctrl}});
  ASSERT_TRUE(center->registerHotkey(1, {Modifiers::ctrl}, Identifier::grabText, recorder("earlier")));

  EXPECT_FALSE(center->registerHotkey(2, {Modifiers::ctrl}, Identifier::grabText, recorder("refused")));
  press(5);

  EXPECT_FALSE(center->isRegistered(Identifier::grabText));
  EXPECT_EQ(session.calls, (std::vector<std::string>{"grab 5 Ctrl+S", "release 5", "grab 5 Ctrl+D"}));
  EXPECT_TRUE(ran.empty());
}

TEST_F(HotkeyCenterTest, PlainKeysRegisterAndPressesWithoutClosureDoNothing) {
  ASSERT_TRUE(center->registerHotkey(53, {}, Identifier::overlayCancel, recorder("cancel")));

  // Nothing is registered under 9 or 11, so those presses are ignored; only 10, the overlayCancel
  // number, runs something.
  press(9);
  press(11);
  press(10);

  EXPECT_EQ(ran, std::vector<std::string>{"cancel"});
}

TEST_F(HotkeyCenterTest, AClosureMayUnregisterItsOwnKey) {
  ASSERT_TRUE(center->registerHotkey(53, {}, Identifier::delayCancel, [this] {
    ran.push_back("cancel");
    // This removes the registration while its closure is still running, so the center must keep
    // the closure alive until it returns. The second press then finds nothing to run.
    center->unregister(Identifier::delayCancel);
  }));

  press(4);
  press(4);

  EXPECT_EQ(ran, std::vector<std::string>{"cancel"});
  EXPECT_EQ(session.calls.back(), "release 4");
}

TEST_F(HotkeyCenterTest, UnregisteringReleasesOnlyWhatIsHeld) {
  ASSERT_TRUE(center->registerHotkey(15, {Modifiers::super, Modifiers::alt}, Identifier::videoCapture, {}));
  ASSERT_TRUE(center->registerHotkey(2, {Modifiers::super, Modifiers::shift}, Identifier::screenDraw, {}));

  // This identifier was not registered, so no release is recorded for it. Number 2 is released by
  // the next call, and 22 when the center is destroyed.
  center->unregister(Identifier::recordCancel);
  center->unregister(Identifier::videoCapture);
  center.reset();

  EXPECT_EQ(session.calls,
            (std::vector<std::string>{"grab 2 Alt+Super+R", "grab 22 Shift+Super+D", "release 2", "release 22"}));
}

struct IdentifierCase {
  const char* name;
  std::uint32_t rawValue;
  std::optional<Identifier> identifier;
  friend void PrintTo(const IdentifierCase& row, std::ostream* out) { *out << row.name; }
};

class HotkeyIdentifierTest : public ::testing::TestWithParam<IdentifierCase> {};

// Numbers from outside are turned into identifiers only if they are in the fixed set. The rows try
// both sides of its gaps: 7 is known and 8 is not, 9 is not and 10 is.
TEST_P(HotkeyIdentifierTest, KnowsExactlyTheFixedIds) {
  EXPECT_EQ(HotkeyCenter::identifier(GetParam().rawValue), GetParam().identifier);
}

INSTANTIATE_TEST_SUITE_P(
    Table, HotkeyIdentifierTest,
    ::testing::Values(
        IdentifierCase{"zero", 0, std::nullopt}, IdentifierCase{"imageCapture", 1, Identifier::imageCapture},
        IdentifierCase{"toggleLauncher", 7, Identifier::toggleLauncher}, IdentifierCase{"eight", 8, std::nullopt},
        IdentifierCase{"nine", 9, std::nullopt}, IdentifierCase{"overlayCancel", 10, Identifier::overlayCancel},
        IdentifierCase{"overlayToggleMagnifier", 12, Identifier::overlayToggleMagnifier},
        IdentifierCase{"thirteen", 13, std::nullopt}, IdentifierCase{"nineteen", 19, std::nullopt},
        IdentifierCase{"recordToggle", 20, Identifier::recordToggle},
        IdentifierCase{"screenDraw", 22, Identifier::screenDraw}, IdentifierCase{"twentyThree", 23, std::nullopt},
        IdentifierCase{"panelCancel", 30, Identifier::panelCancel}, IdentifierCase{"thirtyOne", 31, std::nullopt}),
    VorellTest::CaseName());

// The application tests run on Qt's offscreen platform, a session without X.
TEST(HotkeyCenterSessionTest, WithoutXRegistrationIsRefusedAndSaidOnce) {
  HotkeyCenter first;
  // A second center shows that the message is given once for both, not once for each: two refusals
  // add a single line to the log.
  HotkeyCenter second;
  bool ran = false;

  const auto linesBefore = recentLogLines().size();

  bool granted = first.registerHotkey(0, {Modifiers::ctrl}, Identifier::imageCapture, [&] { ran = true; });
  bool grantedAgain = second.registerHotkey(1, {Modifiers::ctrl}, Identifier::grabText, [&] { ran = true; });
  auto lines = recentLogLines();

  EXPECT_FALSE(granted);
  EXPECT_FALSE(grantedAgain);
  EXPECT_FALSE(first.isRegistered(Identifier::imageCapture));
  ASSERT_EQ(lines.size(), linesBefore + 1);
  // The comparison skips the first eight characters of the log line and starts at its error mark.
  EXPECT_EQ(lines.back().substr(8),
            " ! hot keys: global shortcuts need an X11 session; this one runs on \"offscreen\", "
            "where other applications' keys cannot be taken");
}

}  // namespace
