/*
 * Finds a symbol by name and colours it for showing. symbolImage tries the application's own art
 * first and paints it as a template, then falls back on the desktop's icon theme. tintedSymbol
 * reads the template mark to choose between recolouring and handing the image back unchanged.
 */
#include "VorellApp/Interface/SymbolImage.h"

#include "VorellCore/Icons/IconArtPainter.h"
#include "VorellCore/Icons/VorellIcons.h"

#include <QIcon>
#include <QPainter>

#include <cmath>
#include <string>

namespace Vorell {

std::optional<SymbolImage> symbolImage(std::string_view name, double side, double strokeWeight, double pointSize,
                                       double pixelRatio) {
  if (const IconArt* art = VorellIcons::named(name)) {
    // Rounded up so that a fractional scale still covers the whole side: 21 points at 1.5 make
    // 31.5, so 32 pixels.
    const int pixels = static_cast<int>(std::ceil(side * pixelRatio));
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // Set before the painter opens, so that the art is laid out in points, not pixels.
    image.setDevicePixelRatio(pixelRatio);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    paintIconArt(&painter, *art, std::nullopt, std::nullopt, QRectF(0, 0, side, side), strokeWeight);
    painter.end();
    return SymbolImage{image, true, side};
  }
  const QIcon icon = QIcon::fromTheme(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
  if (icon.isNull()) return std::nullopt;
  // A symbol of a point size is about that tall; desktop icons are square.
  const double symbolSide = std::round(pointSize * 1.25);
  const int pixels = static_cast<int>(std::ceil(symbolSide * pixelRatio));
  QImage image = icon.pixmap(QSize(pixels, pixels)).toImage();
  if (image.isNull()) return std::nullopt;
  image.setDevicePixelRatio(pixelRatio);
  return SymbolImage{image, false, symbolSide};
}

QImage tintedSymbol(const SymbolImage& symbol, const QColor& color) {
  if (!symbol.isTemplate) return symbol.image;
  QImage tinted = symbol.image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  QPainter painter(&tinted);
  // SourceIn keeps the alpha already there and replaces the colour, so smoothed edges stay smooth.
  painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
  painter.fillRect(tinted.rect(), color);
  painter.end();
  tinted.setDevicePixelRatio(symbol.image.devicePixelRatio());
  return tinted;
}

}  // namespace Vorell
