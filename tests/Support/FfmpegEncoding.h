#pragma once

#include "VorellCore/Capture/PixelSize.h"
#include "VorellCore/Recording/MovieFormat.h"

#include <string>
#include <vector>

namespace VorellTest {

// ffmpeg's arguments for the movie writer's own encoding: H.264 High profile through libx264 at
// the writer's preset, bit rate and key frame every second, and AAC sound; the sound's bit rates
// are the caller's. A benchmark that compares the two compares the same work.
inline std::vector<std::string> encodingAsTheWriter(const std::string& preset, Vorell::PixelSize size, int frameRate) {
  return {"-c:v",       "libx264",
          "-preset",    preset,
          "-profile:v", "high",
          "-b:v",       std::to_string(Vorell::MovieFormat::videoBitRate(size, frameRate)),
          "-g",         std::to_string(frameRate),
          "-pix_fmt",   "yuv420p",
          "-c:a",       "aac"};
}

}  // namespace VorellTest
