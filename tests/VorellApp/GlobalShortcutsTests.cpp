/*
 * Checks how the application's six global shortcuts are registered, run, refused, suspended and
 * changed. The fixture's fake session records each grab and release as text, can refuse chosen
 * combinations and can deliver a press, while its fake parts record which command ran. A test
 * first sets up settings and refusals, then calls registerAll, and compares the recorded calls,
 * the last notice and the log.
 */
#include "tests/Support/CaseName.h"
#include "tests/Support/DelegateTestSupport.h"
#include "VorellApp/Interface/NoticeCenter.h"
#include "VorellCore/Log/Log.h"
#include "VorellCore/Phrases/PhraseChooser.h"
#include "VorellApp/Shell/AppDelegate.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Vorell;
using Identifier = HotkeyCenter::Identifier;
using Modifiers = KeyCombo::Modifiers;

namespace {

using VorellTest::DelegateFixture;

// The order in which the shortcuts are registered and named in a warning. It is not the order of
// their numbers, which run 1, 6, 3, 5, 2, 7.
constexpr std::array<Identifier, 6> tableOrder{Identifier::imageCapture,   Identifier::captureAndMarkUp,
                                               Identifier::delayedCapture, Identifier::grabText,
                                               Identifier::videoCapture,   Identifier::toggleLauncher};

// Gives the notice as a standard string, so it can be compared with plain literals; no notice
// stays an empty optional.
std::optional<std::string> lastNotice() {
  const auto& text = NoticeCenter::shared().lastNoticeText();
  return text ? std::optional<std::string>(text->toStdString()) : std::nullopt;
}

// A pass without a taken combination leaves the last notice as it was, so each test
// starts from a notice of its own.
void markNotices() {
  showNotice(QStringLiteral("shortcut test: mark"), NoticeKind::info, MessagePlace::bottom(), 1);
}

TEST(GlobalShortcutsTest, RegistersTheSixInTableOrderWithTheirCombinations) {
  DelegateFixture fixture;
  fixture.settings.setShortcut(KeyCombo{1, {Modifiers::ctrl, Modifiers::shift}}, ShortcutAction::grabText);
  // Stored equal to the built-in one: the same as nothing stored.
  fixture.settings.setShortcut(defaultCombo(ShortcutAction::imageCapture), ShortcutAction::imageCapture);
  markNotices();

  fixture.delegate->globalShortcuts().registerAll();

  // Each entry holds the identifier's number and the combination. Only grabText, number 5, shows a
  // stored combination: key 1 with Ctrl and Shift reads as Ctrl+Shift+S. The other five use the
  // built-in ones.
  EXPECT_EQ(fixture.session.calls,
            (std::vector<std::string>{"grab 1 Alt+Super+A", "grab 6 Alt+Super+M", "grab 3 Alt+Super+D",
                                      "grab 5 Ctrl+Shift+S", "grab 2 Alt+Super+R", "grab 7 Alt+Super+H"}));
  EXPECT_EQ(lastNotice(), "shortcut test: mark");
}

// Each press reaches its handler directly, with the command refusals, and writes no
// command line to the log.
TEST(GlobalShortcutsTest, EachPressRunsItsHandler) {
  DelegateFixture fixture;
  fixture.delegate->globalShortcuts().registerAll();
  const auto linesBefore = recentLogLines();

  for (Identifier identifier : tableOrder) fixture.session.press(static_cast<std::uint32_t>(identifier));
  // Once a quit is under way the press is refused, so "capture" appears only once in the list,
  // from the first round.
  fixture.parts->state.quitUnderWay = true;
  fixture.session.press(static_cast<std::uint32_t>(Identifier::imageCapture));

  EXPECT_EQ(fixture.parts->calls,
            (std::vector<std::string>{"capture", "captureAndMarkUp", "captureAfterDelay", "grabText",
                                      "clearRecordingStoppedForQuit", "recordCommand", "toggleLauncher"}));
  EXPECT_EQ(recentLogLines(), linesBefore);
}

// The refused actions, and the exact warning expected for them in the given language.
struct TakenCase {
  const char* name;
  std::vector<ShortcutAction> taken;
  InterfaceLanguage language;
  std::string notice;
  friend void PrintTo(const TakenCase& row, std::ostream* out) { *out << row.name; }
};

class TakenShortcutsTest : public ::testing::TestWithParam<TakenCase> {};

TEST_P(TakenShortcutsTest, OneWarningNamesTheTakenInTableOrderAndTheOthersWork) {
  const TakenCase& row = GetParam();
  DelegateFixture fixture;
  // Fixed combinations for the two actions that get refused, so the expected notices do not depend
  // on the built-in ones: key 0 reads as A and key 2 as D. They must be stored before the next
  // loop, which looks up each refused combination in the settings.
  fixture.settings.setShortcut(KeyCombo{0, {Modifiers::ctrl, Modifiers::shift}}, ShortcutAction::imageCapture);
  fixture.settings.setShortcut(KeyCombo{2, {Modifiers::alt, Modifiers::shift}}, ShortcutAction::grabText);
  for (ShortcutAction action : row.taken) fixture.session.refused.push_back(fixture.settings.shortcut(action));
  markNotices();
  // The warning is worded while registering, so the language has to be in place before that call.
  InterfaceLanguageOverride language(row.language);

  fixture.delegate->globalShortcuts().registerAll();

  EXPECT_EQ(lastNotice(), row.notice);
  // A warning, so the log marks it as an error.
  EXPECT_EQ(recentLogLines().back().substr(8), " ! " + row.notice);
  // One refusal must not stop the rest: with two taken, four are still registered.
  std::size_t registered = 0;
  for (Identifier identifier : tableOrder) registered += fixture.delegate->hotkeys().isRegistered(identifier) ? 1 : 0;
  EXPECT_EQ(registered, 6 - row.taken.size());
  // No row lists delayedCapture as taken, so its press has to work in every case.
  fixture.session.press(static_cast<std::uint32_t>(Identifier::delayedCapture));
  EXPECT_EQ(fixture.parts->calls, std::vector<std::string>{"captureAfterDelay"});
}

INSTANTIATE_TEST_SUITE_P(
    Table, TakenShortcutsTest,
    ::testing::Values(
        TakenCase{"oneTaken",
                  {ShortcutAction::imageCapture},
                  InterfaceLanguage::english,
                  "The shortcut Ctrl+Shift+A is taken by another application; change it in Settings"},
        // Listed against the table's order: the notice still follows the table.
        TakenCase{"twoTakenEnglish",
                  {ShortcutAction::grabText, ShortcutAction::imageCapture},
                  InterfaceLanguage::english,
                  "The shortcut Ctrl+Shift+A, Alt+Shift+D is taken by another application; change it in Settings"},
        TakenCase{"twoTakenChinese",
                  {ShortcutAction::grabText, ShortcutAction::imageCapture},
                  InterfaceLanguage::traditionalChinese,
                  "快捷鍵 Ctrl+Shift+A、Alt+Shift+D 已被其他程式占用，請到設定更換"}),
    VorellTest::CaseName{});

TEST(GlobalShortcutsTest, SuspendedShortcutsComeBackWithTheNewCombination) {
  DelegateFixture fixture;
  fixture.delegate->globalShortcuts().registerAll();
  // Forgetting the first six grabs makes the releases start at index 0.
  fixture.session.calls.clear();

  fixture.delegate->globalShortcuts().suspendAll();
  fixture.session.press(static_cast<std::uint32_t>(Identifier::imageCapture));
  // A copy taken now, because the press after the change adds to the same list.
  const auto callsWhileSuspended = fixture.parts->calls;
  fixture.settings.setShortcut(KeyCombo{1, {Modifiers::ctrl, Modifiers::alt}}, ShortcutAction::imageCapture);
  fixture.delegate->globalShortcuts().applyChange();
  fixture.session.press(static_cast<std::uint32_t>(Identifier::imageCapture));

  EXPECT_TRUE(callsWhileSuspended.empty());
  EXPECT_EQ(fixture.parts->calls, std::vector<std::string>{"capture"});
  const std::vector<std::string> released(fixture.session.calls.begin(), fixture.session.calls.begin() + 6);
  EXPECT_EQ(released,
            (std::vector<std::string>{"release 1", "release 6", "release 3", "release 5", "release 2", "release 7"}));
  // Six releases fill places 0 to 5, so place 6 is the first new grab. It belongs to imageCapture,
  // the head of the table, and already has the new combination. All six are grabbed again, not
  // just the changed one, which makes 12 calls.
  EXPECT_EQ(fixture.session.calls[6], "grab 1 Ctrl+Alt+S");
  EXPECT_EQ(fixture.session.calls.size(), 12u);
}

TEST(GlobalShortcutsTest, SetupDetailLineCountsTheTaken) {
  DelegateFixture fixture;
  fixture.session.refused.push_back(defaultCombo(ShortcutAction::toggleLauncher));
  // The flag is shared by the whole program, so it is on only for this one call.
  setLogsDetailsFlag(true);

  fixture.delegate->globalShortcuts().registerAll();
  setLogsDetailsFlag(false);

  const auto lines = recentLogLines();
  ASSERT_GE(lines.size(), 2u);
  // One combination is refused, which leaves 5 of 6. The warning about it is logged after the
  // count, so the count is the last line but one.
  EXPECT_EQ(lines[lines.size() - 2].substr(8), "   \u00B7 shortcuts: 5 of 6 registered");
}

}  // namespace
