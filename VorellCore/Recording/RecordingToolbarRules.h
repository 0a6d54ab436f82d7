#pragma once

#include "VorellCore/Capture/PixelSize.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Vorell {

// What the recording toolbar decides without a window: reading a typed size, the time it
// shows, the blink of its live light, and where it stands beside the recorded area.
namespace RecordingToolbarRules {

// A side as typed: an optional "+" or "-", then one or more ASCII digits and nothing else,
// within the signed 64-bit range; none for anything else (an empty text, a lone sign, a space).
std::optional<std::int64_t> parseSide(std::string_view text);
// Both sides parsed and above 0; none for anything else, whatever the size.
std::optional<PixelSize> typedSize(std::string_view width, std::string_view height);

// Whole minutes and seconds, "%d:%02d"; minutes are not folded into hours (3725 s is 62:05).
std::string timeText(double elapsedSeconds);

// How strongly the live light shows: fully for the first half of every second, at 0.35 for
// the second half; fully all the time while paused.
double indicatorAlpha(bool paused, double elapsedSeconds);
inline constexpr double dimmedIndicatorAlpha = 0.35;

// The toolbar's origin (its bottom-left corner) for a panel of `size` beside the recorded
// area `region` on a screen whose usable frame is `visible`, all in the windowing system's
// space with y upwards: 4 points under the area; above it when the usable frame's bottom is
// in the way; inside the area, 4 points above its bottom, when the top is then in the way
// too; 8 points inside the usable frame's sides, the right side winning for a panel wider
// than the frame.
QPointF placeToolbar(const QSizeF& size, const QRectF& visible, const QRectF& region);

// As `placeToolbar`, except that a toolbar that would stand inside the area goes to the bottom
// middle of the first other screen's usable frame (`others`) that holds it and lies off the
// area: a read of the X screen takes in every window over the area, so only a panel off it
// stays out of the video.
QPointF placeToolbarAside(const QSizeF& size, const QRectF& visible, const QRectF& region,
                          const std::vector<QRectF>& others);

}  // namespace RecordingToolbarRules
}  // namespace Vorell
