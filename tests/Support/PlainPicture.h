#pragma once

#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QWidget>

namespace VorellTest {

// The simplest picture view a picture frame can hold: it draws its picture stretched over
// its whole rectangle, only where it is exposed. Its first size is the picture's.
class PlainPicture : public QWidget {
public:
  explicit PlainPicture(QImage picture, QWidget* parent = nullptr) : QWidget(parent), picture_(std::move(picture)) {
    setObjectName(QStringLiteral("plainPicture"));
    resize(picture_.size());
  }

  const QImage& picture() const { return picture_; }

protected:
  void paintEvent(QPaintEvent* event) override {
    if (width() <= 0 || height() <= 0) return;
    QPainter painter(this);
    const double across = static_cast<double>(picture_.width()) / width();
    const double down = static_cast<double>(picture_.height()) / height();
    const QRectF target(event->rect());
    const QRectF source(target.x() * across, target.y() * down, target.width() * across, target.height() * down);
    painter.drawImage(target, picture_, source);
  }

private:
  QImage picture_;
};

// A picture of the size with a pattern that shows where each part of it lands: four
// coloured quarters and a dark grid every 100 pixels.
inline QImage patternPicture(const QSize& size) {
  QImage picture(size, QImage::Format_RGB32);
  QPainter painter(&picture);
  const int halfWidth = size.width() / 2;
  const int halfHeight = size.height() / 2;
  painter.fillRect(0, 0, halfWidth, halfHeight, QColor(235, 120, 80));
  painter.fillRect(halfWidth, 0, size.width() - halfWidth, halfHeight, QColor(90, 170, 230));
  painter.fillRect(0, halfHeight, halfWidth, size.height() - halfHeight, QColor(120, 200, 120));
  painter.fillRect(halfWidth, halfHeight, size.width() - halfWidth, size.height() - halfHeight, QColor(240, 220, 90));
  painter.setPen(QColor(40, 40, 60));
  for (int x = 0; x < size.width(); x += 100) painter.drawLine(x, 0, x, size.height());
  for (int y = 0; y < size.height(); y += 100) painter.drawLine(0, y, size.width(), y);
  return picture;
}

}  // namespace VorellTest
