/*
 * Builds one line of text from a recording's options and hands it to the detail log. Coordinates
 * are cut to whole numbers for reading, so the line does not give the exact area.
 */
#include "VorellCore/Recording/RecordingLog.h"

#include "VorellCore/Log/Log.h"

#include <cmath>
#include <cstdint>

namespace Vorell {
namespace {

// Drops the fraction; values no whole number can hold are pinned to its ends.
std::int64_t wholePart(double value) {
  if (std::isnan(value)) return 0;
  // The limit is 2 to the 63rd, one above INT64_MAX, which a double cannot hold exactly. Equality
  // must be caught too, since casting that value would overflow.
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

void logRecordingStart(const RecordingOptions& options) {
  // The flag is tested first so that the text is not built when it would not be written.
  if (logsDetailsFlag()) logDetail(LogLine::recordingStart(options));
}

namespace LogLine {

std::string recordingStart(const RecordingOptions& options) {
  const auto& region = options.region;
  return "recording: area " + whole(region.x()) + "," + whole(region.y()) + " " + whole(region.width()) + "x" +
         whole(region.height()) + " points of display " + std::to_string(options.displayID) + ", video " +
         std::to_string(options.outputSize.width) + "x" + std::to_string(options.outputSize.height) + " at " +
         std::to_string(options.frameRate) + " fps, pointer " + truth(options.showsCursor) + ", computer's sound " +
         truth(options.systemAudio) + ", microphone " + truth(options.microphone);
}

}  // namespace LogLine
}  // namespace Vorell
