/*
 * Composes a picture of a screen area by painting this program's own widgets into a transparent
 * image rather than by reading the screen, and can store it as a PNG. pictureOfScreenRect turns
 * the area into desktop space, sizes the image in pixels and paints the windows from the rearmost
 * forward. pictureOfScreenRectAsync calls it, encodes the result and replaces the file, all before
 * it returns. Failures travel as the variant's second alternative and are put into words only when
 * description() is called.
 */
#include "VorellApp/Developer/OwnWindowPicture.h"

#include "VorellApp/Shell/OwnWindowOrder.h"
#include "VorellCore/Capture/CaptureError.h"
#include "VorellCore/Capture/ScreenSpace.h"
#include "VorellCore/Capture/Screenshot.h"
#include "VorellCore/Files/StagedFile.h"
#include "VorellCore/Recording/RecordingError.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Vorell {

std::string OwnWindowPictureFailure::description() const {
  switch (kind) {
    case Kind::displayNotFound:
      return RecordingError::displayNotFound().errorDescription();
    case Kind::encodingFailed:
      return message(CaptureError::encodingFailed);
    case Kind::cannotWrite:
      return std::strerror(errorNumber);
  }
  return {};
}

std::variant<QImage, OwnWindowPictureFailure> pictureOfScreenRect(const QRectF& area, const QScreen* screen) {
  const auto screens = QGuiApplication::screens();
  // The pointer is only compared with the current screens here, so a screen that has since gone
  // ends as displayNotFound, the default kind, before anything reads from it.
  if (screen == nullptr || !screens.contains(screen)) return OwnWindowPictureFailure{};
  const QScreen* primary = QGuiApplication::primaryScreen();
  // The one turn from the bottom-left space into the one windows are placed in.
  const QRectF desktop =
      ScreenSpace::desktopFromBottomLeft(area, QPointF(primary->geometry().topLeft()), primary->geometry().height());
  const double scale = screen->devicePixelRatio();
  // Cut, not rounded: 100.5 points at a scale of 1.5 are 150.75 pixels and give 150.
  const double width = std::trunc(area.width() * scale);
  const double height = std::trunc(area.height() * scale);
  // Written as a negation so that a NaN size, which fails each comparison, is refused too. The
  // bounds also keep the casts to int below in range.
  if (!(width >= 1 && height >= 1 && width <= 32'767 && height <= 32'767)) {
    return OwnWindowPictureFailure{OwnWindowPictureFailure::Kind::encodingFailed};
  }
  QImage picture(static_cast<int>(width), static_cast<int>(height), QImage::Format_ARGB32_Premultiplied);
  picture.fill(Qt::transparent);
  // From here the painter counts in points, so window positions need no scaling of their own.
  picture.setDevicePixelRatio(scale);
  QPainter painter(&picture);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  auto windows = ownWindowsFrontToBack();
  std::reverse(windows.begin(), windows.end());
  for (QWidget* window : windows) {
    if (!window->isVisible() || window->isMinimized()) continue;
    // The client area alone: the window manager's frame is not ours.
    const QRect placed(window->mapToGlobal(QPoint(0, 0)), window->size());
    if (!QRectF(placed).intersects(desktop)) continue;
    painter.drawPixmap(QPointF(placed.topLeft()) - desktop.topLeft(), window->grab());
  }
  painter.end();
  // Callers get a plain image measured in pixels; the density is passed to pngData separately.
  picture.setDevicePixelRatio(1);
  return picture;
}

std::variant<std::monostate, OwnWindowPictureFailure> pictureOfScreenRectAsync(const QScreen* screen,
                                                                               const QRectF& area,
                                                                               const std::filesystem::path& file) {
  auto taken = pictureOfScreenRect(area, screen);
  if (auto* failure = std::get_if<OwnWindowPictureFailure>(&taken)) return *failure;
  // A picture came back, so the screen was found among the current ones and is not null.
  const auto png = Screenshot::pngData(std::get<QImage>(taken), screen->devicePixelRatio());
  if (std::holds_alternative<CaptureError>(png)) {
    return OwnWindowPictureFailure{OwnWindowPictureFailure::Kind::encodingFailed};
  }
  const auto& bytes = std::get<QByteArray>(png);
  if (const int error =
          StagedFile::replace(file, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
      error != 0) {
    return OwnWindowPictureFailure{OwnWindowPictureFailure::Kind::cannotWrite, error};
  }
  return std::monostate{};
}

}  // namespace Vorell
