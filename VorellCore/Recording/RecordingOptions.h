#pragma once

#include "VorellCore/Capture/PixelSize.h"

#include <QRectF>

#include <cstdint>
#include <vector>

namespace Vorell {

// What one recording records; fixed when the recorder is made.
struct RecordingOptions {
  std::uint32_t displayID = 0;
  // The recorded area on that display, in points from its top-left corner.
  QRectF region;
  // The size of every video frame: the area is scaled to it.
  PixelSize outputSize;
  // The highest frame rate, and the one the encoder expects.
  int frameRate = 30;
  bool showsCursor = true;
  bool systemAudio = false;
  bool microphone = false;
  // Window numbers of the application's own windows let into the video although the
  // application itself is left out of it.
  std::vector<std::int64_t> includedWindows;
  // The video shows only the application's own windows instead of everything but them.
  bool ownWindowsOnly = false;
};

}  // namespace Vorell
