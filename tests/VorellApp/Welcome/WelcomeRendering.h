#pragma once

#include <QImage>
#include <QRegion>
#include <QSizeF>
#include <QWidget>

#include <algorithm>
#include <cstdlib>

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

// How far two pictures of one size differ: the largest difference of a channel (alpha too), and
// the share of pixels where some channel differs by more than `noticeable`.
struct PictureDifference {
  int largest = 0;
  double noticeableShare = 0;
};
inline PictureDifference differenceBetween(const QImage& first, const QImage& second, int noticeable = 8) {
  if (first.size() != second.size()) return {255, 1};
  const QImage a = first.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  const QImage b = second.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  PictureDifference difference;
  long long noticed = 0;
  for (int y = 0; y < a.height(); ++y) {
    const auto* rowA = reinterpret_cast<const QRgb*>(a.constScanLine(y));
    const auto* rowB = reinterpret_cast<const QRgb*>(b.constScanLine(y));
    for (int x = 0; x < a.width(); ++x) {
      const int most =
          std::max({std::abs(qRed(rowA[x]) - qRed(rowB[x])), std::abs(qGreen(rowA[x]) - qGreen(rowB[x])),
                    std::abs(qBlue(rowA[x]) - qBlue(rowB[x])), std::abs(qAlpha(rowA[x]) - qAlpha(rowB[x]))});
      difference.largest = std::max(difference.largest, most);
      if (most > noticeable) ++noticed;
    }
  }
  difference.noticeableShare = static_cast<double>(noticed) / std::max(1, a.width() * a.height());
  return difference;
}

}  // namespace VorellTest
