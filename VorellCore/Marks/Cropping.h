#pragma once

#include "VorellCore/Marks/PictureGeometry.h"

#include <QImage>

#include <array>
#include <optional>

namespace Vorell::Cropping {

enum class Handle { topLeft, top, topRight, right, bottomRight, bottom, bottomLeft, left };

inline constexpr std::array<Handle, 8> allHandles{Handle::topLeft,    Handle::top,         Handle::topRight,
                                                  Handle::right,      Handle::bottomRight, Handle::bottom,
                                                  Handle::bottomLeft, Handle::left};
// The smallest width and height of a crop, in picture points.
inline constexpr double minimumSide = 8;

PicturePoint handlePoint(Handle handle, const PictureRect& rect);
// Corners are found before edge middles.
std::optional<Handle> handleAt(PicturePoint point, const PictureRect& rect, double tolerance);
PictureRect dragged(Handle handle, const PictureRect& rect, PicturePoint point, PictureSize pictureSize);
PictureRect moved(const PictureRect& rect, double dx, double dy, PictureSize pictureSize);
PictureRect between(PicturePoint a, PicturePoint b, PictureSize pictureSize);
// The crop to store, or none when too small, outside the picture or the whole picture.
std::optional<PictureRect> clamped(const PictureRect& rect, PictureSize pictureSize);
// The pixels of a bitmap of `pixels` size that the crop keeps at `scale` pixels per point: the
// smallest rectangle of whole pixels holding it, within the bitmap; empty when nothing is left.
QRect pixelRect(const PictureRect& crop, double scale, QSize pixels);
// The bitmap cut to the crop at `scale` pixels per point; a null image when nothing is left.
QImage cropImage(const QImage& image, const std::optional<PictureRect>& crop, double scale);

}  // namespace Vorell::Cropping
