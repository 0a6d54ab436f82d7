#pragma once

#include <QImage>
#include <QRegion>
#include <QSizeF>
#include <QWidget>

namespace VorellTest {

// A welcome view drawn offscreen at the scale, without the window's background: the view draws
// over what lies under it.
inline QImage renderedWelcomeView(QWidget& view, double scale = 1) {
  QImage image((QSizeF(view.size()) * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(scale);
  image.fill(Qt::transparent);
  view.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
  return image;
}

}  // namespace VorellTest
