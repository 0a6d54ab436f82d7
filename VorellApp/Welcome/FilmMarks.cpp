/*
 * Paints the film's marks with QPainter, either onto a given painter or into a new bitmap.
 * renderFilmMarks() prepares an image whose coordinates run upwards and calls drawFilmMarks(),
 * which passes the marks in order to drawMark(); a clipped mark calls drawMark() again for its
 * inner marks.
 */
#include "VorellApp/Welcome/FilmMarks.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <variant>

namespace Vorell {

namespace {

using namespace WelcomeFilm;

QPainterPath roundedBox(const QRectF& rect, double radius) {
  // Half the shorter side is the most a corner can take: radius 5 on a 10 by 4 box becomes 2, and
  // a negative radius becomes 0.
  const double limited = std::max(0.0, std::min({radius, rect.width() / 2, rect.height() / 2}));
  QPainterPath path;
  path.addRoundedRect(rect, limited, limited);
  return path;
}

void drawMark(QPainter& painter, const Mark& mark) {
  const QColor color = inkColor(mark.ink);
  std::visit(
      [&](const auto& form) {
        using Form = std::decay_t<decltype(form)>;
        if constexpr (std::is_same_v<Form, Shape::Box>) {
          painter.fillPath(roundedBox(form.rect, form.radius), color);
        } else if constexpr (std::is_same_v<Form, Shape::Oval>) {
          painter.setPen(Qt::NoPen);
          painter.setBrush(color);
          painter.drawEllipse(form.rect);
        } else if constexpr (std::is_same_v<Form, Shape::Line>) {
          QPen pen(color, form.width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
          painter.setPen(pen);
          painter.setBrush(Qt::NoBrush);
          painter.drawPolyline(form.points.data(), static_cast<int>(form.points.size()));
        } else if constexpr (std::is_same_v<Form, Shape::Polygon>) {
          painter.setPen(Qt::NoPen);
          painter.setBrush(color);
          painter.drawPolygon(form.points.data(), static_cast<int>(form.points.size()), Qt::WindingFill);
        } else {
          // The clip only narrows the one already set, so nested clips add up; restoring lifts it
          // before the next mark is drawn.
          painter.save();
          painter.setClipPath(roundedBox(form.rect, form.radius), Qt::IntersectClip);
          for (const Mark& inner : form.marks) drawMark(painter, inner);
          painter.restore();
        }
      },
      mark.shape.form);
}

}  // namespace

void drawFilmMarks(QPainter& painter, const std::vector<Mark>& marks) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, true);
  for (const Mark& mark : marks) drawMark(painter, mark);
  painter.restore();
}

QImage renderFilmMarks(const std::vector<Mark>& marks, const QSizeF& size, double scale) {
  const double pixelWidth = std::ceil(size.width() * scale);
  const double pixelHeight = std::ceil(size.height() * scale);
  // Written as a negated test so that a NaN size is refused too. The upper limit is checked before
  // the conversion to int.
  if (!(pixelWidth > 0 && pixelHeight > 0) || pixelWidth > 16384 || pixelHeight > 16384) return {};
  QImage image(static_cast<int>(pixelWidth), static_cast<int>(pixelHeight), QImage::Format_ARGB32_Premultiplied);
  if (image.isNull()) return image;
  image.fill(Qt::transparent);
  {
    QPainter painter(&image);
    if (!painter.isActive()) return {};
    painter.scale(scale, scale);
    // Pictures are laid out with y upwards from their lower-left corner.
    painter.translate(0, size.height());
    // With a height of 100, a point at y 30 lands 70 below the top, which is pixel row 140 at
    // scale 2.
    painter.scale(1, -1);
    drawFilmMarks(painter, marks);
  }
  // Set after painting: a painter opened on an image with this ratio would apply the scale itself,
  // on top of the one above.
  image.setDevicePixelRatio(scale);
  return image;
}

}  // namespace Vorell
