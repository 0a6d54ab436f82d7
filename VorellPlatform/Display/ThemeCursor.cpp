#include "VorellPlatform/Display/ThemeCursor.h"

#include <QByteArray>

#include <X11/Xcursor/Xcursor.h>

#include <cstring>

namespace VorellPlatform {

std::optional<ThemeCursor> themeCursor(const char* name, int sizePixels) {
  // The theme the desktop names for cursors, else the one every X installation has.
  const QByteArray chosen = qgetenv("XCURSOR_THEME");
  const char* theme = chosen.isEmpty() ? "default" : chosen.constData();
  XcursorImage* loaded = XcursorLibraryLoadImage(name, theme, sizePixels);
  if (loaded == nullptr) return std::nullopt;
  ThemeCursor cursor;
  if (loaded->width > 0 && loaded->height > 0 && loaded->width <= 1024 && loaded->height <= 1024) {
    // Xcursor pixels are premultiplied ARGB, one 32-bit word each.
    QImage image(static_cast<int>(loaded->width), static_cast<int>(loaded->height),
                 QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < image.height(); ++y) {
      std::memcpy(image.scanLine(y), loaded->pixels + static_cast<std::size_t>(y) * loaded->width,
                  static_cast<std::size_t>(loaded->width) * sizeof(XcursorPixel));
    }
    cursor.image = image;
    cursor.hotSpot = QPoint(static_cast<int>(loaded->xhot), static_cast<int>(loaded->yhot));
  }
  XcursorImageDestroy(loaded);
  if (cursor.image.isNull()) return std::nullopt;
  return cursor;
}

}  // namespace VorellPlatform
