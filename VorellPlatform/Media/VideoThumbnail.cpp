/*
 * Opens a private session on a video, makes one picture from it and returns it only if the file
 * still matches the state seen at the start. Each failed step gives nullopt, so a caller gets
 * either a checked picture or nothing.
 */
#include "VorellPlatform/Media/VideoThumbnail.h"

#include "VorellCore/Library/Thumbnails.h"
#include "VorellPlatform/Media/FrameGenerator.h"
#include "VorellPlatform/Media/VideoSession.h"

#include <cmath>

namespace VorellPlatform {

std::optional<QImage> VideoThumbnail::render(const std::filesystem::path& media, double size, double scale,
                                             const std::function<void()>& afterFrame) {
  using Vorell::Thumbnails;
  const Vorell::CaptureItem item{media, Vorell::CaptureItem::distantPast(), Vorell::CaptureItem::Kind::video};
  // NaN would slip through the comparisons, which are all false for it, so finiteness is tested by
  // itself.
  if (!std::isfinite(size) || !std::isfinite(scale) || size <= 0 || scale <= 0 ||
      size * scale > Thumbnails::largestPixelSide) {
    return std::nullopt;
  }
  const auto first = Thumbnails::fileFingerprint(item);
  if (!first || !first->readable) return std::nullopt;

  auto opened = VideoSession::open(Vorell::HeldCaptureFiles(media));
  if (!std::holds_alternative<std::shared_ptr<VideoSession>>(opened)) return std::nullopt;
  const auto session = std::get<std::shared_ptr<VideoSession>>(opened);
  if (session->loadTracksHere()) return std::nullopt;
  // The fingerprint dates from before the session opened, so a file changed while its tracks were
  // loading is turned away here.
  if (Thumbnails::fileFingerprint(item) != first || session->ensureAsHeld()) return std::nullopt;

  // Rounded up so that a fractional size is not short of a pixel: 33 at scale 1.25 is 41.25, which
  // gives 42.
  const int side = static_cast<int>(std::ceil(size * scale));
  FrameGenerator frames(session->composition(), {0, 0, QSize(side, side), true});
  auto frame = frames.imageAt(0);
  if (!std::holds_alternative<QImage>(frame)) return std::nullopt;
  if (afterFrame) afterFrame();

  if (Thumbnails::fileFingerprint(item) != first || session->ensureAsHeld()) return std::nullopt;
  QImage picture = std::get<QImage>(std::move(frame));
  // Tells Qt the pixels are already scaled: 256 of them at scale 2 are drawn 128 units wide.
  picture.setDevicePixelRatio(scale);
  return picture;
}

}  // namespace VorellPlatform
