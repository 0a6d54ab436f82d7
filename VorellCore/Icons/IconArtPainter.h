#pragma once

#include "VorellCore/Icons/IconArt.h"

#include <QColor>
#include <QRectF>

#include <optional>

class QPainter;

namespace Vorell {

// Draws the art so that its canvas fills the rectangle (in the painter's y-down
// coordinates). Erasing layers remove only what this icon drew, never what lay
// under it. The line scale multiplies stroke widths only.
void paintIconArtInContext(QPainter& painter, const QColor& color, const std::optional<QColor>& secondColor,
                           const IconArt& art, const QRectF& rectangle, double lineScale);

// The convenience every icon image uses: black when no colour is given; false
// and nothing drawn when there is no active painter.
bool paintIconArt(QPainter* painter, const IconArt& art, const std::optional<QColor>& color,
                  const std::optional<QColor>& secondColor, const QRectF& rectangle, double lineScale = 1);

}  // namespace Vorell
