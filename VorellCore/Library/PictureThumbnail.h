#pragma once

#include <QImage>
#include <QSize>

#include <filesystem>
#include <optional>

namespace Vorell {

// What a picture file's header says, read without decoding its pixels.
struct PictureHeader {
  std::optional<QSize> pixelSize;
  // Horizontal dots per inch, when the file records them.
  std::optional<double> dotsPerInch;
};
PictureHeader readPictureHeader(const std::filesystem::path& url);

// Picture pixels per point for a resolution: dpi / 72, halves away from zero, at least 1.
int dotsPerPoint(std::optional<double> dotsPerInch);

// Pictures larger than this many pixels get no thumbnail.
inline constexpr double mostThumbnailSourcePixels = 268'435'456;

// Whether the capture's files can be held and their sidecar resolved now: none when the
// media file cannot be followed or two candidate sidecars differ.
bool captureFilesResolve(const std::filesystem::path& media);

// The thumbnail of a picture capture as its files hold it: the crop applied, the marks drawn
// at the thumbnail's density, its longest side size × scale pixels (the crop's, when it has
// one) but never more than the source has, its device pixel ratio the scale. Only as much
// of the picture is decoded as the thumbnail needs. None when anything is in doubt.
std::optional<QImage> renderPictureThumbnail(const std::filesystem::path& url, double size, double scale);
// The same from the file's picture already decoded, so the file is not decoded again: the
// same pixels as from the file. None when the picture is not the file's size.
std::optional<QImage> renderPictureThumbnail(const QImage& decoded, const std::filesystem::path& url, double size,
                                             double scale);

}  // namespace Vorell
