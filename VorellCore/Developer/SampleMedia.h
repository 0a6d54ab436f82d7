#pragma once

#include "VorellCore/Capture/CaptureError.h"

#include <QImage>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <variant>

namespace Vorell::SampleMedia {

// Media the checks make for themselves, the same on every machine: a clip whose frames are a
// gradient turning bluer over its length with a steady tone, and a picture of a page of text.
inline constexpr int frameWidth = 640;
inline constexpr int frameHeight = 360;
inline constexpr int framesPerSecond = 30;
inline constexpr double toneFrequency = 440;
inline constexpr double toneAmplitude = 0.2;

// The frames of a clip of that length: the seconds × 30 cut to a whole number; 0 for a length
// that is negative or not a number.
int frameCount(double seconds);
// The blue of frame `index` of `count`: 60 at the first, just under 250 at the last.
int frameBlue(int index, int count);
// Frame `index` of `count`, 640 × 360: green grows from left to right, red from top to bottom.
// 32-bit ARGB, so its bytes in memory are blue, green, red, alpha on this platform.
QImage frame(int index, int count);
// Sample `index` of the tone at that sample rate: the sine in double precision, made single,
// then scaled.
float toneSample(std::int64_t index, int sampleRate);

// Light gradient from hue to hue + 0.1 between the bottom-left and top-right corners, a white
// page and grey rows 40 pixels apart that look like lines of text. The size is cut to whole
// pixels.
std::variant<QImage, CaptureError> samplePicture(double width, double height, double hue);
// The picture as a PNG at the path, replacing what is there.
std::optional<CaptureError> makeSamplePicture(const std::filesystem::path& path, double width, double height,
                                              double hue);

}  // namespace Vorell::SampleMedia
