/*
 * Checks the symbol, label, key text, tip and colours that commandLook works out from a command,
 * the settings, the recording flag and the countdown. A table of rows runs through one
 * parameterized body, which builds fresh settings in a temporary folder, stores three known
 * shortcuts, applies the row's own change and pins the language before asking for the look. A
 * separate test covers the tip in Traditional Chinese, and a second table pairs commands with the
 * colour commandTint must return. Colours are compared by address, so the colour functions must
 * hand back the same object on each call.
 */
#include "tests/Support/CaseName.h"
#include "VorellCore/Commands/CommandLook.h"
#include "VorellCore/Interface/InterfaceColors.h"
#include "VorellCore/Phrases/PhraseChooser.h"
#include "tests/Support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Vorell;

namespace {

// Stored combinations the rows use, so that the keys text is known.
const KeyCombo captureKeys{0x13, {KeyCombo::Modifiers::ctrl, KeyCombo::Modifiers::shift}};
// Differs from the capture keys in key and modifiers, so a look that picks up the wrong action's
// shortcut shows in the key text.
const KeyCombo delayKeys{0x15, {KeyCombo::Modifiers::ctrl, KeyCombo::Modifiers::alt}};
const KeyCombo barKeys{0x0B, {KeyCombo::Modifiers::super}};

// One row: the inputs of commandLook, then what the look must hold. The table fills the members by
// position, so a member added in the middle shifts the values of each row after it.
struct LookCase {
  const char* name;
  Command command;
  bool isRecording;
  // The number shown after "Cancel" for the delayed command; nullopt means that nothing is
  // counting down.
  std::optional<int> countdown;
  // Runs after the shared shortcuts are stored and before the look is built. The rows write {} for
  // an empty function, which leaves the settings alone.
  std::function<void(SettingsStore&)> setUp;
  const char* symbol;
  const char* label;
  const char* tip;  // without the keys
  // With nullopt the body expects empty key text and a tip without parentheses.
  std::optional<KeyCombo> keys;
  // Held as a function, like the colour below, so that the lookup happens in the test body and not
  // while the row is built. It returns a pointer because a look may have no tint.
  std::function<const NamedColor*()> tint;
  std::function<const NamedColor&()> color;
  // GoogleTest finds this through argument-dependent lookup and prints the row's name instead of
  // the bytes of the struct.
  friend void PrintTo(const LookCase& row, std::ostream* out) { *out << row.name; }
};

// Holds no state: each case makes its own folder and store, so a shortcut or delay set for one row
// cannot reach another.
class CommandLookTest : public ::testing::TestWithParam<LookCase> {};

TEST_P(CommandLookTest, FollowsCommandAndState) {
  const LookCase& row = GetParam();
  VorellTest::TemporaryFolder folder;
  // Declared after the folder, so it is destroyed first and the folder is still there for as long
  // as the store lives.
  SettingsStore settings(std::make_shared<Vorell::Defaults>(folder.path(), "app.vorell.Vorell"));
  settings.setShortcut(captureKeys, ShortcutAction::imageCapture);
  settings.setShortcut(delayKeys, ShortcutAction::delayedCapture);
  settings.setShortcut(barKeys, ShortcutAction::toggleLauncher);
  // Comes last so that a row's change wins over the shared set-up. The check matters because
  // calling an empty std::function throws.
  if (row.setUp) row.setUp(settings);
  // Must be a named local: a temporary would be gone before the look is built, and the expected
  // English texts would then depend on the language in force.
  InterfaceLanguageOverride english(InterfaceLanguage::english);

  CommandLook look = commandLook(row.command, settings, row.isRecording, row.countdown);

  // Taken from the combo itself, so the rows check which shortcut is shown and not how a combo is
  // spelled.
  const std::string keys = row.keys ? row.keys->displayText() : std::string();
  EXPECT_EQ(look.symbol, row.symbol);
  EXPECT_EQ(look.label, row.label);
  EXPECT_EQ(look.keys, keys);
  // The keys follow the tip with no space between, inside the full-width parentheses U+FF08 and
  // U+FF09. A row without keys, such as the library one, expects the bare tip. The std::string
  // around the opening parenthesis is needed because two char pointers cannot be added.
  EXPECT_EQ(look.tip, keys.empty() ? std::string(row.tip) : row.tip + std::string("\uFF08") + keys + "\uFF09");
  // Compares pointers: null for a row without a tint, otherwise the very object the colour
  // function returns, not an equal copy.
  EXPECT_EQ(look.tint, row.tint());
  EXPECT_EQ(look.color, &row.color());
}

// Fills the tint column where look.tint must be null. In the table those rows carry a colour of
// their own, while each tinted row expects onColorForeground.
const NamedColor* none() {
  return nullptr;
}
// Adapts a colour function returning a reference to the pointer type of the tint column. It
// captures the function and not its result, so the colour is fetched when the test body calls it.
auto same(const NamedColor& (*color)()) {
  return [color]() -> const NamedColor* { return &color(); };
}
// Moves the delay off its default, which another row shows as 5 seconds, so the tip can only read
// "in 10 seconds" by following the setting.
void delayOf10(SettingsStore& settings) {
  settings.setCaptureDelay(10);
}
// Turns the bar command into its opposite: "Show Bar" with the hidden symbol and warningColor,
// where untouched settings give "Hide Bar" and successColor.
void barPutAway(SettingsStore& settings) {
  settings.setShowsLauncher(false);
}

// Several rows pass state that must not matter: capture ignores both a recording and a countdown
// of 3, idle video ignores a countdown of 4, and the editor ignores both. For the delayed command
// the countdown decides even during a recording, so 7 gives "Cancel 7". Rows that use defaultCombo
// rely on the body storing no shortcut for those actions.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLookTest,
    ::testing::Values(LookCase{"capture",
                               Command::capture,
                               false,
                               std::nullopt,
                               {},
                               "vorell.capture",
                               "Capture",
                               "Capture an image",
                               captureKeys,
                               same(accentColor),
                               onColorForeground},
                      LookCase{"captureWhileRecordingAndCounting",
                               Command::capture,
                               true,
                               3,
                               {},
                               "vorell.capture",
                               "Capture",
                               "Capture an image",
                               captureKeys,
                               same(accentColor),
                               onColorForeground},
                      LookCase{"markUpDefaultKeys",
                               Command::markUp,
                               false,
                               std::nullopt,
                               {},
                               "vorell.markup",
                               "Mark Up",
                               "Capture and mark up in place",
                               defaultCombo(ShortcutAction::captureAndMarkUp),
                               none,
                               palettePink},
                      LookCase{"delayedNamesDefaultDelay",
                               Command::delayed,
                               false,
                               std::nullopt,
                               {},
                               "vorell.delay",
                               "Delay",
                               "Capture an image in 5 seconds",
                               delayKeys,
                               none,
                               paletteOrange},
                      LookCase{"delayedNamesTen", Command::delayed, false, std::nullopt, delayOf10, "vorell.delay",
                               "Delay", "Capture an image in 10 seconds", delayKeys, none, paletteOrange},
                      LookCase{"delayedCountingOne",
                               Command::delayed,
                               false,
                               1,
                               {},
                               "vorell.cancel",
                               "Cancel 1",
                               "Call off the delayed capture",
                               delayKeys,
                               same(warningColor),
                               onColorForeground},
                      LookCase{"delayedCountingWhileRecording",
                               Command::delayed,
                               true,
                               7,
                               {},
                               "vorell.cancel",
                               "Cancel 7",
                               "Call off the delayed capture",
                               delayKeys,
                               same(warningColor),
                               onColorForeground},
                      LookCase{"grabText",
                               Command::grabText,
                               false,
                               std::nullopt,
                               {},
                               "vorell.text",
                               "Text",
                               "Grab text from the screen",
                               defaultCombo(ShortcutAction::grabText),
                               none,
                               paletteCyan},
                      LookCase{"videoIdleWhateverCountdown",
                               Command::video,
                               false,
                               4,
                               {},
                               "vorell.record",
                               "Record",
                               "Record a video",
                               defaultCombo(ShortcutAction::videoCapture),
                               none,
                               palettePurple},
                      LookCase{"videoRecording",
                               Command::video,
                               true,
                               std::nullopt,
                               {},
                               "vorell.stop",
                               "Stop",
                               "Stop recording",
                               defaultCombo(ShortcutAction::videoCapture),
                               same(failureColor),
                               onColorForeground},
                      LookCase{"editorNoKeys",
                               Command::editor,
                               true,
                               2,
                               {},
                               "vorell.editor",
                               "Editor",
                               "Open the editor",
                               std::nullopt,
                               none,
                               paletteIndigo},
                      LookCase{"libraryNoKeys",
                               Command::library,
                               false,
                               std::nullopt,
                               {},
                               "vorell.library",
                               "Library",
                               "Library",
                               std::nullopt,
                               none,
                               paletteGreen},
                      LookCase{"folderNoKeys",
                               Command::folder,
                               false,
                               std::nullopt,
                               {},
                               "vorell.folder",
                               "Folder",
                               "Open the captures folder",
                               std::nullopt,
                               none,
                               paletteBrown},
                      LookCase{"barShown",
                               Command::bar,
                               false,
                               std::nullopt,
                               {},
                               "vorell.bar",
                               "Hide Bar",
                               "Hide the floating bar",
                               barKeys,
                               none,
                               successColor},
                      LookCase{"barPutAway", Command::bar, false, std::nullopt, barPutAway, "vorell.bar.hidden",
                               "Show Bar", "Show the floating bar", barKeys, none, warningColor},
                      LookCase{"settingsNoKeys",
                               Command::settings,
                               false,
                               std::nullopt,
                               {},
                               "vorell.settings",
                               "Settings",
                               "Settings",
                               std::nullopt,
                               none,
                               paletteGray}),
    VorellTest::CaseName{});

// Shows that the language changes the words of the tip but not the way the keys are attached to
// it.
TEST(CommandLookTest, TheKeysFollowInFullWidthParenthesesInChineseToo) {
  VorellTest::TemporaryFolder folder;
  SettingsStore settings(std::make_shared<Vorell::Defaults>(folder.path(), "app.vorell.Vorell"));
  settings.setShortcut(delayKeys, ShortcutAction::delayedCapture);
  // Three is not the default delay, so the number in the translated tip has to come from the
  // settings.
  settings.setCaptureDelay(3);
  InterfaceLanguageOverride chinese(InterfaceLanguage::traditionalChinese);

  CommandLook look = commandLook(Command::delayed, settings, false, std::nullopt);

  EXPECT_EQ(look.label, "延遲");
  EXPECT_EQ(look.tip, "延遲 3 秒擷取圖片\uFF08" + delayKeys.displayText() + "\uFF09");
}

// The tint is a plain function pointer, enough here because each row names a colour function
// directly and none expects a missing colour.
struct TintCase {
  const char* name;
  Command command;
  const NamedColor& (*tint)();
};

class CommandTints : public ::testing::TestWithParam<TintCase> {};

// Both sides take the address of a returned reference, so two palette entries with equal values
// would still be told apart.
TEST_P(CommandTints, GiveEachCommandItsColour) {
  EXPECT_EQ(&commandTint(GetParam().command), &GetParam().tint());
}

// These tints depend on the command alone and differ from the look in places: capture is
// paletteBlue here but accentColor in its look, and bar is paletteGreen whether shown or put away.
// Library and bar share a colour, so a tint does not identify a command.
INSTANTIATE_TEST_SUITE_P(Cases, CommandTints,
                         ::testing::Values(TintCase{"Capture", Command::capture, paletteBlue},
                                           TintCase{"MarkUp", Command::markUp, palettePink},
                                           TintCase{"Delayed", Command::delayed, paletteOrange},
                                           TintCase{"GrabText", Command::grabText, paletteCyan},
                                           TintCase{"Video", Command::video, palettePurple},
                                           TintCase{"Editor", Command::editor, paletteIndigo},
                                           TintCase{"Library", Command::library, paletteGreen},
                                           TintCase{"Folder", Command::folder, paletteBrown},
                                           TintCase{"Bar", Command::bar, paletteGreen},
                                           TintCase{"Settings", Command::settings, paletteGray}),
                         VorellTest::CaseName{});

}  // namespace
