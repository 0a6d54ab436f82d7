/*
 * Checks key combinations from several sides: the text and menu character they show, whether they
 * may serve as shortcuts, their stored JSON form, their translation from Qt modifiers and the
 * built-in combination of each action. The tests are mostly tables, in which a row gives the input
 * and the exact result. A combination is a key code plus a signed set of modifier bits, where
 * super is 1, alt 2, shift 4 and ctrl 8. Bits outside these four don't affect what is shown, but
 * they survive storage and count in comparisons.
 */
#include "VorellCore/Keys/KeyCombo.h"
#include "VorellCore/Keys/ShortcutAction.h"

#include "tests/Support/CaseName.h"

#include <gtest/gtest.h>

using namespace Vorell;
using Modifiers = KeyCombo::Modifiers;

namespace {

struct DisplayCase {
  const char* name;
  KeyCombo combo;
  std::string displayText;
  std::string menuKey;
  // GoogleTest finds this by argument-dependent lookup and prints the row's name; without it a
  // failing row would be printed as raw bytes.
  friend void PrintTo(const DisplayCase& row, std::ostream* out) { *out << row.name; }
};

class KeyComboDisplayTest : public ::testing::TestWithParam<DisplayCase> {};

TEST_P(KeyComboDisplayTest, ShowsLinuxNamesInOrderAndTheMenuCharacter) {
  const auto& row = GetParam();

  EXPECT_EQ(row.combo.displayText(), row.displayText);
  EXPECT_EQ(row.combo.menuKey(), row.menuKey);
}

// The modifiers appear as Ctrl, Alt, Shift, Super however the row lists them, and Modifiers(15)
// sets all four. Modifiers(3 + 16) shows only Alt and Super, since 16 has no name. Key codes don't
// follow the characters: 29 is the digit 0, 23 is 5 and 19 is 2. Function keys use consecutive
// menu characters, from F704 for F1 to F70F for F12, eleven further. A key without a name shows
// its number and has an empty menu character; keypad Enter has a name but an empty menu character
// too.
INSTANTIATE_TEST_SUITE_P(
    Table, KeyComboDisplayTest,
    ::testing::Values(
        DisplayCase{"superAltA", {0, {Modifiers::super, Modifiers::alt}}, "Alt+Super+A", "a"},
        DisplayCase{"ctrlShiftZero", {29, {Modifiers::shift, Modifiers::ctrl}}, "Ctrl+Shift+0", "0"},
        DisplayCase{"superShiftSpace", {49, {Modifiers::super, Modifiers::shift}}, "Shift+Super+Space", " "},
        DisplayCase{"ctrlF1", {122, {Modifiers::ctrl}}, "Ctrl+F1", "\uF704"},
        DisplayCase{"ctrlF12", {111, {Modifiers::ctrl}}, "Ctrl+F12", "\uF70F"},
        DisplayCase{"allFourInOrder", {1, Modifiers(15)}, "Ctrl+Alt+Shift+Super+S", "s"},
        DisplayCase{"plusKeepsItsCharacter", {24, {Modifiers::ctrl}}, "Ctrl++", "+"},
        DisplayCase{"unnamedKey", {200, {Modifiers::super}}, "Super+Key 200", ""},
        DisplayCase{"unknownBitIgnored", {0, Modifiers(3 + 16)}, "Alt+Super+A", "a"},
        DisplayCase{"returnKey", {36, {}}, "Enter", "\r"},
        DisplayCase{"keypadEnter", {76, {Modifiers::ctrl}}, "Ctrl+Keypad Enter", ""},
        DisplayCase{"escape", {53, {}}, "Esc", "\x1B"}, DisplayCase{"deleteKey", {51, {}}, "Backspace", "\b"},
        DisplayCase{"tab", {48, {}}, "Tab", "\t"},
        DisplayCase{"ctrlEscape", {53, {Modifiers::ctrl}}, "Ctrl+Esc", "\x1B"},
        DisplayCase{"altShiftBackspace", {51, {Modifiers::alt, Modifiers::shift}}, "Alt+Shift+Backspace", "\b"},
        DisplayCase{"upArrow", {126, {}}, "↑", "\uF700"}, DisplayCase{"rightArrow", {124, {}}, "→", "\uF703"},
        DisplayCase{"leftBracket", {33, {Modifiers::ctrl}}, "Ctrl+[", "["},
        DisplayCase{"ctrlComma", {43, {Modifiers::ctrl}}, "Ctrl+,", ","},
        DisplayCase{"altShiftPeriod", {47, {Modifiers::alt, Modifiers::shift}}, "Alt+Shift+.", "."},
        DisplayCase{"superSemicolon", {41, {Modifiers::super}}, "Super+;", ";"},
        DisplayCase{"ctrlQuote", {39, {Modifiers::ctrl}}, "Ctrl+'", "'"},
        DisplayCase{"digitFiveBetweenFourAndSix", {23, {}}, "5", "5"},
        DisplayCase{"keyNineteenIsTwo", {19, {}}, "2", "2"}),
    VorellTest::CaseName());

TEST(KeyComboTest, TheNameTableHoldsEveryKeyAndKeypadEnter) {
  const auto& names = KeyCombo::keyNames();

  // The exact count makes an added or dropped key show up here, even when no display row covers
  // it.
  EXPECT_EQ(names.size(), 69u);
  EXPECT_EQ(names.at(76), "Keypad Enter");
  // Looked up with count, because at would throw for a code that is not in the table.
  EXPECT_EQ(names.count(10), 0u);
}

struct ShortcutUseCase {
  const char* name;
  std::int64_t modifiers;
  bool canBeShortcut;
  friend void PrintTo(const ShortcutUseCase& row, std::ostream* out) { *out << row.name; }
};

class KeyComboShortcutTest : public ::testing::TestWithParam<ShortcutUseCase> {};

TEST_P(KeyComboShortcutTest, NeedsCtrlAltOrSuper) {
  // The extra parentheses keep the comma inside the braces from being read as a separator of macro
  // arguments.
  EXPECT_EQ((KeyCombo{0, Modifiers(GetParam().modifiers)}.canBeShortcut()), GetParam().canBeShortcut);
}

// At least one of the bits 1, 2 and 8 has to be set. Shift alone (4) is not enough, but 12 = 8 + 4
// passes because of ctrl. Bits 16 and 32 are ignored, so 48 counts the same as no modifier.
INSTANTIATE_TEST_SUITE_P(Table, KeyComboShortcutTest,
                         ::testing::Values(ShortcutUseCase{"none", 0, false}, ShortcutUseCase{"shiftAlone", 4, false},
                                           ShortcutUseCase{"unknownBitsAlone", 16 + 32, false},
                                           ShortcutUseCase{"super", 1, true}, ShortcutUseCase{"alt", 2, true},
                                           ShortcutUseCase{"ctrl", 8, true}, ShortcutUseCase{"shiftCommand", 12, true}),
                         VorellTest::CaseName());

struct DecodeCase {
  const char* name;
  const char* stored;
  // Empty when the stored text has to be rejected as a whole; there is no partly read combination.
  std::optional<KeyCombo> combo;
  friend void PrintTo(const DecodeCase& row, std::ostream* out) { *out << row.name; }
};

class KeyComboDecodeTest : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(KeyComboDecodeTest, ReadsTheStoredForm) {
  // QByteArray takes the text up to its first zero byte, so a row can't hold one inside its JSON.
  EXPECT_EQ(KeyCombo::decode(QByteArray(GetParam().stored)), GetParam().combo);
}

// The key code has to fit 32 unsigned bits: 4294967295 is the largest, and 4294967296 is rejected
// instead of wrapping to 0. Modifiers are signed 64-bit, so -8 is kept while 9223372036854775808,
// one past the largest, is rejected. A real number passes when it is whole, so 2.0 reads as 2 but
// 2.5 fails. Text and booleans are not taken as numbers, both members are required, and their
// order and extra members don't matter. A bad UTF-8 byte rejects the text even in the name of a
// member that would otherwise be ignored.
INSTANTIATE_TEST_SUITE_P(
    Table, KeyComboDecodeTest,
    ::testing::Values(
        DecodeCase{"plain", R"({"keyCode":0,"modifiers":3})", KeyCombo{0, Modifiers(3)}},
        DecodeCase{"modifiersFirst", R"({"modifiers":3,"keyCode":0})", KeyCombo{0, Modifiers(3)}},
        DecodeCase{"spacesAndOtherMembers", R"( { "extra" : [1], "keyCode" : 49 , "modifiers" : 5 } )",
                   KeyCombo{49, Modifiers(5)}},
        DecodeCase{"largestKeyCode", R"({"keyCode":4294967295,"modifiers":8})", KeyCombo{4294967295u, Modifiers(8)}},
        DecodeCase{"keyCodePastUnsigned32", R"({"keyCode":4294967296,"modifiers":8})", std::nullopt},
        DecodeCase{"negativeKeyCode", R"({"keyCode":-1,"modifiers":8})", std::nullopt},
        DecodeCase{"negativeModifiers", R"({"keyCode":1,"modifiers":-8})", KeyCombo{1, Modifiers(-8)}},
        DecodeCase{"modifiersPastSigned64", R"({"keyCode":1,"modifiers":9223372036854775808})", std::nullopt},
        DecodeCase{"wholeReal", R"({"keyCode":2.0,"modifiers":3.0})", KeyCombo{2, Modifiers(3)}},
        DecodeCase{"fraction", R"({"keyCode":2.5,"modifiers":3})", std::nullopt},
        DecodeCase{"realPastUnsigned32", R"({"keyCode":4294967296.0,"modifiers":3})", std::nullopt},
        DecodeCase{"keyCodeAsText", R"({"keyCode":"0","modifiers":3})", std::nullopt},
        DecodeCase{"keyCodeAsBoolean", R"({"keyCode":true,"modifiers":3})", std::nullopt},
        DecodeCase{"missingModifiers", R"({"keyCode":0})", std::nullopt},
        DecodeCase{"missingKeyCode", R"({"modifiers":3})", std::nullopt}, DecodeCase{"list", R"([0,3])", std::nullopt},
        DecodeCase{"truncated", R"({"keyCode":0,"modif)", std::nullopt}, DecodeCase{"empty", "", std::nullopt},
        DecodeCase{"invalidUtf8", "{\"keyCode\":0,\"\xff\":1,\"modifiers\":3}", std::nullopt}),
    VorellTest::CaseName());

TEST(KeyComboTest, StoresCompactJsonThatReadsBack) {
  // The bit 16 is unknown, yet it has to be written and read back: 3 + 16 is stored as 19.
  KeyCombo combo{46, Modifiers(3 + 16)};

  QByteArray stored = combo.encoded();

  EXPECT_EQ(stored, QByteArray(R"({"keyCode":46,"modifiers":19})"));
  EXPECT_EQ(KeyCombo::decode(stored), combo);
  // That action's built-in combination is key 46 with modifiers 3, so only the unknown bit tells
  // the two apart, and equality has to see it.
  EXPECT_NE(combo, defaultCombo(ShortcutAction::captureAndMarkUp));
}

struct FlagsCase {
  const char* name;
  Qt::KeyboardModifiers flags;
  // The expected raw bits, written as a number so that the row doesn't rest on the named
  // constants.
  std::int64_t modifiers;
  friend void PrintTo(const FlagsCase& row, std::ostream* out) { *out << row.name; }
};

class KeyComboModifiersTest : public ::testing::TestWithParam<FlagsCase> {};

TEST_P(KeyComboModifiersTest, MapsKeyEventModifiers) {
  EXPECT_EQ(keyComboModifiers(GetParam().flags).rawValue(), GetParam().modifiers);
}

// Alt and Ctrl give 2 + 8 = 10, and Qt's Meta modifier becomes super, 1. Keypad and group switch
// have no bit here and are dropped, so an event that carries only those two maps to 0.
INSTANTIATE_TEST_SUITE_P(
    Table, KeyComboModifiersTest,
    ::testing::Values(FlagsCase{"altAndCtrl", Qt::AltModifier | Qt::ControlModifier, 10},
                      FlagsCase{"superIsControl", Qt::MetaModifier, 1}, FlagsCase{"shift", Qt::ShiftModifier, 4},
                      FlagsCase{"keypadAndGroupDropped", Qt::KeypadModifier | Qt::GroupSwitchModifier, 0},
                      FlagsCase{"all", Qt::MetaModifier | Qt::AltModifier | Qt::ShiftModifier | Qt::ControlModifier,
                                15}),
    VorellTest::CaseName());

struct ActionCase {
  // Serves both as the name of the test case and as the raw name expected of the action, so it has
  // to match the raw name letter for letter.
  const char* name;
  ShortcutAction action;
  bool global;
  // The key under which a user's choice is kept; changing one would lose sight of combinations
  // already saved under it.
  const char* defaultsKey;
  std::uint32_t keyCode;
  std::int64_t modifiers;
  friend void PrintTo(const ActionCase& row, std::ostream* out) { *out << row.name; }
};

class ShortcutActionTest : public ::testing::TestWithParam<ActionCase> {};

TEST_P(ShortcutActionTest, HasItsKeyAndBuiltInCombination) {
  const auto& row = GetParam();

  EXPECT_EQ(rawValue(row.action), row.name);
  // The way back from the raw name has to reach the same action, so the two conversions can't
  // drift apart.
  EXPECT_EQ(choiceFromRaw<ShortcutAction>(row.name), row.action);
  EXPECT_EQ(isGlobal(row.action), row.global);
  EXPECT_EQ(defaultsKey(row.action), row.defaultsKey);
  EXPECT_EQ(defaultCombo(row.action), (KeyCombo{row.keyCode, Modifiers(row.modifiers)}));
}

// The global actions use modifiers 3 (Alt+Super) or 5 (Shift+Super), the others 8 (Ctrl) or 12
// (Ctrl+Shift). Some share a key and differ only in modifiers: screenDraw and delayedCapture both
// use key 2, with 5 and 3, and actualSize and zoomToFit both use key 29, with 8 and 12. A new
// default has to keep the pair of key and modifiers distinct.
INSTANTIATE_TEST_SUITE_P(
    Table, ShortcutActionTest,
    ::testing::Values(
        ActionCase{"imageCapture", ShortcutAction::imageCapture, true, "imageCaptureHotkey", 0, 3},
        ActionCase{"videoCapture", ShortcutAction::videoCapture, true, "videoCaptureHotkey", 15, 3},
        ActionCase{"recordToggle", ShortcutAction::recordToggle, true, "shortcut.recordToggle", 49, 5},
        ActionCase{"screenDraw", ShortcutAction::screenDraw, true, "shortcut.screenDraw", 2, 5},
        ActionCase{"delayedCapture", ShortcutAction::delayedCapture, true, "shortcut.delayedCapture", 2, 3},
        ActionCase{"grabText", ShortcutAction::grabText, true, "shortcut.grabText", 7, 3},
        ActionCase{"captureAndMarkUp", ShortcutAction::captureAndMarkUp, true, "shortcut.captureAndMarkUp", 46, 3},
        ActionCase{"toggleLauncher", ShortcutAction::toggleLauncher, true, "shortcut.toggleLauncher", 4, 3},
        ActionCase{"zoomIn", ShortcutAction::zoomIn, false, "shortcut.zoomIn", 24, 8},
        ActionCase{"zoomOut", ShortcutAction::zoomOut, false, "shortcut.zoomOut", 27, 8},
        ActionCase{"actualSize", ShortcutAction::actualSize, false, "shortcut.actualSize", 29, 8},
        ActionCase{"zoomToFit", ShortcutAction::zoomToFit, false, "shortcut.zoomToFit", 29, 12},
        ActionCase{"previousCapture", ShortcutAction::previousCapture, false, "shortcut.previousCapture", 33, 8},
        ActionCase{"nextCapture", ShortcutAction::nextCapture, false, "shortcut.nextCapture", 30, 8},
        ActionCase{"recognizeText", ShortcutAction::recognizeText, false, "shortcut.recognizeText", 31, 12}),
    VorellTest::CaseName());

TEST(ShortcutActionTest, KnowsNoOtherRawNameAndKeepsItsOrder) {
  auto cases = allCases<ShortcutAction>();

  // A new action changes this count and needs a row in the table above, because the table isn't
  // built from allCases.
  EXPECT_EQ(cases.size(), 15u);
  EXPECT_EQ(cases.front(), ShortcutAction::imageCapture);
  EXPECT_EQ(cases.back(), ShortcutAction::recognizeText);
  // Raw names are matched with their case, so a capital first letter finds nothing.
  EXPECT_EQ(choiceFromRaw<ShortcutAction>("ImageCapture"), std::nullopt);
  EXPECT_EQ(choiceFromRaw<ShortcutAction>(""), std::nullopt);
  // The two named constants repeat values from the action table, and these lines hold them
  // together.
  EXPECT_EQ(KeyCombo::imageCaptureDefault, defaultCombo(ShortcutAction::imageCapture));
  EXPECT_EQ(KeyCombo::videoCaptureDefault, defaultCombo(ShortcutAction::videoCapture));
}

}  // namespace
