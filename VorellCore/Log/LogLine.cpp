/*
 * Builds the text of log lines and writes nothing itself. escaped turns any text into valid UTF-8
 * that stays on one line, compose joins time, mark and text, and the remaining functions word
 * particular events. compose takes its text as it is, so escaping has to come before it.
 */
#include "VorellCore/Log/LogLine.h"

#include "VorellCore/Base/Product.h"

#include <cstdio>

namespace Vorell::LogLine {

// Each remainder has at most two digits and a sign, so the text fits the 16 bytes whatever the
// fields hold.
std::string timeText(const std::tm& localTime) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", localTime.tm_hour % 100, localTime.tm_min % 100,
                localTime.tm_sec % 100);
  return text;
}

namespace {

// The length of the well-formed UTF-8 sequence at `at`, 0 when the byte there begins none.
std::size_t sequenceLength(const std::string& text, std::size_t at) {
  const auto byte = [&](std::size_t index) { return static_cast<unsigned char>(text[index]); };
  const unsigned char lead = byte(at);
  std::size_t length = 0;
  // The bounds for the second byte, narrowed for four leads: E0 and F0 would otherwise allow
  // overlong forms, ED the surrogates, and F4 points above 10FFFF.
  unsigned char low = 0x80, high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (at + length > text.size()) return 0;
  if (byte(at + 1) < low || byte(at + 1) > high) return 0;
  for (std::size_t index = at + 2; index < at + length; ++index) {
    if (byte(index) < 0x80 || byte(index) > 0xBF) return 0;
  }
  return length;
}

void appendHex(std::string& out, const char* prefix, unsigned value, int digits) {
  char text[12];
  std::snprintf(text, sizeof text, "%s%0*X", prefix, digits, value);
  out += text;
}

}  // namespace

// The backslash is escaped too, so that a backslash and an n already in the text cannot be taken
// for an escaped newline. Text that is plain throughout comes back unchanged.
std::string escaped(const std::string& text) {
  const auto plain = [](unsigned char byte) { return byte >= 0x20 && byte < 0x7F && byte != '\\'; };
  std::size_t at = 0;
  while (at < text.size() && plain(static_cast<unsigned char>(text[at]))) ++at;
  if (at == text.size()) return text;

  std::string out(text, 0, at);
  out.reserve(text.size() + 16);
  while (at < text.size()) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (plain(byte)) {
      out += static_cast<char>(byte);
      ++at;
      continue;
    }
    if (byte < 0x80) {
      switch (byte) {
        case '\n':
          out += "\\n";
          break;
        case '\r':
          out += "\\r";
          break;
        case '\t':
          out += "\\t";
          break;
        case '\\':
          out += "\\\\";
          break;
        default:
          appendHex(out, "\\x", byte, 2);
      }
      ++at;
      continue;
    }
    const std::size_t length = sequenceLength(text, at);
    if (length == 0) {
      appendHex(out, "\\x", byte, 2);
      ++at;
      continue;
    }
    unsigned point = byte & (0xFFu >> (length + 1));
    for (std::size_t index = 1; index < length; ++index) point = (point << 6) | (text[at + index] & 0x3F);
    if ((point >= 0x80 && point <= 0x9F) || point == 0x2028 || point == 0x2029) {
      appendHex(out, "\\u", point, 4);
    } else {
      out.append(text, at, length);
    }
    at += length;
  }
  return out;
}

std::string compose(const std::string& time, LogMark mark, const std::string& text) {
  std::string line;
  line.reserve(time.size() + 3 + text.size());
  line += time;
  line += ' ';
  line += static_cast<char>(mark);
  line += ' ';
  line += text;
  return line;
}

// The counts are unsigned, so more failures than shortcuts must give 0 instead of wrapping round;
// 12 with 3 failed reads "9 of 12".
std::string shortcutSetup(std::size_t globalShortcutCount, std::size_t failedCount) {
  std::size_t registered = failedCount > globalShortcutCount ? 0 : globalShortcutCount - failedCount;
  return "shortcuts: " + std::to_string(registered) + " of " + std::to_string(globalShortcutCount) + " registered";
}

std::string windowsLetIn(std::size_t windowCount) {
  return "recording: " + std::to_string(windowCount) + " window(s) of " + Product::name + "'s let into the video";
}

}  // namespace Vorell::LogLine
