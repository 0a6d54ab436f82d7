/*
 * Checks the mapping between stored key codes, evdev codes and X11 keycodes in both directions,
 * and that of modifier bits to the X11 state mask. Sample rows pin exact values, a pass over the
 * named keys proves that each survives the round trip, and codes without a counterpart must give
 * an empty optional.
 */
#include "VorellPlatform/Keys/KeyPositions.h"

#include "tests/Support/CaseName.h"

#include <gtest/gtest.h>

using namespace VorellPlatform;
using Modifiers = Vorell::KeyCombo::Modifiers;

namespace {

struct PositionCase {
  const char* name;
  std::uint32_t keyCode;
  std::uint32_t evdevCode;
  // gtest finds this by argument-dependent lookup and prints the row's name in place of its raw
  // bytes.
  friend void PrintTo(const PositionCase& row, std::ostream* out) { *out << row.name; }
};

class KeyPositionsTest : public ::testing::TestWithParam<PositionCase> {};

TEST_P(KeyPositionsTest, MapsStoredKeysToTheSamePlace) {
  const auto& row = GetParam();

  EXPECT_EQ(KeyPositions::evdevCode(row.keyCode), row.evdevCode);
  EXPECT_EQ(KeyPositions::keyCodeForEvdev(row.evdevCode), row.keyCode);
  // X keycodes are evdev codes plus 8: stored key 122 has evdev code 59 and keycode 67. The
  // highest row, f13, gives 183 + 8 = 191, which still fits the 8-bit type in the reverse lookup.
  EXPECT_EQ(KeyPositions::x11Keycode(row.keyCode), row.evdevCode + 8);
  EXPECT_EQ(KeyPositions::keyCodeForX11(static_cast<std::uint8_t>(row.evdevCode + 8)), row.keyCode);
}

// Stored codes follow no fixed offset: 23 maps to 6 but 22 to 7, so each pair has to be looked up.
INSTANTIATE_TEST_SUITE_P(Table, KeyPositionsTest,
                         ::testing::Values(PositionCase{"a", 0, 30}, PositionCase{"s", 1, 31}, PositionCase{"h", 4, 35},
                                           PositionCase{"g", 5, 34}, PositionCase{"r", 15, 19},
                                           PositionCase{"five", 23, 6}, PositionCase{"six", 22, 7},
                                           PositionCase{"equalsPlus", 24, 13}, PositionCase{"minus", 27, 12},
                                           PositionCase{"rightBracket", 30, 27}, PositionCase{"grave", 50, 41},
                                           PositionCase{"isoExtraKey", 10, 86}, PositionCase{"returnKey", 36, 28},
                                           PositionCase{"space", 49, 57}, PositionCase{"backspace", 51, 14},
                                           PositionCase{"escape", 53, 1}, PositionCase{"keypadEnter", 76, 96},
                                           PositionCase{"forwardDelete", 117, 111}, PositionCase{"f1", 122, 59},
                                           PositionCase{"f4", 118, 62}, PositionCase{"f11", 103, 87},
                                           PositionCase{"f13", 105, 183}, PositionCase{"leftArrow", 123, 105},
                                           PositionCase{"upArrow", 126, 103}),
                         VorellTest::CaseName());

// Can share the suite name with the parameterised tests because those run as
// "Table/KeyPositionsTest".
TEST(KeyPositionsTest, EveryNamedKeyHasOnePlace) {
  for (const auto& [keyCode, name] : Vorell::KeyCombo::keyNames()) {
    SCOPED_TRACE(name);
    auto evdev = KeyPositions::evdevCode(keyCode);

    ASSERT_TRUE(evdev);
    // Getting the same key back also proves that no two named keys share an evdev code, as the
    // reverse lookup could return only one of them.
    EXPECT_EQ(KeyPositions::keyCodeForEvdev(*evdev), keyCode);
  }
}

TEST(KeyPositionsTest, KeysWithoutAPlaceHaveNoCode) {
  EXPECT_EQ(KeyPositions::evdevCode(55), std::nullopt);  // the command key itself
  EXPECT_EQ(KeyPositions::evdevCode(200), std::nullopt);
  EXPECT_EQ(KeyPositions::x11Keycode(200), std::nullopt);
  EXPECT_EQ(KeyPositions::keyCodeForEvdev(29), std::nullopt);  // left Ctrl
  // X keycodes start at 8, so subtracting the offset from 3 would fall below zero; it must be
  // refused, not wrapped round.
  EXPECT_EQ(KeyPositions::keyCodeForX11(3), std::nullopt);
}

struct MaskCase {
  const char* name;
  // Raw stored bits: 4 is shift and 8 is ctrl, while 1 and 2 together stand for super and alt.
  std::int64_t modifiers;
  std::uint16_t mask;
  friend void PrintTo(const MaskCase& row, std::ostream* out) { *out << row.name; }
};

class X11ModifiersTest : public ::testing::TestWithParam<MaskCase> {};

TEST_P(X11ModifiersTest, UsesTheLinuxMeaningOfEachModifier) {
  EXPECT_EQ(KeyPositions::x11Modifiers(Modifiers(GetParam().modifiers)), GetParam().mask);
}

// The mask bits are Shift 0x01, Control 0x04, Mod1 0x08 for alt and Mod4 0x40 for super, which add
// up to 0x4D. In 16 + 32 + 8 only the 8 is known, leaving Control alone.
INSTANTIATE_TEST_SUITE_P(Table, X11ModifiersTest,
                         ::testing::Values(MaskCase{"superAndAlt", 3, 0x40 | 0x08},
                                           MaskCase{"shiftAndCtrl", 12, 0x01 | 0x04}, MaskCase{"none", 0, 0},
                                           MaskCase{"unknownBitsIgnored", 16 + 32 + 8, 0x04},
                                           MaskCase{"allFour", 15, 0x4D}),
                         VorellTest::CaseName());

}  // namespace
