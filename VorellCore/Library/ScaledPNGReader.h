#pragma once

#include <QImage>
#include <QSize>

#include <cstdio>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

namespace Vorell {

// Reads a PNG file row by row and averages each row into a smaller picture as it goes, so a
// thumbnail never holds the whole picture decoded nor scales it afterwards. It takes only the
// files it reads exactly as the general image reader does: plain (not interlaced) PNGs without
// an orientation record; anything else is left to that reader.
class ScaledPNGReader {
public:
  // None when the file is no regular file, no PNG this reader takes, or its header is damaged.
  static std::optional<ScaledPNGReader> open(const std::filesystem::path& url);
  ~ScaledPNGReader();
  ScaledPNGReader(ScaledPNGReader&&) noexcept;
  ScaledPNGReader& operator=(ScaledPNGReader&&) noexcept;

  QSize pixelSize() const;
  // Horizontal dots per inch, when the file records them.
  std::optional<double> dotsPerInch() const;

  // The picture averaged down to `size` (at most the picture's own, at least 1 × 1): opaque
  // pictures as RGB32, others premultiplied. `wanted` is asked every few rows; the reading
  // stops with none once it answers false. None when the data is damaged or ends early.
  std::optional<QImage> read(QSize size, const std::function<bool()>& wanted = {});

  // A picture decoded elsewhere averaged down the same way, so it gives the same pixels as its
  // file read here.
  static QImage averaged(const QImage& picture, QSize size);

private:
  struct State;
  // From the whole image data at once where the file's kind of pixels allows; `stopped` once
  // `wanted` said no.
  std::optional<QImage> readWhole(QSize size, const std::function<bool()>& wanted, bool& stopped);
  std::optional<QImage> averageWhole(std::FILE* file, std::size_t fileSize, QSize size, int channels,
                                     const std::function<bool()>& wanted, bool& stopped);
  // A row at a time through the decoder.
  std::optional<QImage> readRows(QSize size, const std::function<bool()>& wanted);
  explicit ScaledPNGReader(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace Vorell
