#include "VorellCore/Developer/VideoFileDescription.h"

#include <cmath>
#include <cstdio>

namespace Vorell {

VideoFileDescription VideoFileDescription::of(const VideoFileFacts& facts) {
  // Names read from the file never go into a format.
  char size[128];
  std::snprintf(size, sizeof size, "%.1f s long, %.0fx%.0f, codec ", facts.lengthSeconds, facts.width, facts.height);
  char rates[128];
  std::snprintf(rates, sizeof rates, ", %.2f frames a second, %.1f Mbit/s for its pictures, sound ",
                facts.framesPerSecond, facts.bitsPerSecond / 1e6);
  const std::string text = size + facts.codec + rates + facts.sound + ", " + std::to_string(facts.bytes) + " bytes";
  // The sizes print rounded but count cut: 3839.6 pixels is not 3840.
  const bool large = std::trunc(facts.width) >= 3840 && std::trunc(facts.height) >= 2160;
  return {text, facts.lengthSeconds >= 3300 && large};
}

VideoFileDescription VideoFileDescription::unreadable(const std::string& reason) {
  return {"it could not be read: " + reason, false};
}

VideoFileDescription VideoFileDescription::withoutVideo() {
  return {"no video track in it", false};
}

}  // namespace Vorell
