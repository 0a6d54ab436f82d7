#pragma once

#include "VorellCore/Recording/RecordingError.h"

#include <QImage>

#include <array>
#include <filesystem>
#include <string>

namespace Vorell {

// Red, green and blue of one pixel.
using ColourSample = std::array<int, 3>;

// The pixel at column x and row y from the top; black outside the picture.
ColourSample pixelColor(const QImage& picture, double x, double y);
// " (colour there 255,0,255)": how a finding line ends that names a colour.
std::string colourSuffix(const ColourSample& colour);

// "error " and the recorder's case name, its reason in parentheses where it has one.
std::string errorLine(const RecordingError& error);
// "error " and a system failure's own words.
std::string errorLine(const std::string& description);

// Waits that long while the event loop keeps serving windows and timers.
void pauseSeconds(double seconds);
// Removes a file or folder; what cannot be removed stays, unreported.
void removeQuietly(const std::filesystem::path& path);

}  // namespace Vorell
