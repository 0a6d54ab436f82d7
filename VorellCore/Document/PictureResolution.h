#pragma once

#include <optional>
#include <string_view>

namespace Vorell {

// The resolution a picture file itself records, read from its header: a PNG's physical pixel
// size in pixels per metre, a JPEG's JFIF density in dots per inch or centimetre. Decoders
// make up a resolution for files that record none, which must not count as the file's own.
namespace PictureResolution {

// Horizontal dots per inch, or none when the header records no resolution.
std::optional<double> dotsPerInch(std::string_view header);

// Pixels per point: the resolution over 72, rounded half away from zero, at least 1; a
// picture without a resolution is at 72.
double scaleFor(std::optional<double> dotsPerInch);

}  // namespace PictureResolution
}  // namespace Vorell
