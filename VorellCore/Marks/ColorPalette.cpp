/*
 * Supplies a grid of colours to pick from and turns colours into hex text and back. The grid is
 * parsed once, on first use, by the same colorFromHex that callers use. The recent list is not
 * kept here: the caller passes it to remember and gets an updated copy back.
 */
#include "VorellCore/Marks/ColorPalette.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace Vorell::ColorPalette {

namespace {

// The negated test sends NaN to 0 along with the negatives. Values above 1 count as 1, so the
// result stays within 0 to 255; 0.5 gives 127.5, rounded to 128.
int channelByte(double component) {
  if (!(component > 0)) return 0;
  return static_cast<int>(std::round(std::min(1.0, component) * 255));
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

}  // namespace

const std::vector<std::vector<RGBAColor>>& swatchRows() {
  static const std::vector<std::vector<RGBAColor>> rows = [] {
    const std::array<std::array<const char*, 8>, 4> codes{{
        {"E53935", "FB8C00", "FDD835", "43A047", "00ACC1", "1E88E5", "8E24AA", "D81B60"},
        {"B71C1C", "E65100", "F9A825", "1B5E20", "006064", "0D47A1", "4A148C", "880E4F"},
        {"EF9A9A", "FFCC80", "FFF59D", "A5D6A7", "80DEEA", "90CAF9", "CE93D8", "F48FB1"},
        {"FFFFFF", "E0E0E0", "BDBDBD", "9E9E9E", "757575", "616161", "424242", "212121"},
    }};
    std::vector<std::vector<RGBAColor>> made;
    for (const auto& row : codes) {
      std::vector<RGBAColor> colors;
      for (const char* code : row) {
        if (auto color = colorFromHex(code)) colors.push_back(*color);
      }
      made.push_back(std::move(colors));
    }
    return made;
  }();
  return rows;
}

std::string hexText(const RGBAColor& color) {
  // Room for the sign, six digits and the closing null, as channelByte keeps each channel to two
  // digits.
  char text[8];
  std::snprintf(text, sizeof text, "#%02X%02X%02X", channelByte(color.red), channelByte(color.green),
                channelByte(color.blue));
  return text;
}

std::optional<RGBAColor> colorFromHex(std::string_view text) {
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  if (!text.empty() && text.front() == '#') text.remove_prefix(1);
  std::string digits(text);
  // The short form doubles each digit: "1AF" becomes "11AAFF", which reads as 17, 170 and 255 over
  // 255.
  if (digits.size() == 3) digits = {digits[0], digits[0], digits[1], digits[1], digits[2], digits[2]};
  if (digits.size() != 6) return std::nullopt;
  unsigned value = 0;
  for (char c : digits) {
    const int digit = hexDigit(c);
    if (digit < 0) return std::nullopt;
    value = value * 16 + static_cast<unsigned>(digit);
  }
  return RGBAColor{((value >> 16) & 0xFF) / 255.0, ((value >> 8) & 0xFF) / 255.0, (value & 0xFF) / 255.0, 1};
}

// A preset is not added, so the list comes back unchanged. Another colour goes to the front and
// its earlier entry is dropped, so picking it again moves it; the cut to the limit then falls on
// the oldest entries.
std::vector<RGBAColor> remember(const RGBAColor& color, const std::vector<RGBAColor>& recent) {
  if (std::find(presets.begin(), presets.end(), color) != presets.end()) return recent;
  std::vector<RGBAColor> updated{color};
  for (const RGBAColor& entry : recent) {
    if (!(entry == color)) updated.push_back(entry);
  }
  if (updated.size() > recentLimit) updated.resize(recentLimit);
  return updated;
}

}  // namespace Vorell::ColorPalette
