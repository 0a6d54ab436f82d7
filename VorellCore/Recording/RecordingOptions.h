#pragma once

#include <QRectF>
#include <QSize>

#include <cstdint>

namespace Vorell {

// What one recording records.
struct RecordingOptions {
  std::uint32_t displayID = 0;
  // The recorded area on that display, in points.
  QRectF region;
  // The video's size in pixels.
  QSize outputSize;
  int frameRate = 30;
  bool showsCursor = true;
  bool systemAudio = false;
  bool microphone = false;
};

}  // namespace Vorell
