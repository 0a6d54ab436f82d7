/*
 * Reads the screen's pixels under a rectangle and turns shapes or pictures into regions of touched
 * pixels. A picture comes from the override when one is set, else from the X display, and every
 * failure on the way yields none. ScreenUnderlay keeps the picture and its place together: both
 * are set or both are empty.
 */
#include "VorellApp/Interface/ScreenUnderlay.h"

#include "VorellPlatform/Capture/ScreenGrabber.h"
#include "VorellPlatform/Capture/X11Display.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QScreen>

#include <cmath>

namespace Vorell {

namespace {

std::optional<ScreenPictureSource>& pictureOverride() {
  static std::optional<ScreenPictureSource> source;
  return source;
}

std::optional<QImage> grabFromDisplay(const QRect& global) {
  // Only a real X display has a screen to read; the offscreen platform has none.
  if (QGuiApplication::platformName() != QStringLiteral("xcb")) return std::nullopt;
  const QScreen* primary = QGuiApplication::primaryScreen();
  if (!primary) return std::nullopt;
  const QRect onScreens = global & primary->virtualGeometry();
  if (onScreens.isEmpty()) return std::nullopt;
  // Made on the first grab that gets this far and kept for the life of the process.
  static VorellPlatform::ScreenGrabber grabber(VorellPlatform::X11Display::shared());
  const double ratio = primary->devicePixelRatio();
  const QRect pixels(
      static_cast<int>(std::floor(onScreens.x() * ratio)), static_cast<int>(std::floor(onScreens.y() * ratio)),
      static_cast<int>(std::ceil(onScreens.width() * ratio)), static_cast<int>(std::ceil(onScreens.height() * ratio)));
  const auto grabbed = grabber.grabRoot(pixels, VorellPlatform::ScreenGrabber::Method::sharedMemory);
  if (!grabbed) return std::nullopt;
  // The picture covers the whole rectangle even when only part was grabbed. At ratio 2, a 100 by
  // 50 rectangle starting 10 points left of the screens gives 200 by 100 pixels, with the grab
  // drawn at (20, 0).
  QImage picture(global.size() * ratio, QImage::Format_ARGB32_Premultiplied);
  picture.fill(Qt::transparent);
  {
    QPainter painter(&picture);
    painter.drawImage((onScreens.topLeft() - global.topLeft()) * ratio, *grabbed);
  }
  // Set only after drawing: the offset above is already in pixels, and a painter on a picture with
  // this ratio would scale it again.
  picture.setDevicePixelRatio(ratio);
  return picture;
}

}  // namespace

std::optional<QImage> screenPictureUnder(const QRect& global) {
  if (global.isEmpty()) return std::nullopt;
  // An override that returns none is final; the display is not tried after it.
  if (pictureOverride()) return (*pictureOverride())(global);
  return grabFromDisplay(global);
}

void setScreenPictureOverride(std::optional<ScreenPictureSource> source) {
  pictureOverride() = std::move(source);
}

bool ScreenUnderlay::take(const QRect& global) {
  // A failed take also clears an earlier picture, so a stale one cannot be painted.
  picture_ = screenPictureUnder(global).value_or(QImage());
  global_ = isTaken() ? global : QRect();
  return isTaken();
}

bool ScreenUnderlay::dropUnlessAt(const QRect& global) {
  if (!isTaken() || global_ == global) return false;
  picture_ = QImage();
  global_ = QRect();
  return true;
}

void ScreenUnderlay::paint(QPainter& painter) const {
  if (isTaken()) painter.drawImage(QPointF(0, 0), picture_);
}

QRegion touchedPixels(const QPainterPath& shape, const QSize& size) {
  if (size.isEmpty()) return {};
  QImage coverage(size, QImage::Format_Alpha8);
  coverage.fill(0);
  {
    QPainter painter(&coverage);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(shape, Qt::black);
  }
  // The painter's block has ended by now, so the coverage is finished before it is read.
  return touchedPixels(coverage);
}

QRegion touchedPixels(const QImage& picture) {
  if (picture.isNull()) return {};
  const QImage coverage =
      picture.format() == QImage::Format_Alpha8 ? picture : picture.convertToFormat(QImage::Format_Alpha8);
  QRegion touched;
  const int width = coverage.width();
  for (int y = 0; y < coverage.height(); ++y) {
    const uchar* row = coverage.constScanLine(y);
    int x = 0;
    // Each turn skips a clear run, then adds the touched run after it as a one-pixel-high
    // rectangle. A row of 0, 0, 5, 255, 0, 9 adds columns 2 to 3 and column 5.
    while (x < width) {
      while (x < width && row[x] == 0) ++x;
      const int start = x;
      while (x < width && row[x] != 0) ++x;
      if (x > start) touched += QRect(start, y, x - start, 1);
    }
  }
  return touched;
}

}  // namespace Vorell
