/*
 * Turns key combinations into display text, menu characters and stored JSON, and back from JSON.
 * Two tables built on first use drive the texts: one names the keys, the other overrides the menu
 * character where the name would not serve. Decoding refuses malformed input as a whole instead of
 * filling in defaults, and Qt's modifier flags are translated bit by bit.
 */
#include "VorellCore/Keys/KeyCombo.h"

#include "VorellCore/Base/JSONDocument.h"

#include <nlohmann/json.hpp>

#include <limits>

namespace Vorell {

namespace {

// Reads a whole number that fits [minimum, maximum]; a real that is exactly an
// integer counts, as the settings' own JSON reader took it.
template <typename Number>
std::optional<Number> wholeNumber(JSONView value) {
  const auto number = value.number();
  // A number the reader kept as text is refused even if its digits would form a whole number.
  if (!number || value.isNumberKeptAsText()) return std::nullopt;
  const auto integer = number->exactInteger();
  if (!integer) return std::nullopt;
  // Negative and non-negative values are compared separately so that signed and unsigned never
  // mix. For a 32-bit unsigned target, -1 falls below the minimum 0 and 4294967296 lies above the
  // maximum; both give none.
  if (*integer < 0
          ? *integer < static_cast<std::int64_t>(std::numeric_limits<Number>::min())
          : static_cast<std::uint64_t>(*integer) > static_cast<std::uint64_t>(std::numeric_limits<Number>::max())) {
    return std::nullopt;
  }
  return static_cast<Number>(*integer);
}

// Menu characters of keys whose name is not the character itself.
const std::map<std::uint32_t, char32_t>& specialEquivalents() {
  static const std::map<std::uint32_t, char32_t> table = [] {
    std::map<std::uint32_t, char32_t> built{
        {36, 0x000D},  {48, 0x0009},  {49, 0x0020},  {51, 0x0008},  {53, 0x001B},
        {126, 0xF700}, {125, 0xF701}, {123, 0xF702}, {124, 0xF703},
    };
    // The order is F1 to F12 and must stay so, because characters are handed out consecutively:
    // key code 122 gets 0xF704 and 111 gets 0xF70F.
    const std::uint32_t functionKeys[] = {122, 120, 99, 118, 96, 97, 98, 100, 101, 109, 103, 111};
    char32_t character = 0xF704;
    for (auto keyCode : functionKeys) built[keyCode] = character++;
    return built;
  }();
  return table;
}

// Encodes one character in one to three bytes, so it must be below 0x10000; the table's values all
// are. The up arrow's 0xF700 becomes EF 9C 80.
std::string utf8(char32_t character) {
  std::string text;
  if (character < 0x80) {
    text += static_cast<char>(character);
  } else if (character < 0x800) {
    text += static_cast<char>(0xC0 | (character >> 6));
    text += static_cast<char>(0x80 | (character & 0x3F));
  } else {
    text += static_cast<char>(0xE0 | (character >> 12));
    text += static_cast<char>(0x80 | ((character >> 6) & 0x3F));
    text += static_cast<char>(0x80 | (character & 0x3F));
  }
  return text;
}

}  // namespace

// Both defaults hold modifier bits 1 and 2, stored as 3. The same pairs open the tables in
// ShortcutAction.cpp, so a change here has to be made there too.
const KeyCombo KeyCombo::imageCaptureDefault{0, {Modifiers::super, Modifiers::alt}};
const KeyCombo KeyCombo::videoCaptureDefault{15, {Modifiers::super, Modifiers::alt}};

// Several names are longer than one byte, the arrows included since they are UTF-8; menuKey relies
// on that length to tell plain characters from names.
const std::map<std::uint32_t, std::string>& KeyCombo::keyNames() {
  static const std::map<std::uint32_t, std::string> names{
      // Letters.
      {0, "A"},
      {1, "S"},
      {2, "D"},
      {3, "F"},
      {4, "H"},
      {5, "G"},
      {6, "Z"},
      {7, "X"},
      {8, "C"},
      {9, "V"},
      {11, "B"},
      {12, "Q"},
      {13, "W"},
      {14, "E"},
      {15, "R"},
      {16, "Y"},
      {17, "T"},
      {31, "O"},
      {32, "U"},
      {34, "I"},
      {35, "P"},
      {37, "L"},
      {38, "J"},
      {40, "K"},
      {45, "N"},
      {46, "M"},
      // Digits.
      {18, "1"},
      {19, "2"},
      {20, "3"},
      {21, "4"},
      {23, "5"},
      {22, "6"},
      {26, "7"},
      {28, "8"},
      {25, "9"},
      {29, "0"},
      // Punctuation.
      {24, "+"},
      {27, "-"},
      {30, "]"},
      {33, "["},
      {39, "'"},
      {41, ";"},
      {42, "\\"},
      {43, ","},
      {44, "/"},
      {47, "."},
      {50, "`"},
      // Named keys.
      {36, "Enter"},
      {48, "Tab"},
      {49, "Space"},
      {51, "Backspace"},
      {53, "Esc"},
      {76, "Keypad Enter"},
      {123, "←"},
      {124, "→"},
      {125, "↓"},
      {126, "↑"},
      // Function keys.
      {122, "F1"},
      {120, "F2"},
      {99, "F3"},
      {118, "F4"},
      {96, "F5"},
      {97, "F6"},
      {98, "F7"},
      {100, "F8"},
      {101, "F9"},
      {109, "F10"},
      {103, "F11"},
      {111, "F12"},
  };
  return names;
}

std::string KeyCombo::displayText() const {
  std::string text;
  if (modifiers.contains(Modifiers::ctrl)) text += "Ctrl+";
  if (modifiers.contains(Modifiers::alt)) text += "Alt+";
  if (modifiers.contains(Modifiers::shift)) text += "Shift+";
  if (modifiers.contains(Modifiers::super)) text += "Super+";
  auto name = keyNames().find(keyCode);
  // A key code outside the table still gets a readable text, for example "Ctrl+Key 200".
  return text + (name != keyNames().end() ? name->second : "Key " + std::to_string(keyCode));
}

std::string KeyCombo::menuKey() const {
  // The special table must be asked first: Space, Tab and the arrows have names of several bytes
  // and would otherwise end up with no menu character.
  if (auto special = specialEquivalents().find(keyCode); special != specialEquivalents().end()) {
    return utf8(special->second);
  }
  auto name = keyNames().find(keyCode);
  // Keypad Enter ends here: it has a name but no special character, so its menu key is empty.
  if (name == keyNames().end() || name->second.size() != 1) return {};
  char character = name->second.front();
  // Letters are given in lower case, so key code 0, named "A", yields "a"; Shift is not expressed
  // in the character.
  if (character >= 'A' && character <= 'Z') character = static_cast<char>(character - 'A' + 'a');
  return std::string(1, character);
}

bool KeyCombo::canBeShortcut() const {
  // The mask is 1 + 2 + 8 = 11. Shift alone, 4, leaves nothing under it, and neither do bits that
  // name no modifier.
  return (modifiers.rawValue() & (Modifiers::super | Modifiers::alt | Modifiers::ctrl).rawValue()) != 0;
}

QByteArray KeyCombo::encoded() const {
  // The modifiers are written as raw bits, unknown ones included, so decode restores an equal
  // value. The image default becomes {"keyCode":0,"modifiers":3}.
  nlohmann::json object{{"keyCode", keyCode}, {"modifiers", modifiers.rawValue()}};
  return QByteArray::fromStdString(object.dump());
}

std::optional<KeyCombo> KeyCombo::decode(const QByteArray& data) {
  // A combination's text is a few dozen bytes.
  constexpr std::size_t largestText = 4096;
  const auto read = JSONDocument::read(std::string_view(data.constData(), static_cast<std::size_t>(data.size())),
                                       JSONDocument::Limits{largestText});
  // This points into the read result, which must therefore outlive every use of the document
  // below.
  const auto* document = std::get_if<JSONDocument>(&read);
  if (!document || !document->root().isObject()) return std::nullopt;
  const auto keyCode = document->root().member("keyCode");
  const auto modifiers = document->root().member("modifiers");
  if (!keyCode || !modifiers) return std::nullopt;
  auto code = wholeNumber<std::uint32_t>(*keyCode);
  // Read as signed 64-bit, the width of the raw value, so a negative number is accepted here but
  // not for the key code.
  auto bits = wholeNumber<std::int64_t>(*modifiers);
  if (!code || !bits) return std::nullopt;
  return KeyCombo{*code, Modifiers(*bits)};
}

KeyCombo::Modifiers keyComboModifiers(Qt::KeyboardModifiers flags) {
  KeyCombo::Modifiers modifiers;
  if (flags & Qt::MetaModifier) modifiers = modifiers | KeyCombo::Modifiers::super;
  if (flags & Qt::AltModifier) modifiers = modifiers | KeyCombo::Modifiers::alt;
  if (flags & Qt::ShiftModifier) modifiers = modifiers | KeyCombo::Modifiers::shift;
  if (flags & Qt::ControlModifier) modifiers = modifiers | KeyCombo::Modifiers::ctrl;
  return modifiers;
}

}  // namespace Vorell
