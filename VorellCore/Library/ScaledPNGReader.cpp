#include "VorellCore/Library/ScaledPNGReader.h"

#include "VorellCore/Files/FileDescriptor.h"

#include <QImageReader>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

#ifdef VORELL_HAVE_SPNG
#include <spng.h>
#endif

namespace Vorell {

namespace {

// Sums every source pixel into the destination pixel whose area holds it, one source row at a
// time; a destination row is written once its last source row came.
class RowAverager {
public:
  RowAverager(QSize source, QSize destination, int channels)
      : source_(source), destination_(destination), channels_(channels) {
    const auto sourceWidth = static_cast<std::int64_t>(source.width());
    column_.resize(static_cast<std::size_t>(source.width()));
    perColumn_.assign(static_cast<std::size_t>(destination.width()), 0);
    for (std::int64_t x = 0; x < sourceWidth; ++x) {
      const auto target = static_cast<int>(x * destination.width() / sourceWidth);
      column_[static_cast<std::size_t>(x)] = target;
      ++perColumn_[static_cast<std::size_t>(target)];
    }
    sums_.assign(static_cast<std::size_t>(destination.width()) * 4, 0);
    picture_ = QImage(destination, channels == 3 ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
  }

  bool isNull() const { return picture_.isNull(); }

  void add(int y, const unsigned char* row) {
    const int target = static_cast<int>(static_cast<std::int64_t>(y) * destination_.height() / source_.height());
    if (target != row_ && rows_ > 0) flush();
    row_ = target;
    ++rows_;
    std::uint64_t* sums = sums_.data();
    const int* column = column_.data();
    const int width = source_.width();
    if (channels_ == 3) {
      for (int x = 0; x < width; ++x, row += 3) {
        std::uint64_t* sum = sums + static_cast<std::ptrdiff_t>(column[x]) * 4;
        sum[0] += row[0];
        sum[1] += row[1];
        sum[2] += row[2];
      }
    } else {
      // Premultiplied, so a transparent pixel's colour does not bleed into its neighbours.
      for (int x = 0; x < width; ++x, row += 4) {
        std::uint64_t* sum = sums + static_cast<std::ptrdiff_t>(column[x]) * 4;
        const unsigned alpha = row[3];
        sum[0] += row[0] * alpha;
        sum[1] += row[1] * alpha;
        sum[2] += row[2] * alpha;
        sum[3] += alpha;
      }
    }
  }

  QImage finish() {
    if (rows_ > 0) flush();
    return std::move(picture_);
  }

private:
  void flush() {
    auto* line = reinterpret_cast<QRgb*>(picture_.scanLine(row_));
    for (int x = 0; x < destination_.width(); ++x) {
      const std::uint64_t count =
          static_cast<std::uint64_t>(perColumn_[static_cast<std::size_t>(x)]) * static_cast<std::uint64_t>(rows_);
      std::uint64_t* sum = sums_.data() + static_cast<std::ptrdiff_t>(x) * 4;
      if (channels_ == 3) {
        const auto average = [&](int channel) { return static_cast<int>((sum[channel] + count / 2) / count); };
        line[x] = qRgb(average(0), average(1), average(2));
      } else {
        const std::uint64_t weight = count * 255;
        const int alpha = static_cast<int>((sum[3] + count / 2) / count);
        const auto average = [&](int channel) {
          return std::min(alpha, static_cast<int>((sum[channel] + weight / 2) / weight));
        };
        line[x] = qRgba(average(0), average(1), average(2), alpha);
      }
      sum[0] = sum[1] = sum[2] = sum[3] = 0;
    }
    rows_ = 0;
  }

  QSize source_;
  QSize destination_;
  int channels_;
  std::vector<int> column_;
  std::vector<int> perColumn_;
  std::vector<std::uint64_t> sums_;
  QImage picture_;
  int row_ = 0;
  int rows_ = 0;
};

}  // namespace

QImage ScaledPNGReader::averaged(const QImage& picture, QSize size) {
  if (picture.isNull()) return {};
  size = size.boundedTo(picture.size()).expandedTo(QSize(1, 1));
  // Rows in the order the file reader hands them over, so both give the same pixels.
  const bool opaque = !picture.hasAlphaChannel();
  const QImage rows = picture.convertToFormat(opaque ? QImage::Format_RGB888 : QImage::Format_RGBA8888);
  RowAverager averager(rows.size(), size, opaque ? 3 : 4);
  if (rows.isNull() || averager.isNull()) return {};
  for (int y = 0; y < rows.height(); ++y) averager.add(y, rows.constScanLine(y));
  return averager.finish();
}

#ifdef VORELL_HAVE_SPNG

namespace {

struct ContextDeleter {
  void operator()(spng_ctx* context) const { spng_ctx_free(context); }
};
struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

struct ScaledPNGReader::State {
  std::unique_ptr<std::FILE, FileCloser> file;
  std::unique_ptr<spng_ctx, ContextDeleter> context;
  spng_ihdr header{};
  std::optional<double> dotsPerInch;
  bool transparency = false;
};

std::optional<ScaledPNGReader> ScaledPNGReader::open(const std::filesystem::path& url) {
  // Only regular files: a FIFO or a device would block or never end.
  FileDescriptor descriptor(::open(url.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (!descriptor.isOpen()) return std::nullopt;
  struct ::stat status {};
  if (::fstat(descriptor.get(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
  auto state = std::make_unique<State>();
  state->file.reset(::fdopen(descriptor.get(), "rb"));
  if (!state->file) return std::nullopt;
  descriptor.release();
  // Every chunk's CRC is still checked, the image data's too, so the stream's own checksum
  // adds nothing but time.
  state->context.reset(spng_ctx_new(SPNG_CTX_IGNORE_ADLER32));
  spng_ctx* context = state->context.get();
  if (context == nullptr) return std::nullopt;
  // Chunks of text or profiles larger than this are damage or abuse, never a screenshot.
  spng_set_chunk_limits(context, 16u << 20, 64u << 20);
  if (spng_set_png_file(context, state->file.get()) != 0) return std::nullopt;
  if (spng_get_ihdr(context, &state->header) != 0) return std::nullopt;
  // Interlaced pictures and ones that record an orientation go the general reader's way.
  if (state->header.interlace_method != SPNG_INTERLACE_NONE) return std::nullopt;
  // Nor a picture larger than the general reader decodes at all.
  const auto bytes = std::uint64_t{state->header.width} * state->header.height * 4;
  if (bytes > static_cast<std::uint64_t>(QImageReader::allocationLimit()) << 20) return std::nullopt;
  spng_exif exif{};
  if (spng_get_exif(context, &exif) == 0) return std::nullopt;
  spng_phys physical{};
  if (spng_get_phys(context, &physical) == 0 && physical.unit_specifier == 1) {
    state->dotsPerInch = physical.ppu_x * 0.0254;
  }
  spng_trns transparency{};
  state->transparency = spng_get_trns(context, &transparency) == 0;
  return ScaledPNGReader(std::move(state));
}

QSize ScaledPNGReader::pixelSize() const {
  return QSize(static_cast<int>(state_->header.width), static_cast<int>(state_->header.height));
}

std::optional<double> ScaledPNGReader::dotsPerInch() const {
  return state_->dotsPerInch;
}

std::optional<QImage> ScaledPNGReader::read(QSize size, const std::function<bool()>& wanted) {
  const QSize source = pixelSize();
  if (source.isEmpty()) return std::nullopt;
  size = size.boundedTo(source).expandedTo(QSize(1, 1));
  spng_ctx* context = state_->context.get();
  const spng_ihdr& header = state_->header;
  // Eight-bit colour without a transparent colour is read as it is stored; everything else
  // (grey, palettes, sixteen bits, transparency) is brought to eight-bit RGBA by the decoder.
  const bool plainColour =
      header.color_type == SPNG_COLOR_TYPE_TRUECOLOR && header.bit_depth == 8 && !state_->transparency;
  const int format = plainColour ? SPNG_FMT_PNG : SPNG_FMT_RGBA8;
  const int channels = plainColour ? 3 : 4;
  const int flags = SPNG_DECODE_PROGRESSIVE | (plainColour ? 0 : SPNG_DECODE_TRNS);
  if (spng_decode_image(context, nullptr, 0, format, flags) != 0) return std::nullopt;
  RowAverager averager(source, size, channels);
  if (averager.isNull()) return std::nullopt;
  std::vector<unsigned char> row(static_cast<std::size_t>(source.width()) * static_cast<std::size_t>(channels));
  for (int y = 0; y < source.height(); ++y) {
    if (wanted && y % 64 == 0 && !wanted()) return std::nullopt;
    const int status = spng_decode_row(context, row.data(), row.size());
    // The last row answers that the image ends.
    if (status != 0 && !(status == SPNG_EOI && y == source.height() - 1)) return std::nullopt;
    averager.add(y, row.data());
  }
  return averager.finish();
}

#else

struct ScaledPNGReader::State {};

std::optional<ScaledPNGReader> ScaledPNGReader::open(const std::filesystem::path&) {
  return std::nullopt;
}

QSize ScaledPNGReader::pixelSize() const {
  return {};
}

std::optional<double> ScaledPNGReader::dotsPerInch() const {
  return std::nullopt;
}

std::optional<QImage> ScaledPNGReader::read(QSize, const std::function<bool()>&) {
  return std::nullopt;
}

#endif

ScaledPNGReader::ScaledPNGReader(std::unique_ptr<State> state) : state_(std::move(state)) {}
ScaledPNGReader::~ScaledPNGReader() = default;
ScaledPNGReader::ScaledPNGReader(ScaledPNGReader&&) noexcept = default;
ScaledPNGReader& ScaledPNGReader::operator=(ScaledPNGReader&&) noexcept = default;

}  // namespace Vorell
