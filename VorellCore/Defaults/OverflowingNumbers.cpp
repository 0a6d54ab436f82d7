#include "VorellCore/Defaults/OverflowingNumbers.h"

#include <charconv>
#include <cstdint>
#include <string_view>
#include <system_error>

namespace Vorell::OverflowingNumbers {

namespace {

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

bool isSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The length of the JSON number that starts at `at`, or 0 when none does.
std::size_t numberLength(std::string_view text, std::size_t at) {
  std::size_t end = at;
  const auto digits = [&] {
    const std::size_t start = end;
    while (end < text.size() && isDigit(text[end])) ++end;
    return end > start;
  };
  if (end < text.size() && text[end] == '-') ++end;
  if (end >= text.size() || !isDigit(text[end])) return 0;
  if (text[end] == '0') {
    ++end;
  } else {
    digits();
  }
  if (end < text.size() && text[end] == '.') {
    ++end;
    if (!digits()) return 0;
  }
  if (end < text.size() && (text[end] == 'e' || text[end] == 'E')) {
    ++end;
    if (end < text.size() && (text[end] == '+' || text[end] == '-')) ++end;
    if (!digits()) return 0;
  }
  return end - at;
}

// Whether a number out of a real value's range is so because it is too large, not too small:
// the power of ten of its first significant digit is positive.
bool isTooLarge(std::string_view number) {
  std::size_t at = number[0] == '-' ? 1 : 0;
  std::int64_t magnitude = 0;
  bool significant = false;
  for (; at < number.size() && isDigit(number[at]); ++at) {
    significant = significant || number[at] != '0';
    if (significant) ++magnitude;
  }
  if (at < number.size() && number[at] == '.') {
    for (++at; at < number.size() && isDigit(number[at]); ++at) {
      if (significant) continue;
      if (number[at] != '0')
        significant = true;
      else
        --magnitude;
    }
  }
  std::int64_t exponent = 0;
  if (at < number.size()) {
    ++at;
    const bool negative = number[at] == '-';
    if (number[at] == '+' || number[at] == '-') ++at;
    // Far beyond any real value's range either way; the cap keeps the sum from overflowing.
    for (; at < number.size(); ++at)
      exponent = std::min<std::int64_t>(exponent * 10 + (number[at] - '0'), 1'000'000'000);
    if (negative) exponent = -exponent;
  }
  return significant && magnitude + exponent > 0;
}

}  // namespace

std::vector<std::string> blankOut(std::string& json) {
  std::vector<std::string> blanked;
  bool inString = false;
  // The last byte outside strings and blanks: a value follows only ':', ',' or '['.
  char before = '\0';
  for (std::size_t at = 0; at < json.size(); ++at) {
    const char c = json[at];
    if (inString) {
      if (c == '\\') {
        ++at;
      } else if (c == '"') {
        inString = false;
        before = c;
      }
      continue;
    }
    if (c == '"') {
      inString = true;
      continue;
    }
    if (isSpace(c)) continue;
    const std::size_t length = (before == ':' || before == ',' || before == '[') ? numberLength(json, at) : 0;
    const std::size_t end = at + length;
    const bool delimited =
        end == json.size() || isSpace(json[end]) || json[end] == ',' || json[end] == ']' || json[end] == '}';
    if (length > 0 && delimited) {
      const std::string_view number(json.data() + at, length);
      double value = 0;
      const auto parsed = std::from_chars(number.data(), number.data() + number.size(), value);
      if (parsed.ec == std::errc::result_out_of_range && isTooLarge(number)) {
        blanked.emplace_back(number);
        // Every such number has at least five characters ("2e308"), room for "null".
        json.replace(at, length, "null" + std::string(length - 4, ' '));
      }
      at = end - 1;
      before = '0';
      continue;
    }
    before = c;
  }
  return blanked;
}

}  // namespace Vorell::OverflowingNumbers
