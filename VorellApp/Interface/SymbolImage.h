#pragma once

#include <QColor>
#include <QImage>

#include <optional>
#include <string_view>

namespace Vorell {

// A symbol as the controls show it. A template image is drawn in black and
// takes the colour of whatever shows it; a desktop icon keeps its own colours.
struct SymbolImage {
  QImage image;
  bool isTemplate = false;
  // The side in points the image was made for.
  double side = 0;
};

// The application's own icon art of that name (at `side` points, strokes
// scaled by `strokeWeight`) as a template image; else the desktop icon theme's
// icon of that name at `pointSize`; none when neither has it.
std::optional<SymbolImage> symbolImage(std::string_view name, double side, double strokeWeight, double pointSize,
                                       double pixelRatio);

// The image coloured for showing: a template takes the colour, anything else stays.
QImage tintedSymbol(const SymbolImage& symbol, const QColor& color);

}  // namespace Vorell
