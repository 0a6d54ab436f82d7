#include "VorellCore/Library/ScaledPNGReader.h"

#include "VorellCore/Files/FileDescriptor.h"

#include <QImageReader>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

#ifdef VORELL_HAVE_SPNG
#include <spng.h>
#endif
#ifdef VORELL_HAVE_LIBDEFLATE
#include <libdeflate.h>
#include <zlib.h>
#endif
#ifdef __SSE2__
#include <emmintrin.h>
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
    perColumn_.assign(static_cast<std::size_t>(destination.width()), 0);
    for (std::int64_t x = 0; x < sourceWidth; ++x) {
      ++perColumn_[static_cast<std::size_t>(x * destination.width() / sourceWidth)];
    }
    // Each destination column takes a run of source columns, one after the other.
    spanEnds_.resize(static_cast<std::size_t>(destination.width()));
    int end = 0;
    for (std::size_t target = 0; target < spanEnds_.size(); ++target) {
      end += perColumn_[target];
      spanEnds_[target] = end;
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
    std::uint64_t* sum = sums_.data();
    const int* spanEnd = spanEnds_.data();
    const int* const last = spanEnd + spanEnds_.size();
    // A run of source pixels is summed in registers, then added to its destination pixel once.
    int x = 0;
    if (channels_ == 3) {
      for (; spanEnd != last; ++spanEnd, sum += 4) {
        std::uint64_t red = 0, green = 0, blue = 0;
        for (; x < *spanEnd; ++x, row += 3) {
          red += row[0];
          green += row[1];
          blue += row[2];
        }
        sum[0] += red;
        sum[1] += green;
        sum[2] += blue;
      }
    } else {
      // Premultiplied, so a transparent pixel's colour does not bleed into its neighbours.
      for (; spanEnd != last; ++spanEnd, sum += 4) {
        std::uint64_t red = 0, green = 0, blue = 0, opacity = 0;
        for (; x < *spanEnd; ++x, row += 4) {
          const unsigned alpha = row[3];
          red += row[0] * alpha;
          green += row[1] * alpha;
          blue += row[2] * alpha;
          opacity += alpha;
        }
        sum[0] += red;
        sum[1] += green;
        sum[2] += blue;
        sum[3] += opacity;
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
  std::vector<int> perColumn_;
  std::vector<int> spanEnds_;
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

#ifdef VORELL_HAVE_LIBDEFLATE

namespace {

// Memory straight from the system and given back whole: a decoded picture's rows are larger
// than the allocator keeps for reuse, and a worker should not keep them once done.
class PageBuffer {
public:
  explicit PageBuffer(std::size_t size) : size_(size) {
    if (size == 0) return;
    void* pages = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (pages != MAP_FAILED) data_ = static_cast<unsigned char*>(pages);
  }
  ~PageBuffer() {
    if (data_ != nullptr) ::munmap(data_, size_);
  }
  PageBuffer(const PageBuffer&) = delete;
  PageBuffer& operator=(const PageBuffer&) = delete;

  unsigned char* data() const { return data_; }
  bool isNull() const { return data_ == nullptr; }

private:
  std::size_t size_;
  unsigned char* data_ = nullptr;
};

// Rows larger than this in all are left to the row-by-row reading, which holds one row.
constexpr std::size_t mostWholeImageData = std::size_t{40} << 20;

std::uint32_t bigEndian(const unsigned char* bytes) {
  return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) | (std::uint32_t{bytes[2]} << 8) |
         std::uint32_t{bytes[3]};
}

// Gathers the image data chunks' contents, each chunk's CRC checked; false when the file ends
// early, a chunk is damaged or holds more than the file.
bool gatherImageData(std::FILE* file, std::size_t fileSize, PageBuffer& data, std::size_t& gathered) {
  gathered = 0;
  unsigned char head[8];
  if (std::fseek(file, 0, SEEK_SET) != 0 || std::fread(head, 1, 8, file) != 8) return false;
  bool inData = false;
  for (;;) {
    unsigned char header[8];
    if (std::fread(header, 1, 8, file) != 8) return false;
    const std::uint32_t length = bigEndian(header);
    if (length > 0x7fffffffu) return false;
    const bool isData = std::memcmp(header + 4, "IDAT", 4) == 0;
    // The data chunks come one after the other; the first other chunk ends them.
    if (!isData) {
      if (inData) return gathered > 0;
      if (std::memcmp(header + 4, "IEND", 4) == 0) return false;
      if (std::fseek(file, static_cast<long>(length) + 4, SEEK_CUR) != 0) return false;
      continue;
    }
    inData = true;
    if (length > fileSize - gathered) return false;
    unsigned char* body = data.data() + gathered;
    unsigned char crc[4];
    if ((length > 0 && std::fread(body, 1, length, file) != length) || std::fread(crc, 1, 4, file) != 4) return false;
    uLong expected = crc32(0, header + 4, 4);
    expected = crc32(expected, body, length);
    if (static_cast<std::uint32_t>(expected) != bigEndian(crc)) return false;
    gathered += length;
  }
}

// The zlib stream's deflate data: its header checked, its checksum left out as the decoder's is.
bool inflateImageData(const unsigned char* stream, std::size_t size, unsigned char* rows, std::size_t rowBytes) {
  if (size < 2) return false;
  const unsigned method = stream[0];
  const unsigned flags = stream[1];
  if ((method & 0x0f) != 8 || (method >> 4) > 7 || ((method << 8) | flags) % 31 != 0 || (flags & 0x20) != 0) {
    return false;
  }
  std::unique_ptr<libdeflate_decompressor, void (*)(libdeflate_decompressor*)> decompressor(
      libdeflate_alloc_decompressor(), libdeflate_free_decompressor);
  if (!decompressor) return false;
  std::size_t used = 0;
  std::size_t made = 0;
  return libdeflate_deflate_decompress_ex(decompressor.get(), stream + 2, size - 2, rows, rowBytes, &used, &made) ==
             LIBDEFLATE_SUCCESS &&
         made == rowBytes;
}

#ifdef __SSE2__

template <int bpp>
__m128i loadPixel(const unsigned char* at) {
  std::uint32_t value = 0;
  std::memcpy(&value, at, bpp);
  return _mm_cvtsi32_si128(static_cast<int>(value));
}

template <int bpp>
void storePixel(unsigned char* at, __m128i pixel) {
  const auto value = static_cast<std::uint32_t>(_mm_cvtsi128_si32(pixel));
  std::memcpy(at, &value, bpp);
}

// The Paeth predictor added to the filtered pixels, in sixteen bits where its differences fit.
inline __m128i paethPixels(__m128i filtered, __m128i left, __m128i above, __m128i corner) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i upward = _mm_sub_epi16(above, corner);
  const __m128i sideways = _mm_sub_epi16(left, corner);
  const __m128i both = _mm_add_epi16(upward, sideways);
  const __m128i fromLeft = _mm_max_epi16(upward, _mm_sub_epi16(zero, upward));
  const __m128i fromAbove = _mm_max_epi16(sideways, _mm_sub_epi16(zero, sideways));
  const __m128i fromCorner = _mm_max_epi16(both, _mm_sub_epi16(zero, both));
  const __m128i nearest = _mm_min_epi16(fromLeft, _mm_min_epi16(fromAbove, fromCorner));
  const __m128i takeLeft = _mm_cmpeq_epi16(fromLeft, nearest);
  const __m128i takeAbove = _mm_cmpeq_epi16(fromAbove, nearest);
  __m128i predicted = _mm_or_si128(_mm_and_si128(takeAbove, above), _mm_andnot_si128(takeAbove, corner));
  predicted = _mm_or_si128(_mm_and_si128(takeLeft, left), _mm_andnot_si128(takeLeft, predicted));
  return _mm_and_si128(_mm_add_epi16(filtered, predicted), _mm_set1_epi16(0xff));
}

// Two Paeth rows undone together, the lower one pixel behind, so that each step works on a
// pixel of both: a pixel needs its left neighbour first, which leaves one row's work a chain.
// The lower half of each register holds the upper row's pixel, the higher half the lower row's.
template <int bpp>
void undoPaethPair(unsigned char* upper, unsigned char* lower, const unsigned char* previous, std::size_t length) {
  const __m128i zero = _mm_setzero_si128();
  const std::size_t pixels = length / bpp;
  __m128i left = zero;
  __m128i corner = zero;
  for (std::size_t pixel = 0; pixel <= pixels; ++pixel) {
    const bool inUpper = pixel < pixels;
    const bool inLower = pixel > 0;
    const std::size_t at = pixel * bpp;
    const __m128i aboveUpper = inUpper ? _mm_unpacklo_epi8(loadPixel<bpp>(previous + at), zero) : zero;
    const __m128i filteredUpper = inUpper ? _mm_unpacklo_epi8(loadPixel<bpp>(upper + at), zero) : zero;
    const __m128i filteredLower = inLower ? _mm_unpacklo_epi8(loadPixel<bpp>(lower + at - bpp), zero) : zero;
    // Above the lower row's pixel is the upper row's pixel just made.
    const __m128i above = _mm_unpacklo_epi64(aboveUpper, left);
    left = paethPixels(_mm_unpacklo_epi64(filteredUpper, filteredLower), left, above, corner);
    corner = above;
    const __m128i bytes = _mm_packus_epi16(left, zero);
    if (inUpper) storePixel<bpp>(upper + at, bytes);
    if (inLower) storePixel<bpp>(lower + at - bpp, _mm_srli_si128(bytes, 4));
  }
}

// Each filter undone a pixel at a time, its channels side by side.
template <int bpp>
void undoFilter(int filter, unsigned char* row, const unsigned char* previous, std::size_t length) {
  const __m128i zero = _mm_setzero_si128();
  switch (filter) {
    case 1: {
      __m128i left = zero;
      for (std::size_t i = 0; i < length; i += bpp) {
        left = _mm_add_epi8(loadPixel<bpp>(row + i), left);
        storePixel<bpp>(row + i, left);
      }
      break;
    }
    case 2: {
      std::size_t i = 0;
      for (; i + 16 <= length; i += 16) {
        const __m128i sum = _mm_add_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i)),
                                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(previous + i)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row + i), sum);
      }
      for (; i < length; ++i) row[i] = static_cast<unsigned char>(row[i] + previous[i]);
      break;
    }
    case 3: {
      const __m128i one = _mm_set1_epi8(1);
      __m128i left = zero;
      for (std::size_t i = 0; i < length; i += bpp) {
        const __m128i above = loadPixel<bpp>(previous + i);
        // The rounded-up mean less the odd bit: the mean rounded down.
        const __m128i mean = _mm_sub_epi8(_mm_avg_epu8(left, above), _mm_and_si128(_mm_xor_si128(left, above), one));
        left = _mm_add_epi8(loadPixel<bpp>(row + i), mean);
        storePixel<bpp>(row + i, left);
      }
      break;
    }
    case 4: {
      __m128i left = zero;
      __m128i corner = zero;
      for (std::size_t i = 0; i < length; i += bpp) {
        const __m128i above = _mm_unpacklo_epi8(loadPixel<bpp>(previous + i), zero);
        left = paethPixels(_mm_unpacklo_epi8(loadPixel<bpp>(row + i), zero), left, above, corner);
        corner = above;
        storePixel<bpp>(row + i, _mm_packus_epi16(left, zero));
      }
      break;
    }
    default:
      break;
  }
}

#else

unsigned char paethPredictor(int left, int above, int corner) {
  const int fromLeft = std::abs(above - corner);
  const int fromAbove = std::abs(left - corner);
  const int fromCorner = std::abs(left + above - 2 * corner);
  if (fromLeft <= fromAbove && fromLeft <= fromCorner) return static_cast<unsigned char>(left);
  return static_cast<unsigned char>(fromAbove <= fromCorner ? above : corner);
}

template <int bpp>
void undoFilter(int filter, unsigned char* row, const unsigned char* previous, std::size_t length) {
  for (std::size_t i = 0; i < length; ++i) {
    const int left = i >= bpp ? row[i - bpp] : 0;
    const int corner = i >= bpp ? previous[i - bpp] : 0;
    int predicted = 0;
    switch (filter) {
      case 1:
        predicted = left;
        break;
      case 2:
        predicted = previous[i];
        break;
      case 3:
        predicted = (left + previous[i]) / 2;
        break;
      case 4:
        predicted = paethPredictor(left, previous[i], corner);
        break;
      default:
        break;
    }
    row[i] = static_cast<unsigned char>(row[i] + predicted);
  }
}

#endif

}  // namespace

#endif

std::optional<QImage> ScaledPNGReader::read(QSize size, const std::function<bool()>& wanted) {
  const QSize source = pixelSize();
  if (source.isEmpty()) return std::nullopt;
  size = size.boundedTo(source).expandedTo(QSize(1, 1));
#ifdef VORELL_HAVE_LIBDEFLATE
  bool stopped = false;
  if (auto read = readWhole(size, wanted, stopped)) return read;
  if (stopped) return std::nullopt;
#endif
  return readRows(size, wanted);
}

#ifdef VORELL_HAVE_LIBDEFLATE

std::optional<QImage> ScaledPNGReader::readWhole(QSize size, const std::function<bool()>& wanted, bool& stopped) {
  // Eight-bit colour, with or without alpha, is undone here from the whole image data at once,
  // several times faster than a row at a time; everything else is read by the decoder.
  const spng_ihdr& header = state_->header;
  const bool colour = header.color_type == SPNG_COLOR_TYPE_TRUECOLOR && !state_->transparency;
  const bool withAlpha = header.color_type == SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
  if (header.bit_depth != 8 || !(colour || withAlpha)) return std::nullopt;
  const int channels = colour ? 3 : 4;
  const std::size_t rowBytes = (std::size_t{header.width} * static_cast<std::size_t>(channels) + 1) * header.height;
  if (rowBytes > mostWholeImageData) return std::nullopt;
  std::FILE* file = state_->file.get();
  struct ::stat status {};
  if (::fstat(::fileno(file), &status) != 0 || status.st_size <= 0) return std::nullopt;
  const long resumeAt = std::ftell(file);
  if (resumeAt < 0) return std::nullopt;
  // Where the decoder left the file, so that it can still read the picture itself.
  const auto resume = [&] { return std::fseek(file, resumeAt, SEEK_SET) == 0; };

  // Compressed data larger than the rows it holds, with room for the format's own overhead, is
  // left to the decoder.
  const std::size_t fileSize = std::min(static_cast<std::size_t>(status.st_size), rowBytes + rowBytes / 64 + 4096);
  auto read = averageWhole(file, fileSize, size, channels, wanted, stopped);
  if (!read && !stopped) resume();
  return read;
}

std::optional<QImage> ScaledPNGReader::averageWhole(std::FILE* file, std::size_t fileSize, QSize size, int channels,
                                                    const std::function<bool()>& wanted, bool& stopped) {
  const spng_ihdr& header = state_->header;
  const std::size_t rowLength = std::size_t{header.width} * static_cast<std::size_t>(channels);
  const std::size_t stride = rowLength + 1;
  const std::size_t rowBytes = stride * header.height;
  std::optional<PageBuffer> rows;
  {
    PageBuffer data(fileSize);
    std::size_t gathered = 0;
    if (data.isNull() || !gatherImageData(file, fileSize, data, gathered)) return std::nullopt;
    rows.emplace(rowBytes);
    if (rows->isNull() || !inflateImageData(data.data(), gathered, rows->data(), rowBytes)) return std::nullopt;
  }
  RowAverager averager(pixelSize(), size, channels);
  if (averager.isNull()) return std::nullopt;
  std::vector<unsigned char> none(rowLength, 0);
  const unsigned char* previous = none.data();
  std::uint32_t nextAsked = 0;
  for (std::uint32_t y = 0; y < header.height;) {
    if (y >= nextAsked) {
      if (wanted && !wanted()) {
        stopped = true;
        return std::nullopt;
      }
      nextAsked += 64;
    }
    unsigned char* row = rows->data() + y * stride;
    const int filter = row[0];
    if (filter > 4) return std::nullopt;
#ifdef __SSE2__
    unsigned char* next = y + 1 < header.height ? row + stride : nullptr;
    if (filter == 4 && next != nullptr && next[0] == 4) {
      if (channels == 3) {
        undoPaethPair<3>(row + 1, next + 1, previous, rowLength);
      } else {
        undoPaethPair<4>(row + 1, next + 1, previous, rowLength);
      }
      averager.add(static_cast<int>(y), row + 1);
      averager.add(static_cast<int>(y + 1), next + 1);
      previous = next + 1;
      y += 2;
      continue;
    }
#endif
    if (channels == 3) {
      undoFilter<3>(filter, row + 1, previous, rowLength);
    } else {
      undoFilter<4>(filter, row + 1, previous, rowLength);
    }
    averager.add(static_cast<int>(y), row + 1);
    previous = row + 1;
    ++y;
  }
  return averager.finish();
}

#endif

std::optional<QImage> ScaledPNGReader::readRows(QSize size, const std::function<bool()>& wanted) {
  const QSize source = pixelSize();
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
