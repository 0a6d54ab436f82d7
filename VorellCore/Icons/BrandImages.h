#pragma once

#include <QColor>
#include <QImage>
#include <QRectF>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class QPainter;

namespace Vorell {

// The panel a tray icon sits on; the mark is drawn black on a light panel and white on a
// dark one, since a tray does not tint its icons.
enum class PanelShade { light, dark };

// Paints the scissors inside the rectangle, laid out from its width and lower-left corner.
// Style 0 is the mark of every image; 1 the fixed upright mark; 2 the fixed mark turned.
// Strength sets the opacity (1 normal); weight and shut go to the geometry. The painter's
// state is left as it was.
void paintBrandMark(std::uint8_t style, QPainter& painter, const QColor& color, const QRectF& rectangle,
                    double strength, double weight, double shut);

// The tray icon: the mark at size × size points, strength 2 and weight 1.35, on a bitmap
// of size × devicePixelRatio pixels. Its "Description" text is the product name. The tray
// uses style 0 at size 20.
QImage statusIcon(std::uint8_t style, int size, PanelShade panel, double devicePixelRatio = 1);

// The seconds before a delayed capture, in bold figures, drawn like the tray icon. Its
// "Description" text says when the screen freezes, in the interface language.
QImage countdownIcon(int seconds, int size, PanelShade panel, double devicePixelRatio = 1);

// Another image centred at its own size on a size × size icon; none without an image.
std::optional<QImage> redrawnImage(const std::optional<QImage>& image, int size, double devicePixelRatio = 1);

// The application icon at pixels × pixels: the plate in the colours top to bottom with the
// white mark over it. None when there is no colour or the bitmap cannot be made.
std::optional<QImage> appIconBitmap(std::uint8_t style, int pixels, const std::vector<QColor>& colors);

// The same icon as SVG on a 1024 × 1024 canvas, for the icon theme's scalable size: the plate,
// its shadow blurred by the filter that matches the bitmap's blur, and the mark's shapes as
// paths. None when there is no colour.
std::optional<std::string> appIconSvg(std::uint8_t style, const std::vector<QColor>& colors);

}  // namespace Vorell
