#pragma once

#include "VorellCore/Capture/PixelSize.h"
#include "VorellCore/Recording/MovieFormat.h"
#include "VorellPlatform/Media/EncoderTuning.h"

#include <string>
#include <vector>

namespace VorellTest {

// ffmpeg's arguments for the movie writer's own encoding: H.264 High profile through libx264 at
// the writer's preset and x264 parameters, bit rate and key frame every second, and AAC sound;
// the sound's bit rates are the caller's. A benchmark that compares the two compares the same
// work.
inline std::vector<std::string> encodingAsTheWriter(const VorellPlatform::EncoderTuning& tuning, Vorell::PixelSize size,
                                                    int frameRate) {
  std::vector<std::string> arguments{"-c:v",       "libx264",
                                     "-preset",    tuning.preset,
                                     "-profile:v", "high",
                                     "-b:v",       std::to_string(Vorell::MovieFormat::videoBitRate(size, frameRate)),
                                     "-g",         std::to_string(frameRate),
                                     "-pix_fmt",   "yuv420p",
                                     "-c:a",       "aac"};
  if (!tuning.parameters.empty()) arguments.insert(arguments.end(), {"-x264-params", tuning.parameters});
  return arguments;
}

}  // namespace VorellTest
