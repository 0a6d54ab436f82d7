#include "VorellCore/Capture/PNGEncoder.h"

#include <QBuffer>
#include <QImageWriter>

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <future>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

#ifdef VORELL_HAVE_SPNG
#include <spng.h>
#endif

namespace Vorell::PNGEncoder {

namespace {

std::optional<std::string> encodeWithQt(const QImage& picture, int compressionLevel) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "png");
  // Qt's writer reads a quality of 0 to 100 as the compression level 9 to 0.
  if (compressionLevel >= 0) writer.setQuality((9 - compressionLevel) * 100 / 9);
  if (!writer.write(picture)) return std::nullopt;
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

#ifdef VORELL_HAVE_SPNG
std::optional<std::string> encodeWithSpng(const QImage& picture, const Settings& settings) {
  // Screens are opaque: three bytes a pixel write faster and smaller than four.
  bool alpha = picture.hasAlphaChannel();
  QImage rows = picture.convertToFormat(alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
  std::unique_ptr<spng_ctx, void (*)(spng_ctx*)> context(spng_ctx_new(SPNG_CTX_ENCODER), spng_ctx_free);
  if (!context) return std::nullopt;
  spng_set_option(context.get(), SPNG_ENCODE_TO_BUFFER, 1);
  spng_set_option(context.get(), SPNG_IMG_COMPRESSION_LEVEL, settings.compressionLevel);
  spng_set_option(context.get(), SPNG_FILTER_CHOICE, settings.filterChoice);
  spng_set_option(context.get(), SPNG_IMG_COMPRESSION_STRATEGY, settings.strategy);
  spng_ihdr header{};
  header.width = static_cast<std::uint32_t>(rows.width());
  header.height = static_cast<std::uint32_t>(rows.height());
  header.bit_depth = 8;
  header.color_type = alpha ? SPNG_COLOR_TYPE_TRUECOLOR_ALPHA : SPNG_COLOR_TYPE_TRUECOLOR;
  if (spng_set_ihdr(context.get(), &header) != 0) return std::nullopt;
  if (picture.dotsPerMeterX() > 0 && picture.dotsPerMeterY() > 0) {
    spng_phys resolution{static_cast<std::uint32_t>(picture.dotsPerMeterX()),
                         static_cast<std::uint32_t>(picture.dotsPerMeterY()), 1};
    if (spng_set_phys(context.get(), &resolution) != 0) return std::nullopt;
  }
  if (spng_encode_image(context.get(), nullptr, 0, SPNG_FMT_PNG, SPNG_ENCODE_PROGRESSIVE | SPNG_ENCODE_FINALIZE) != 0) {
    return std::nullopt;
  }
  std::size_t rowLength = static_cast<std::size_t>(rows.width()) * (alpha ? 4 : 3);
  for (int y = 0; y < rows.height(); ++y) {
    int status = spng_encode_row(context.get(), rows.constScanLine(y), rowLength);
    if (status != 0 && status != SPNG_EOI) return std::nullopt;
  }
  std::size_t length = 0;
  int error = 0;
  std::unique_ptr<void, void (*)(void*)> buffer(spng_get_png_buffer(context.get(), &length, &error), std::free);
  if (!buffer || error != 0) return std::nullopt;
  return std::string(static_cast<const char*>(buffer.get()), length);
}
#endif

void appendBigEndian(std::string& out, std::uint32_t value) {
  out.push_back(static_cast<char>(value >> 24));
  out.push_back(static_cast<char>(value >> 16));
  out.push_back(static_cast<char>(value >> 8));
  out.push_back(static_cast<char>(value));
}

void appendChunk(std::string& out, const char* type, const std::string& data) {
  appendBigEndian(out, static_cast<std::uint32_t>(data.size()));
  std::size_t start = out.size();
  out.append(type, 4);
  out += data;
  auto crc = crc32(0, reinterpret_cast<const Bytef*>(out.data() + start), static_cast<uInt>(out.size() - start));
  appendBigEndian(out, static_cast<std::uint32_t>(crc));
}

// One row packed to RGB or RGBA bytes.
void packRow(const QImage& picture, int y, bool alpha, unsigned char* out) {
  const auto* source = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
  for (int x = 0; x < picture.width(); ++x) {
    QRgb pixel = source[x];
    *out++ = static_cast<unsigned char>(qRed(pixel));
    *out++ = static_cast<unsigned char>(qGreen(pixel));
    *out++ = static_cast<unsigned char>(qBlue(pixel));
    if (alpha) *out++ = static_cast<unsigned char>(qAlpha(pixel));
  }
}

// Filters one packed row after the row above it, choosing among none, sub and up the filter
// whose bytes are smallest taken as signed numbers; `out` gets the filter byte and the row.
void filterRow(const unsigned char* row, const unsigned char* above, std::size_t length, int pixelBytes,
               int filterChoice, unsigned char* out, std::vector<unsigned char>& scratch) {
  scratch.resize(2 * length);
  unsigned char* sub = scratch.data();
  unsigned char* up = scratch.data() + length;
  long noneCost = 0, subCost = 0, upCost = 0;
  for (std::size_t i = 0; i < length; ++i) {
    unsigned char left = i >= static_cast<std::size_t>(pixelBytes) ? row[i - pixelBytes] : 0;
    unsigned char top = above ? above[i] : 0;
    sub[i] = static_cast<unsigned char>(row[i] - left);
    up[i] = static_cast<unsigned char>(row[i] - top);
    noneCost += std::abs(static_cast<signed char>(row[i]));
    subCost += std::abs(static_cast<signed char>(sub[i]));
    upCost += std::abs(static_cast<signed char>(up[i]));
  }
  const long unavailable = std::numeric_limits<long>::max();
  if (!(filterChoice & 0x08)) noneCost = unavailable;
  if (!(filterChoice & 0x10)) subCost = unavailable;
  if (!(filterChoice & 0x20)) upCost = unavailable;
  if (noneCost <= subCost && noneCost <= upCost) {
    out[0] = 0;
    std::memcpy(out + 1, row, length);
  } else if (subCost <= upCost) {
    out[0] = 1;
    std::memcpy(out + 1, sub, length);
  } else {
    out[0] = 2;
    std::memcpy(out + 1, up, length);
  }
}

struct Strip {
  std::string deflated;
  uLong adler = 1;
  std::size_t filteredSize = 0;
  bool failed = false;
};

// Packs and filters rows [from, to) in order and hands each filtered row (filter byte first)
// to `take`; only two rows are held at a time, so no large buffer is touched.
template <typename Take>
void filterRows(const QImage& picture, bool alpha, int from, int to, int filterChoice, Take&& take) {
  int pixelBytes = alpha ? 4 : 3;
  std::size_t length = static_cast<std::size_t>(picture.width()) * static_cast<std::size_t>(pixelBytes);
  std::vector<unsigned char> row(length), above(length), filtered(length + 1), scratch;
  if (from > 0) packRow(picture, from - 1, alpha, above.data());
  for (int y = from; y < to; ++y) {
    packRow(picture, y, alpha, row.data());
    filterRow(row.data(), y > 0 ? above.data() : nullptr, length, pixelBytes, filterChoice, filtered.data(), scratch);
    take(y, filtered.data(), length + 1);
    std::swap(row, above);
  }
}

// Filters and deflates rows [first, last). All but the last strip end on a byte boundary (a
// sync flush), so the strips join into one stream; each starts from the last 32 KiB of
// filtered rows before it, filtered again here, so little is lost to the split.
void encodeStrip(const QImage& picture, bool alpha, int first, int last, bool final, const Settings& settings,
                 Strip& strip) {
  z_stream stream{};
  if (deflateInit2(&stream, settings.compressionLevel, Z_DEFLATED, -15, 8, settings.strategy) != Z_OK) {
    strip.failed = true;
    return;
  }
  std::size_t rowBytes = static_cast<std::size_t>(picture.width()) * (alpha ? 4u : 3u) + 1;
  if (first > 0) {
    int rowsBack = std::min(first, static_cast<int>((32768 + rowBytes - 1) / rowBytes));
    std::string dictionary;
    filterRows(picture, alpha, first - rowsBack, first, settings.filterChoice,
               [&](int, const unsigned char* bytes, std::size_t size) {
                 dictionary.append(reinterpret_cast<const char*>(bytes), size);
               });
    std::size_t size = std::min<std::size_t>(dictionary.size(), 32768);
    deflateSetDictionary(&stream, reinterpret_cast<const Bytef*>(dictionary.data() + dictionary.size() - size),
                         static_cast<uInt>(size));
  }
  strip.adler = adler32(0, nullptr, 0);
  std::vector<unsigned char> chunk(256 * 1024);
  int status = Z_OK;
  filterRows(picture, alpha, first, last, settings.filterChoice,
             [&](int y, const unsigned char* bytes, std::size_t size) {
               strip.adler = adler32_z(strip.adler, bytes, size);
               strip.filteredSize += size;
               stream.next_in = const_cast<Bytef*>(bytes);
               stream.avail_in = static_cast<uInt>(size);
               int flush = y + 1 < last ? Z_NO_FLUSH : (final ? Z_FINISH : Z_SYNC_FLUSH);
               do {
                 stream.next_out = chunk.data();
                 stream.avail_out = static_cast<uInt>(chunk.size());
                 status = deflate(&stream, flush);
                 if (status == Z_STREAM_ERROR) break;
                 strip.deflated.append(reinterpret_cast<const char*>(chunk.data()), chunk.size() - stream.avail_out);
               } while (stream.avail_out == 0);
             });
  if (status != (final ? Z_STREAM_END : Z_OK) || stream.avail_in != 0) strip.failed = true;
  deflateEnd(&stream);
}

std::optional<std::string> encodeInStrips(const QImage& source, const Settings& settings) {
  bool alpha = source.hasAlphaChannel();
  QImage picture = source.convertToFormat(alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
  int height = picture.height();
  int workers = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  // A strip of fewer than 64 rows loses more to the split than it gains.
  int strips = std::clamp(height / 64, 1, workers * 2);
  std::vector<Strip> parts(static_cast<std::size_t>(strips));
  std::vector<int> bounds(static_cast<std::size_t>(strips) + 1);
  for (int index = 0; index <= strips; ++index)
    bounds[static_cast<std::size_t>(index)] = static_cast<int>(static_cast<long>(height) * index / strips);

  std::vector<std::future<void>> running;
  for (std::size_t index = 0; index < parts.size(); ++index) {
    running.push_back(std::async(std::launch::async, [&, index] {
      encodeStrip(picture, alpha, bounds[index], bounds[index + 1], index + 1 == parts.size(), settings, parts[index]);
    }));
  }
  for (auto& done : running) done.get();
  for (const auto& strip : parts) {
    if (strip.failed) return std::nullopt;
  }
  std::string idat;
  idat.push_back(0x78);
  idat.push_back(0x01);
  uLong adler = adler32(0, nullptr, 0);
  for (const auto& strip : parts) {
    idat += strip.deflated;
    adler = adler32_combine(adler, strip.adler, static_cast<z_off_t>(strip.filteredSize));
  }
  appendBigEndian(idat, static_cast<std::uint32_t>(adler));

  std::string header;
  appendBigEndian(header, static_cast<std::uint32_t>(picture.width()));
  appendBigEndian(header, static_cast<std::uint32_t>(height));
  header += std::string{8, static_cast<char>(alpha ? 6 : 2), 0, 0, 0};
  std::string png("\x89PNG\r\n\x1a\n", 8);
  appendChunk(png, "IHDR", header);
  // The resolution says how large the picture is in points (unit 1: dots per metre), as Qt's writer does.
  if (picture.dotsPerMeterX() > 0 && picture.dotsPerMeterY() > 0) {
    std::string resolution;
    appendBigEndian(resolution, static_cast<std::uint32_t>(picture.dotsPerMeterX()));
    appendBigEndian(resolution, static_cast<std::uint32_t>(picture.dotsPerMeterY()));
    resolution.push_back(1);
    appendChunk(png, "pHYs", resolution);
  }
  appendChunk(png, "IDAT", idat);
  appendChunk(png, "IEND", {});
  return png;
}

}  // namespace

bool hasSpng() {
#ifdef VORELL_HAVE_SPNG
  return true;
#else
  return false;
#endif
}

Settings qtDefault() {
  return {Writer::qt, -1, 0, 0};
}

Settings chosen() {
  return {Writer::strips, 2, 0x08 | 0x10 | 0x20, 1};
}

std::optional<std::string> encode(const QImage& picture, const Settings& settings) {
  if (picture.isNull()) return std::nullopt;
#ifdef VORELL_HAVE_SPNG
  if (settings.writer == Writer::spng) return encodeWithSpng(picture, settings);
#endif
  if (settings.writer == Writer::strips) return encodeInStrips(picture, settings);
  return encodeWithQt(picture, settings.writer == Writer::qt ? settings.compressionLevel : 1);
}

}  // namespace Vorell::PNGEncoder
