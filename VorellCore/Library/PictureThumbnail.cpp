/*
 * Turns a picture file into a small image in one pass through renderThumbnail, which both public
 * overloads share; they differ only in whether the pixels come from the file or from the caller.
 * The header's pixel size and resolution, together with the stored edit's crop, decide how far the
 * picture is scaled down before the marks are drawn. The capture's files must resolve both before
 * and after that work. An unreadable edit, a crop without a known size or a failed decode gives
 * nullopt, not a partial picture.
 */
#include "VorellCore/Library/PictureThumbnail.h"

#include "VorellCore/Document/HeldCaptureFiles.h"
#include "VorellCore/Library/ScaledPNGReader.h"
#include "VorellCore/Library/Thumbnails.h"
#include "VorellCore/Marks/AnnotationRenderer.h"
#include "VorellCore/Marks/AnnotationStorageFiles.h"
#include "VorellCore/Marks/Cropping.h"

#include <QFile>
#include <QImageIOHandler>
#include <QImageReader>
#include <QString>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Vorell {

namespace {

// PNG stores numbers highest byte first. Each byte is widened before its shift, so a top byte of
// 0x80 or more does not run into the sign bit of an int.
std::uint32_t bigEndian32(const unsigned char* bytes) {
  return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) | (std::uint32_t{bytes[2]} << 8) |
         std::uint32_t{bytes[3]};
}

// The resolution a PNG's "pHYs" chunk records, looked for before the first image data.
std::optional<double> pngDotsPerInch(QFile& file) {
  static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  unsigned char head[8];
  // Reads from the current position, so the file must have just been opened.
  if (file.read(reinterpret_cast<char*>(head), 8) != 8 || std::memcmp(head, signature, 8) != 0) return std::nullopt;
  // A handful of chunks come before the data; a file that never gets there is cut short.
  for (int chunk = 0; chunk < 64; ++chunk) {
    unsigned char header[8];
    if (file.read(reinterpret_cast<char*>(header), 8) != 8) return std::nullopt;
    const std::uint32_t length = bigEndian32(header);
    if (std::memcmp(header + 4, "IDAT", 4) == 0 || std::memcmp(header + 4, "IEND", 4) == 0) return std::nullopt;
    if (std::memcmp(header + 4, "pHYs", 4) == 0) {
      // Four bytes of horizontal density, four of vertical, one of unit; only the horizontal value
      // is used.
      unsigned char body[9];
      if (length != 9 || file.read(reinterpret_cast<char*>(body), 9) != 9) return std::nullopt;
      // Unit 1 is the metre; without a unit only the aspect is recorded.
      if (body[8] != 1) return std::nullopt;
      // Dots per metre to dots per inch: 5669 gives about 143.99, which dotsPerPoint rounds to 2.
      return bigEndian32(body) * 0.0254;
    }
    // Skips the chunk's contents and its four CRC bytes. The sum is made in 64 bits, since a
    // length near the 32-bit limit would wrap around.
    if (!file.seek(file.pos() + static_cast<qint64>(length) + 4)) return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

PictureHeader readPictureHeader(const std::filesystem::path& url) {
  PictureHeader header;
  const QString path = QString::fromStdString(url.string());
  QImageReader reader(path);
  const QSize size = reader.size();
  // An unknown size stays empty; renderThumbnail then refuses a crop or an already decoded
  // picture, and otherwise reads unscaled.
  if (size.isValid()) header.pixelSize = size;
  QFile file(path);
  if (file.open(QIODevice::ReadOnly)) header.dotsPerInch = pngDotsPerInch(file);
  return header;
}

int dotsPerPoint(std::optional<double> dotsPerInch) {
  if (!dotsPerInch || !std::isfinite(*dotsPerInch)) return 1;
  // 96 dpi gives 1.33 and so 1, 110 dpi gives 1.53 and so 2.
  return std::max(1, static_cast<int>(std::round(*dotsPerInch / 72)));
}

bool captureFilesResolve(const std::filesystem::path& media) {
  // Where the edits are now needs no answer to whether another capture shares the sidecar
  // names, which would list the whole folder for every thumbnail.
  const auto holder = HeldCaptureFiles::make(media, HeldCaptureFiles::InitialSharing::make(std::nullopt));
  // The holder ends with this call, so the answer holds only for this moment; that is why
  // renderThumbnail asks twice.
  return std::holds_alternative<HeldCaptureFiles::Resolution>(holder.resolution());
}

namespace {

std::optional<QImage> renderThumbnail(const std::filesystem::path& url, const QImage* decoded, double size,
                                      double scale) {
  if (!captureFilesResolve(url)) return std::nullopt;
  // A plain PNG is read and averaged down row by row; everything else by the general reader.
  std::optional<ScaledPNGReader> png = ScaledPNGReader::open(url);
  QImageReader reader(QString::fromStdString(url.string()));
  if (!png && !reader.canRead()) return std::nullopt;

  PictureEdit edit;
  const auto reading = AnnotationStorage::reading(url);
  if (const auto* read = std::get_if<AnnotationStorage::Read>(&reading)) {
    edit = read->edit;
  } else if (const auto* readOnly = std::get_if<AnnotationStorage::ReadOnly>(&reading)) {
    edit = readOnly->edit;
  } else if (!std::holds_alternative<AnnotationStorage::NoFile>(reading)) {
    // Only a missing edit file means "no edits". Any other outcome ends here, as a thumbnail
    // without its marks would be wrong.
    return std::nullopt;
  }

  const PictureHeader header = png ? PictureHeader{png->pixelSize(), png->dotsPerInch()} : readPictureHeader(url);
  const auto pixelSize = header.pixelSize;
  // Multiplied as doubles because 50000 × 50000 already exceeds an int.
  if (pixelSize && static_cast<double>(pixelSize->width()) * pixelSize->height() > mostThumbnailSourcePixels) {
    return std::nullopt;
  }
  const int density = dotsPerPoint(header.dotsPerInch);

  double largestSide = size * scale;
  std::optional<PictureRect> crop;
  if (edit.crop) {
    if (!pixelSize) return std::nullopt;
    // The crop is in points, so the picture's pixels are divided by the density before clamping.
    crop = Cropping::clamped(*edit.crop, PictureSize{static_cast<double>(pixelSize->width()) / density,
                                                     static_cast<double>(pixelSize->height()) / density});
    if (crop) {
      const double longer = std::max(crop->width, crop->height) * density;
      // Enlarges the whole picture's target so that the crop alone reaches the wanted size. At
      // density 2, a 500-point crop of a picture 4000 pixels wide is 1000 pixels; a target of 200
      // becomes 800, of which the crop keeps 200.
      largestSide *= std::max(pixelSize->width(), pixelSize->height()) / std::max(1.0, longer);
    }
  }

  // Qt's scaled read would enlarge a small picture; the thumbnail never has more pixels
  // than the picture.
  const int limit = static_cast<int>(std::ceil(largestSide));
  reader.setAutoTransform(true);
  if (pixelSize && pixelSize->width() > 0 && pixelSize->height() > 0) {
    const QSize wanted = pixelSize->scaled(QSize(limit, limit), Qt::KeepAspectRatio);
    if (wanted.width() < pixelSize->width() || wanted.height() < pixelSize->height()) {
      // The reader's scaled size also carries the target to the branches that do not read through
      // it; left unset, it means full size. A very long, thin picture can scale to a height of 0,
      // hence the lower bound of 1.
      reader.setScaledSize(wanted.boundedTo(*pixelSize).expandedTo(QSize(1, 1)));
    }
  }
  QImage thumbnail;
  if (decoded != nullptr) {
    if (!pixelSize || decoded->size() != *pixelSize) return std::nullopt;
    // Brought down as the file's own reading would.
    const QSize smaller = reader.scaledSize();
    thumbnail = !smaller.isValid() ? *decoded
                : png              ? ScaledPNGReader::averaged(*decoded, smaller)
                                   : decoded->scaled(smaller, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  } else if (png) {
    // A render no longer wanted comes back empty and ends as nullopt below.
    thumbnail = png->read(reader.scaledSize().isValid() ? reader.scaledSize() : png->pixelSize(),
                          [] { return Thumbnails::renderStillWanted(); })
                    .value_or(QImage());
  } else {
    thumbnail = reader.read();
  }
  if (thumbnail.isNull()) return std::nullopt;

  if (!edit.annotations.empty() || crop) {
    const double widthInPoints = pixelSize ? static_cast<double>(pixelSize->width()) / density
                                           : static_cast<double>(thumbnail.width()) / density;
    // Thumbnail pixels per point of the uncropped picture: 800 pixels for 2000 points gives 0.4.
    const double thumbnailScale = thumbnail.width() / std::max(1.0, widthInPoints);
    thumbnail = AnnotationRenderer::render(thumbnail, edit.annotations, crop, thumbnailScale);
    if (thumbnail.isNull()) return std::nullopt;
  }
  // The files may have changed during the decoding, so the result counts only if they still
  // resolve.
  if (!captureFilesResolve(url)) return std::nullopt;
  thumbnail.setDevicePixelRatio(scale);
  return thumbnail;
}

}  // namespace

std::optional<QImage> renderPictureThumbnail(const std::filesystem::path& url, double size, double scale) {
  return renderThumbnail(url, nullptr, size, scale);
}

std::optional<QImage> renderPictureThumbnail(const QImage& decoded, const std::filesystem::path& url, double size,
                                             double scale) {
  if (decoded.isNull()) return std::nullopt;
  return renderThumbnail(url, &decoded, size, scale);
}

}  // namespace Vorell
