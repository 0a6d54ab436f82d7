#include "VorellCore/Log/LogLine.h"

#include "VorellCore/Settings/Product.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

namespace Vorell::LogLine {
namespace {

// Drops the fraction; values no whole number can hold are pinned to its ends.
std::int64_t wholePart(double value) {
  if (std::isnan(value)) return 0;
  if (value >= 9.2233720368547758e18) return INT64_MAX;
  if (value <= -9.2233720368547758e18) return INT64_MIN;
  return static_cast<std::int64_t>(value);
}

std::string whole(double value) {
  return std::to_string(wholePart(value));
}
const char* truth(bool value) {
  return value ? "true" : "false";
}

}  // namespace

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

std::string recordingStart(const RecordingOptions& options) {
  const auto& region = options.region;
  return "recording: area " + whole(region.x()) + "," + whole(region.y()) + " " + whole(region.width()) + "x" +
         whole(region.height()) + " points of display " + std::to_string(options.displayID) + ", video " +
         std::to_string(options.outputSize.width) + "x" + std::to_string(options.outputSize.height) + " at " +
         std::to_string(options.frameRate) + " fps, pointer " + truth(options.showsCursor) + ", computer's sound " +
         truth(options.systemAudio) + ", microphone " + truth(options.microphone);
}

std::string windowsLetIn(std::size_t windowCount) {
  return "recording: " + std::to_string(windowCount) + " window(s) of " + Product::name + "'s let into the video";
}

}  // namespace Vorell::LogLine
