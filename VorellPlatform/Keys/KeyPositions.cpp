/*
 * Translates stored key codes into input-event codes and X11 keycodes and back, and modifier flags
 * into an X mask. One constant table serves both directions, and the X11 functions go through the
 * input-event ones, adding or taking off the offset. A key without an entry gives an empty result,
 * and no state is kept, so calls may come in any order.
 */
#include "VorellPlatform/Keys/KeyPositions.h"

#include <xcb/xproto.h>

#include <array>
#include <utility>

namespace VorellPlatform::KeyPositions {

namespace {

using Vorell::KeyCombo;

// Stored key code, then the input-event code of the key in the same place.
constexpr std::array<std::pair<std::uint32_t, std::uint32_t>, 101> positions{{
    // Letters.
    {0, 30},
    {1, 31},
    {2, 32},
    {3, 33},
    {4, 35},
    {5, 34},
    {6, 44},
    {7, 45},
    {8, 46},
    {9, 47},
    {11, 48},
    {12, 16},
    {13, 17},
    {14, 18},
    {15, 19},
    {16, 21},
    {17, 20},
    {31, 24},
    {32, 22},
    {34, 23},
    {35, 25},
    {37, 38},
    {38, 36},
    {40, 37},
    {45, 49},
    {46, 50},
    // Digits.
    {18, 2},
    {19, 3},
    {20, 4},
    {21, 5},
    {23, 6},
    {22, 7},
    {26, 8},
    {28, 9},
    {25, 10},
    {29, 11},
    // Punctuation; 10 is the extra key beside the left Shift of ISO keyboards.
    {24, 13},
    {27, 12},
    {30, 27},
    {33, 26},
    {39, 40},
    {41, 39},
    {42, 43},
    {43, 51},
    {44, 53},
    {47, 52},
    {50, 41},
    {10, 86},
    // Named keys.
    {36, 28},
    {48, 15},
    {49, 57},
    {51, 14},
    {53, 1},
    {117, 111},
    {114, 110},
    {115, 102},
    {119, 107},
    {116, 104},
    {121, 109},
    {123, 105},
    {124, 106},
    {125, 108},
    {126, 103},
    // Keypad.
    {65, 83},
    {67, 55},
    {69, 78},
    {71, 69},
    {75, 98},
    {76, 96},
    {78, 74},
    {81, 117},
    {82, 82},
    {83, 79},
    {84, 80},
    {85, 81},
    {86, 75},
    {87, 76},
    {88, 77},
    {89, 71},
    {91, 72},
    {92, 73},
    // Function keys.
    {122, 59},
    {120, 60},
    {99, 61},
    {118, 62},
    {96, 63},
    {97, 64},
    {98, 65},
    {100, 66},
    {101, 67},
    {109, 68},
    {103, 87},
    {111, 88},
    {105, 183},
    {107, 184},
    {113, 185},
    {106, 186},
    {64, 187},
    {79, 188},
    {80, 189},
    {90, 190},
}};

constexpr std::uint32_t x11Offset = 8;

}  // namespace

std::optional<std::uint32_t> evdevCode(std::uint32_t keyCode) {
  for (const auto& [stored, evdev] : positions) {
    if (stored == keyCode) return evdev;
  }
  return std::nullopt;
}

// The first match wins, so a code may stand only once in its column. Input-event code 30 yields 0,
// which is a real stored code: callers must test the optional, not the value.
std::optional<std::uint32_t> keyCodeForEvdev(std::uint32_t evdevCode) {
  for (const auto& [stored, evdev] : positions) {
    if (evdev == evdevCode) return stored;
  }
  return std::nullopt;
}

std::optional<std::uint8_t> x11Keycode(std::uint32_t keyCode) {
  auto evdev = evdevCode(keyCode);
  // X keycodes fit in one byte, so input-event codes above 247 have none. Stored code 0 becomes 30
  // and then 38.
  if (!evdev || *evdev + x11Offset > 255) return std::nullopt;
  return static_cast<std::uint8_t>(*evdev + x11Offset);
}

std::optional<std::uint32_t> keyCodeForX11(std::uint8_t x11Keycode) {
  // The subtraction is unsigned, so a keycode below 8 would wrap round to a huge number. Keycode
  // 38 gives 30 and then stored code 0.
  if (x11Keycode < x11Offset) return std::nullopt;
  return keyCodeForEvdev(x11Keycode - x11Offset);
}

// Lock bits are never set here; the key grabs add them themselves. Ctrl with Shift gives 4 | 1 =
// 5.
std::uint16_t x11Modifiers(KeyCombo::Modifiers modifiers) {
  std::uint16_t mask = 0;
  if (modifiers.contains(KeyCombo::Modifiers::ctrl)) mask |= XCB_MOD_MASK_CONTROL;
  if (modifiers.contains(KeyCombo::Modifiers::alt)) mask |= XCB_MOD_MASK_1;
  if (modifiers.contains(KeyCombo::Modifiers::shift)) mask |= XCB_MOD_MASK_SHIFT;
  if (modifiers.contains(KeyCombo::Modifiers::super)) mask |= XCB_MOD_MASK_4;
  return mask;
}

}  // namespace VorellPlatform::KeyPositions
