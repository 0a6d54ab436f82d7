#pragma once

#include <QImage>
#include <QPoint>

#include <optional>

namespace VorellPlatform {

// A cursor of the desktop's X cursor theme: its picture and hot spot in the picture's pixels.
struct ThemeCursor {
  QImage image;
  QPoint hotSpot;
};

// The theme's cursor of that name ("left_ptr") for a size in pixels; none when the theme has none.
std::optional<ThemeCursor> themeCursor(const char* name, int sizePixels);

}  // namespace VorellPlatform
