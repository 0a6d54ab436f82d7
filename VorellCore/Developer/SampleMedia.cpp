/*
 * Computes test media from its arguments alone, without randomness or a clock. For a clip, frame
 * colours its pixels with the blue that frameBlue derives from index and count, while toneSample
 * gives the sound one sample at a time. For a still, makeSamplePicture draws through
 * samplePicture, encodes the result as PNG and hands the bytes to StagedFile, stopping at the
 * first failure.
 */
#include "VorellCore/Developer/SampleMedia.h"

#include "VorellCore/Capture/Screenshot.h"
#include "VorellCore/Files/StagedFile.h"

#include <QColor>
#include <QLinearGradient>
#include <QPainter>

#include <cmath>
#include <numbers>
#include <string_view>

namespace Vorell::SampleMedia {

int frameCount(double seconds) {
  if (!(seconds > 0)) return 0;
  // Longer than a day is no sample; the count must stay an int.
  return static_cast<int>(std::min(seconds, 86'400.0) * framesPerSecond);
}

int frameBlue(int index, int count) {
  if (count <= 0) return 60;
  // Multiplied in 64 bits, as 190 × index outgrows an int above about 11.3 million. Frame 15 of 30
  // gives 60 + 95 = 155.
  return 60 + static_cast<int>(190LL * index / count);
}

QImage frame(int index, int count) {
  QImage picture(frameWidth, frameHeight, QImage::Format_ARGB32);
  const int blue = frameBlue(index, count);
  for (int y = 0; y < frameHeight; ++y) {
    // In this format a pixel is one QRgb, so rows can be written directly. The loops must set
    // every pixel, because a new QImage starts uninitialised.
    auto* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
    const int red = 255 * y / frameHeight;
    for (int x = 0; x < frameWidth; ++x) row[x] = qRgba(red, 255 * x / frameWidth, blue, 255);
  }
  return picture;
}

float toneSample(std::int64_t index, int sampleRate) {
  // The index becomes a double before it is multiplied, so large indexes do not overflow.
  const double phase = static_cast<double>(index) * 2 * std::numbers::pi * toneFrequency / sampleRate;
  return static_cast<float>(std::sin(phase)) * static_cast<float>(toneAmplitude);
}

std::variant<QImage, CaptureError> samplePicture(double width, double height, double hue) {
  // Checked before the casts, because a double outside int's range cannot be converted. Sizes
  // below 1 pass here, become 0 pixels and are caught as a null image.
  if (!std::isfinite(width) || !std::isfinite(height) || width < 0 || height < 0 || width > 32'767 || height > 32'767) {
    return CaptureError::encodingFailed;
  }
  const int pixelsWide = static_cast<int>(width);
  const int pixelsHigh = static_cast<int>(height);
  QImage picture(pixelsWide, pixelsHigh, QImage::Format_ARGB32_Premultiplied);
  if (picture.isNull()) return CaptureError::encodingFailed;
  picture.fill(Qt::transparent);
  QPainter painter(&picture);
  // Laid out from the bottom-left corner upwards; the picture's rows count from the top.
  const auto up = [&](double x, double y, double w, double h) { return QRectF(x, pixelsHigh - y - h, w, h); };
  // Hues wrap around at 1: a hue of 0.95 ends the gradient near 0.05.
  const double secondHue = std::fmod(hue + 0.1, 1.0);
  QLinearGradient gradient(QPointF(0, pixelsHigh), QPointF(pixelsWide, 0));
  gradient.setColorAt(0, QColor::fromHsvF(static_cast<float>(std::fmod(hue, 1.0)), 0.5f, 0.9f));
  gradient.setColorAt(1, QColor::fromHsvF(static_cast<float>(secondHue), 0.4f, 1.0f));
  painter.fillRect(QRectF(0, 0, pixelsWide, pixelsHigh), gradient);
  painter.fillRect(up(0.1 * pixelsWide, 0.1 * pixelsHigh, 0.8 * pixelsWide, 0.8 * pixelsHigh), Qt::white);
  // A height of 500 gives 350 / 40, cut to 8 rows. The bars' widths cycle through 0.3 to 0.6 of
  // the picture, so the longest ends at 0.75, inside the page's edge at 0.9.
  const int rows = static_cast<int>(0.7 * pixelsHigh / 40);
  const QColor grey = QColor::fromRgbF(0.85f, 0.85f, 0.85f);
  for (int row = 0; row < rows; ++row) {
    painter.fillRect(up(0.15 * pixelsWide, 0.15 * pixelsHigh + 40 * row, (0.3 + 0.1 * (row % 4)) * pixelsWide, 14),
                     grey);
  }
  // The painter must let go of the image before it is moved into the result.
  painter.end();
  return picture;
}

std::optional<CaptureError> makeSamplePicture(const std::filesystem::path& path, double width, double height,
                                              double hue) {
  auto made = samplePicture(width, height, hue);
  if (auto* failure = std::get_if<CaptureError>(&made)) return *failure;
  const auto png = Screenshot::pngData(std::get<QImage>(made), 1.0);
  if (auto* failure = std::get_if<CaptureError>(&png)) return *failure;
  const auto& bytes = std::get<QByteArray>(png);
  if (StagedFile::replace(path, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()))) != 0) {
    return CaptureError::encodingFailed;
  }
  return std::nullopt;
}

}  // namespace Vorell::SampleMedia
