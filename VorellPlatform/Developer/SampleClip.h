#pragma once

#include <filesystem>
#include <future>
#include <optional>
#include <string>

namespace VorellPlatform {

// Writes the sample clip at the path, replacing what is there: 640 × 360 at 30 frames a second
// for the seconds cut to whole frames, with the 440 Hz tone as the computer's sound when asked.
// The same arguments make the same pictures and samples. Nothing on success, else why not.
// Blocks while it encodes: call it off the main thread, or through `startSampleClip`.
std::optional<std::string> makeSampleClip(const std::filesystem::path& path, bool withTone, double seconds);

// The same on a thread of its own.
std::future<std::optional<std::string>> startSampleClip(std::filesystem::path path, bool withTone, double seconds);

}  // namespace VorellPlatform
