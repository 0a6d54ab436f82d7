/*
 * Paints the canvas's own cursors and chooses the cursor that a canvas state shows. A picture is
 * built at the screen's scale, with the badge painted last over a crosshair or an arrow, then
 * turned into a QCursor and kept by name and ratio. Stock shapes come straight from Qt and are not
 * kept. Painting is done in points, because each image carries its device pixel ratio, while the
 * arrow's hot spot travels in device pixels and is divided by the ratio where points are needed.
 */
#include "VorellApp/Editor/CanvasCursors.h"

#include "VorellApp/Interface/SymbolImage.h"
#include "VorellPlatform/Display/ThemeCursor.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

namespace Vorell {

namespace {

constexpr double cursorSide = 32;
constexpr double badgeSide = 13.5;

using CacheKey = std::pair<std::string, double>;

// Made on first request, then the same cursor for the life of the process.
template <typename Make>
const QCursor& cached(const std::string& key, double devicePixelRatio, Make make) {
  // Each caller's lambda is a type of its own and so gets its own copy of this map: named and
  // badged cursors do not share one. Entries are never erased and std::map does not move its
  // nodes, so a returned reference stays good while more cursors are added.
  static std::map<CacheKey, QCursor> cursors;
  auto found = cursors.find({key, devicePixelRatio});
  if (found == cursors.end()) found = cursors.emplace(CacheKey{key, devicePixelRatio}, make()).first;
  return found->second;
}

// The white rounded badge with the name's glyph, at most 10 points a side, in the middle.
void drawCursorBadge(QPainter& painter, const std::string& name, const QRectF& rect, double devicePixelRatio) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, true);
  QColor rim(0, 0, 0);
  rim.setAlphaF(0.55F);
  painter.setPen(QPen(rim, 0.75));
  painter.setBrush(Qt::white);
  painter.drawRoundedRect(rect, 3, 3);
  // A name without a symbol still gets its badge, only with nothing in it.
  if (const std::optional<SymbolImage> symbol = symbolImage(name, 11, 1.2, 8.5, devicePixelRatio)) {
    const QImage glyph = tintedSymbol(*symbol, Qt::black);
    const QSizeF side = glyph.deviceIndependentSize();
    // The glyph is shrunk to fit and never enlarged. One of 12.5 by 8 points gives 0.8 and 1.25,
    // so the scale is 0.8 and it is drawn 10 by 6.4. A side of 1 or less takes no part, which also
    // keeps zero out of the division.
    const double scaleForWidth = side.width() > 1 ? 10 / side.width() : 1;
    const double scaleForHeight = side.height() > 1 ? 10 / side.height() : 1;
    const double scale = std::min({1.0, scaleForWidth, scaleForHeight});
    const QSizeF drawn = side * scale;
    painter.drawImage(QRectF(rect.center() - QPointF(drawn.width() / 2, drawn.height() / 2), drawn), glyph);
  }
  painter.restore();
}

// The desktop's arrow: the cursor theme's "left_ptr", else one drawn like it.
std::pair<QImage, QPoint> systemArrow(double devicePixelRatio) {
  // The theme is asked in device pixels: at a ratio of 1.5 the 24 point arrow is looked up as 36.
  const int pixels = static_cast<int>(std::lround(24 * devicePixelRatio));
  if (std::optional<VorellPlatform::ThemeCursor> theme = VorellPlatform::themeCursor("left_ptr", pixels)) {
    theme->image.setDevicePixelRatio(devicePixelRatio);
    return {theme->image, theme->hotSpot};
  }
  QImage image(QSize(16, 24) * devicePixelRatio, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(devicePixelRatio);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing, true);
  QPainterPath arrow;
  // The tip sits 1.5 points in, which leaves room for the outer half of the 1.2 point outline. The
  // hot spot returned below is that same point in device pixels, (3, 3) at a ratio of 2.
  arrow.moveTo(1.5, 1.5);
  arrow.lineTo(1.5, 18);
  arrow.lineTo(5.5, 14.5);
  arrow.lineTo(8.5, 21);
  arrow.lineTo(11, 20);
  arrow.lineTo(8.2, 13.6);
  arrow.lineTo(13.5, 13.6);
  arrow.closeSubpath();
  painter.setPen(QPen(Qt::white, 1.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  painter.setBrush(Qt::black);
  painter.drawPath(arrow);
  return {image, QPoint(static_cast<int>(std::lround(1.5 * devicePixelRatio)),
                        static_cast<int>(std::lround(1.5 * devicePixelRatio)))};
}

}  // namespace

// The badge covers 18 to 31.5 on both axes, since 32 - 0.5 - 13.5 is 18; the half point left over
// holds the outer half of its rim.
QImage namedCursorImage(const std::string& name, double devicePixelRatio) {
  QImage image(QSize(32, 32) * devicePixelRatio, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(devicePixelRatio);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing, true);
  QPainterPath arms;
  const double c = cursorSide / 2;
  // The arms run from 3 to 13 points out from the middle, so the spot pointed at stays uncovered.
  arms.moveTo(c + 3, c);
  arms.lineTo(c + 13, c);
  arms.moveTo(c - 3, c);
  arms.lineTo(c - 13, c);
  arms.moveTo(c, c + 3);
  arms.lineTo(c, c + 13);
  arms.moveTo(c, c - 3);
  arms.lineTo(c, c - 13);
  QColor halo(255, 255, 255);
  halo.setAlphaF(0.9F);
  // The wider white stroke goes first and shows around the black dashes, so the crosshair can be
  // seen on dark and light pictures alike.
  painter.strokePath(arms, QPen(halo, 3));
  QPen dashes(Qt::black, 1, Qt::CustomDashLine, Qt::FlatCap);
  dashes.setDashPattern({2, 1.5});
  dashes.setDashOffset(0);
  painter.strokePath(arms, dashes);
  // At the lower right; the picture's y axis points down.
  drawCursorBadge(painter, name, QRectF(18, cursorSide - 0.5 - badgeSide, badgeSide, badgeSide), devicePixelRatio);
  return image;
}

QImage badgedCursorImage(const std::string& name, double devicePixelRatio, QPoint* hotSpot) {
  const auto [arrow, arrowHotSpot] = systemArrow(devicePixelRatio);
  const QSizeF arrowSize = arrow.deviceIndependentSize();
  const QPointF hot = QPointF(arrowHotSpot) / devicePixelRatio;
  // The badge usually reaches past the arrow, so the picture grows to hold it. With the drawn
  // arrow at a ratio of 2 the tip is at 1.5, the badge ends at 22 by 28, and the picture becomes
  // 23 by 29 points instead of 16 by 24.
  const QRectF badge(hot.x() + 7, hot.y() + 13, badgeSide, badgeSide);
  const double width = std::max(arrowSize.width(), badge.right() + 1);
  const double height = std::max(arrowSize.height(), badge.bottom() + 1);
  QImage image(QSize(static_cast<int>(std::ceil(width * devicePixelRatio)),
                     static_cast<int>(std::ceil(height * devicePixelRatio))),
               QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(devicePixelRatio);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.drawImage(QRectF(QPointF(0, 0), arrowSize), arrow);
  drawCursorBadge(painter, name, badge, devicePixelRatio);
  // The picture grows only to the right and downwards and the arrow stays at its origin, so the
  // arrow's hot spot holds for the whole picture.
  if (hotSpot != nullptr) *hotSpot = arrowHotSpot;
  return image;
}

const QCursor& namedCursor(const std::string& name, double devicePixelRatio) {
  return cached(name, devicePixelRatio,
                [&] { return QCursor(QPixmap::fromImage(namedCursorImage(name, devicePixelRatio)), 16, 16); });
}

const QCursor& badgedCursor(const std::string& name, double devicePixelRatio) {
  return cached("badged " + name, devicePixelRatio, [&] {
    QPoint hotSpot;
    const QPixmap pixmap = QPixmap::fromImage(badgedCursorImage(name, devicePixelRatio, &hotSpot));
    // Qt takes the hot spot in device-independent pixels of a scaled pixmap.
    return QCursor(pixmap, static_cast<int>(std::lround(hotSpot.x() / devicePixelRatio)),
                   static_cast<int>(std::lround(hotSpot.y() / devicePixelRatio)));
  });
}

QCursor cropHandleCursor(Cropping::Handle handle) {
  switch (handle) {
    case Cropping::Handle::topLeft:
    case Cropping::Handle::bottomRight:
      return QCursor(Qt::SizeFDiagCursor);
    case Cropping::Handle::topRight:
    case Cropping::Handle::bottomLeft:
      return QCursor(Qt::SizeBDiagCursor);
    case Cropping::Handle::top:
    case Cropping::Handle::bottom:
      return QCursor(Qt::SizeVerCursor);
    case Cropping::Handle::left:
    case Cropping::Handle::right:
      return QCursor(Qt::SizeHorCursor);
  }
  return QCursor(Qt::ArrowCursor);
}

// Only the named kind depends on the ratio. It comes from the kept cursors and is returned as a
// copy, which shares its data with the kept one.
QCursor canvasCursor(const CanvasCursor& cursor, double devicePixelRatio) {
  switch (cursor.kind) {
    case CanvasCursor::Kind::arrow:
      return QCursor(Qt::ArrowCursor);
    case CanvasCursor::Kind::crosshair:
      return QCursor(Qt::CrossCursor);
    case CanvasCursor::Kind::openHand:
      return QCursor(Qt::OpenHandCursor);
    case CanvasCursor::Kind::closedHand:
      return QCursor(Qt::ClosedHandCursor);
    case CanvasCursor::Kind::named:
      return namedCursor(cursor.name, devicePixelRatio);
    case CanvasCursor::Kind::cropHandle:
      return cropHandleCursor(cursor.handle);
  }
  return QCursor(Qt::ArrowCursor);
}

}  // namespace Vorell
