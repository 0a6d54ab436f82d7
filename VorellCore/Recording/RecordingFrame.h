#pragma once

#include "VorellCore/Capture/PixelSize.h"

#include <QPointF>
#include <QRectF>

#include <array>
#include <cstdint>
#include <optional>

namespace Vorell {

// The rules of a recording's area: a rectangle in points on one display, in the display's own
// space (origin at its top-left corner, y downwards). The screen rectangle given to these
// functions is the whole display, (0, 0, its width, its height).
namespace RecordingFrame {

// The smallest width and height of an area.
inline constexpr double minimumSide = 32;

// The eight drag handles, in the order every caller walks them.
enum class Handle : std::uint8_t { topLeft, top, topRight, right, bottomRight, bottom, bottomLeft, left };
inline constexpr std::array<Handle, 8> allHandles{Handle::topLeft,    Handle::top,         Handle::topRight,
                                                  Handle::right,      Handle::bottomRight, Handle::bottom,
                                                  Handle::bottomLeft, Handle::left};

// Where the handle sits on the area's outline.
QPointF handlePoint(Handle handle, const QRectF& area);

// The area's size in pixels at a scale: each side rounded half away from zero, then at
// least 2 and otherwise rounded down to an even number, which video encoders need.
PixelSize pixelSize(const QRectF& area, double scale);

// An area of that pixel size at that scale, centred where the current area is and pushed
// inside the screen; none when the screen has no room for it or a side is under 2 points.
std::optional<QRectF> placed(const PixelSize& size, double scale, const QRectF& current, const QRectF& screen);

// The area moved by (dx, dy), kept whole and inside the screen.
QRectF moved(const QRectF& area, double dx, double dy, const QRectF& screen);

// The area with the handle's edges taken to the point, none narrower or lower than the
// minimum side, and with an aspect ratio (width over height) kept when one above 0 is given.
QRectF resized(const QRectF& area, Handle handle, const QPointF& point, std::optional<double> aspectRatio,
               const QRectF& screen);

}  // namespace RecordingFrame
}  // namespace Vorell
