#pragma once

#include <cstdint>
#include <string>

namespace Vorell {

// What a report says about one video: how long, how large, its codecs, its frame rate and the
// bits a second of its pictures, its sound and its size on disk.
struct VideoFileFacts {
  double lengthSeconds = 0;
  double width = 0;
  double height = 0;
  // Four-character names as the file's sample descriptions give them: "avc1", "aac".
  std::string codec;
  double framesPerSecond = 0;
  double bitsPerSecond = 0;
  // "none" without a sound track.
  std::string sound;
  std::int64_t bytes = 0;
};

struct VideoFileDescription {
  std::string text;
  // At least 3300 s of at least 3840 × 2160: long and large enough to prove what the long-video
  // checks look for.
  bool isLongUltraHD = false;

  static VideoFileDescription of(const VideoFileFacts& facts);
  static VideoFileDescription unreadable(const std::string& reason);
  static VideoFileDescription withoutVideo();
};

}  // namespace Vorell
