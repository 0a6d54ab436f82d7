#pragma once

namespace Vorell {

// A capture as the store knows it. The kind also names the sidecar family a media file has
// (picture marks or video cuts).
struct CaptureItem {
  enum class Kind { image, video };
};

}  // namespace Vorell
