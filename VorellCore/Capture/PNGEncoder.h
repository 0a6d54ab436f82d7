#pragma once

#include <QByteArray>
#include <QImage>

#include <optional>

namespace Vorell {

// Turns a captured picture into PNG bytes, fast enough that a full 4K screen is on disk at
// once, without giving up much of the size Qt's writer reaches.
namespace PNGEncoder {

// `strips`: our own writer, which deflates bands of rows on all processors at once.
enum class Writer { qt, spng, strips };

struct Settings {
  Writer writer = Writer::spng;
  // zlib's 0 to 9; for Qt's writer, the nearest quality.
  int compressionLevel = 6;
  // The row filters the writer may try (libspng's filter choice bits); Qt's writer chooses its own.
  int filterChoice = 0;
  // zlib's strategy for `spng` and `strips` (Z_DEFAULT_STRATEGY 0, Z_FILTERED 1, Z_RLE 3).
  int strategy = 1;
  bool operator==(const Settings&) const = default;
};

// What captures are written with, chosen by measurement.
Settings chosen();
// Qt's writer as it comes.
Settings qtDefault();
// Whether this build has libspng; without it `chosen` falls back to Qt's writer.
bool hasSpng();

// None when the picture is empty or the writer fails. The stored resolution is
// `dotsPerMeter` in both directions when given, else the picture's own.
std::optional<QByteArray> encode(const QImage& picture, const Settings& settings = chosen(),
                                 std::optional<int> dotsPerMeter = std::nullopt);

}  // namespace PNGEncoder
}  // namespace Vorell
