#include "VorellCore/Log/LogLine.h"

#include "VorellCore/Base/Product.h"

#include <cstdio>

namespace Vorell::LogLine {

std::string timeText(const std::tm& localTime) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", localTime.tm_hour % 100, localTime.tm_min % 100,
                localTime.tm_sec % 100);
  return text;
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

std::string shortcutSetup(std::size_t globalShortcutCount, std::size_t failedCount) {
  std::size_t registered = failedCount > globalShortcutCount ? 0 : globalShortcutCount - failedCount;
  return "shortcuts: " + std::to_string(registered) + " of " + std::to_string(globalShortcutCount) + " registered";
}

std::string windowsLetIn(std::size_t windowCount) {
  return "recording: " + std::to_string(windowCount) + " window(s) of " + Product::name + "'s let into the video";
}

}  // namespace Vorell::LogLine
