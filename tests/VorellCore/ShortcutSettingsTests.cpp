/*
 * Checks how SettingsStore keeps keyboard shortcuts in a Defaults store: reading, writing,
 * resetting and finding clashes. The fixture gives each test a fresh store in its own temporary
 * folder. Some tests write raw values through defaults and read them through store, others go the
 * opposite way, so both the stored form and its meaning are pinned. An action without a usable
 * stored combination falls back to its default, and the clash search takes such defaults into
 * account as well.
 */
#include "VorellCore/Settings/SettingsStore.h"

#include "tests/Support/CaseName.h"
#include "tests/Support/TemporaryFolder.h"

#include <gtest/gtest.h>

using namespace Vorell;
using Modifiers = KeyCombo::Modifiers;
using Vorell::Defaults;
using Vorell::DefaultsValue;

namespace {

// The order of the members matters: defaults needs the path of folder, and store needs defaults.
// They are destroyed in reverse, so the folder goes last.
class ShortcutSettingsTest : public ::testing::Test {
protected:
  VorellTest::TemporaryFolder folder;
  std::shared_ptr<Defaults> defaults = std::make_shared<Defaults>(folder.path(), "shortcuts");
  SettingsStore store{defaults};
};

struct StoredShortcutCase {
  const char* name;
  // Put under the action's key as it stands, past the checks of setShortcut; nullopt stands for no
  // stored value.
  std::optional<DefaultsValue> stored;
  KeyCombo reads;
  // Judged by the combination that is read, not by whether a value is stored: a stored copy of the
  // default still counts as the default.
  bool isDefault;
  friend void PrintTo(const StoredShortcutCase& row, std::ostream* out) { *out << row.name; }
};

// WithParamInterface is used because the fixture already derives from testing::Test. TestWithParam
// would bring in a second Test base and make the class ambiguous.
class StoredShortcutTest : public ShortcutSettingsTest, public ::testing::WithParamInterface<StoredShortcutCase> {};

TEST_P(StoredShortcutTest, ReadsUsableCombinationsOnly) {
  defaults->setObject("shortcut.grabText", GetParam().stored);

  EXPECT_EQ(store.shortcut(ShortcutAction::grabText), GetParam().reads);
  EXPECT_EQ(store.isDefaultShortcut(ShortcutAction::grabText), GetParam().isDefault);
}

// Written out here instead of being asked from the store, so that an accidental change of the
// default makes the table fail.
const KeyCombo grabTextDefault{7, Modifiers(3)};

// Unusable values read as the default and do not cause an error. 4294967296 is 2 to the 32nd, one
// more than 32 bits can hold. The same JSON stored as text instead of bytes is refused too.
// Modifiers 19 is 3 plus an extra bit of 16: it is kept as read and so differs from the default.
// The garbage row passes its length because its first byte is zero and would otherwise end the
// string.
INSTANTIATE_TEST_SUITE_P(
    Table, StoredShortcutTest,
    ::testing::Values(
        StoredShortcutCase{"absent", std::nullopt, grabTextDefault, true},
        StoredShortcutCase{"stored", DefaultsValue(QByteArray(R"({"keyCode":3,"modifiers":9})")),
                           KeyCombo{3, Modifiers(9)}, false},
        StoredShortcutCase{"storedEqualToDefault", DefaultsValue(QByteArray(R"({"modifiers":3,"keyCode":7})")),
                           grabTextDefault, true},
        StoredShortcutCase{"shiftOnly", DefaultsValue(QByteArray(R"({"keyCode":3,"modifiers":4})")), grabTextDefault,
                           true},
        StoredShortcutCase{"extraBitIsNotTheDefault", DefaultsValue(QByteArray(R"({"keyCode":7,"modifiers":19})")),
                           KeyCombo{7, Modifiers(19)}, false},
        StoredShortcutCase{"keyCodeTooLarge", DefaultsValue(QByteArray(R"({"keyCode":4294967296,"modifiers":3})")),
                           grabTextDefault, true},
        StoredShortcutCase{"textNotData", DefaultsValue(R"({"keyCode":3,"modifiers":9})"), grabTextDefault, true},
        StoredShortcutCase{"garbage", DefaultsValue(QByteArray("\x00\x01", 2)), grabTextDefault, true}),
    VorellTest::CaseName());

TEST_F(ShortcutSettingsTest, WritesCompactJsonUnderTheActionsKey) {
  store.setShortcut(KeyCombo{40, Modifiers(10)}, ShortcutAction::zoomIn);
  // Image capture has a setter and a key of its own, without the shortcut prefix, yet the general
  // shortcut call must read the same value.
  store.setImageCaptureHotkey(KeyCombo{1, Modifiers(1)});

  // The text is compared byte for byte, so the order of the two fields and the absence of spaces
  // are part of the stored format.
  EXPECT_EQ(defaults->dataForKey("shortcut.zoomIn"), QByteArray(R"({"keyCode":40,"modifiers":10})"));
  EXPECT_EQ(defaults->dataForKey("imageCaptureHotkey"), QByteArray(R"({"keyCode":1,"modifiers":1})"));
  EXPECT_EQ(store.shortcut(ShortcutAction::imageCapture), (KeyCombo{1, Modifiers(1)}));
  // A second store over the same defaults sees the value, which shows that it was written there
  // and not merely kept in the first store.
  EXPECT_EQ(SettingsStore(defaults).imageCaptureHotkey(), (KeyCombo{1, Modifiers(1)}));
}

TEST_F(ShortcutSettingsTest, RefusesCombinationsWithoutCtrlAltOrSuper) {
  store.setVideoCaptureHotkey(KeyCombo{3, Modifiers(9)});

  // A refused combination leaves the earlier one in place; it neither clears it nor resets it to
  // the default. Modifiers 4 is shift alone, which is not enough.
  store.setVideoCaptureHotkey(KeyCombo{4, Modifiers(4)});
  store.setShortcut(KeyCombo{5, Modifiers(0)}, ShortcutAction::videoCapture);
  store.setShortcut(KeyCombo{5, Modifiers(0)}, ShortcutAction::zoomOut);

  EXPECT_EQ(store.videoCaptureHotkey(), (KeyCombo{3, Modifiers(9)}));
  // With nothing stored before, a refusal must not create the key either.
  EXPECT_FALSE(defaults->object("shortcut.zoomOut"));
}

TEST_F(ShortcutSettingsTest, ResetsOneOrAll) {
  // All actions get the same combination, so setShortcut does not itself refuse a clash. Finding
  // one is left to shortcutClash.
  for (auto action : allCases<ShortcutAction>()) store.setShortcut(KeyCombo{100, Modifiers(15)}, action);

  store.resetShortcut(ShortcutAction::screenDraw);
  EXPECT_FALSE(defaults->object("shortcut.screenDraw"));
  EXPECT_FALSE(store.isDefaultShortcut(ShortcutAction::grabText));

  store.resetAllShortcuts();
  // Resetting removes the keys instead of writing the defaults into them, so nothing at all may
  // remain in the store.
  EXPECT_TRUE(defaults->dictionaryRepresentation().empty());
  for (auto action : allCases<ShortcutAction>()) EXPECT_TRUE(store.isDefaultShortcut(action));
}

struct ClashCase {
  const char* name;
  std::vector<std::pair<ShortcutAction, KeyCombo>> stored;
  KeyCombo combo;
  ShortcutAction editing;
  // The action expected to hold the combination already, or nullopt when it is free for the one
  // being edited.
  std::optional<ShortcutAction> clash;
  friend void PrintTo(const ClashCase& row, std::ostream* out) { *out << row.name; }
};

class ShortcutClashTest : public ShortcutSettingsTest, public ::testing::WithParamInterface<ClashCase> {};

TEST_P(ShortcutClashTest, FindsTheFirstOtherActionWithTheCombination) {
  for (const auto& [action, combo] : GetParam().stored) store.setShortcut(combo, action);

  EXPECT_EQ(store.shortcutClash(GetParam().combo, GetParam().editing), GetParam().clash);
}

// In firstInCaseOrder delayedCapture holds {2, 3} by default and recognizeText by the stored
// value; the earlier action is reported. Once actualSize has been moved to {40, 2}, its default
// {29, 8} is free again. Modifiers are compared exactly, so 24 does not clash with 8.
INSTANTIATE_TEST_SUITE_P(
    Table, ShortcutClashTest,
    ::testing::Values(
        ClashCase{"ctrlZeroWhileEditingZoomToFit",
                  {},
                  {29, Modifiers(8)},
                  ShortcutAction::zoomToFit,
                  ShortcutAction::actualSize},
        ClashCase{"ctrlShiftZeroIsItsOwn", {}, {29, Modifiers(12)}, ShortcutAction::zoomToFit, std::nullopt},
        ClashCase{"editorAgainstGlobal", {}, {0, Modifiers(3)}, ShortcutAction::zoomIn, ShortcutAction::imageCapture},
        ClashCase{"firstInCaseOrder",
                  {{ShortcutAction::recognizeText, {2, Modifiers(3)}}},
                  {2, Modifiers(3)},
                  ShortcutAction::imageCapture,
                  ShortcutAction::delayedCapture},
        ClashCase{"storedCombinationCounts",
                  {{ShortcutAction::nextCapture, {40, Modifiers(2)}}},
                  {40, Modifiers(2)},
                  ShortcutAction::imageCapture,
                  ShortcutAction::nextCapture},
        ClashCase{"changedDefaultNoLongerClashes",
                  {{ShortcutAction::actualSize, {40, Modifiers(2)}}},
                  {29, Modifiers(8)},
                  ShortcutAction::zoomToFit,
                  std::nullopt},
        ClashCase{"extraBitDiffers", {}, {29, Modifiers(8 + 16)}, ShortcutAction::zoomToFit, std::nullopt}),
    VorellTest::CaseName());

}  // namespace
