#include "VorellCore/Capture/PNGEncoder.h"

#include <QBuffer>
#include <QImageWriter>
#include <QThreadPool>

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <latch>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#ifdef VORELL_HAVE_SPNG
#include <spng.h>
#endif

namespace Vorell::PNGEncoder {

namespace {

// The resolution to store, or none.
struct Resolution {
  int dotsPerMeterX = 0;
  int dotsPerMeterY = 0;
  bool stored() const { return dotsPerMeterX > 0 && dotsPerMeterY > 0; }
};

std::optional<QByteArray> encodeWithQt(const QImage& source, int compressionLevel, Resolution resolution) {
  QImage picture = source;
  if (resolution.stored()) {
    picture.setDotsPerMeterX(resolution.dotsPerMeterX);
    picture.setDotsPerMeterY(resolution.dotsPerMeterY);
  }
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "png");
  // Qt's writer reads a quality of 0 to 100 as the compression level 9 to 0.
  if (compressionLevel >= 0) writer.setQuality((9 - compressionLevel) * 100 / 9);
  if (!writer.write(picture)) return std::nullopt;
  return bytes;
}

#ifdef VORELL_HAVE_SPNG
std::optional<QByteArray> encodeWithSpng(const QImage& picture, const Settings& settings, Resolution stored) {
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
  if (stored.stored()) {
    spng_phys resolution{static_cast<std::uint32_t>(stored.dotsPerMeterX),
                         static_cast<std::uint32_t>(stored.dotsPerMeterY), 1};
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
  return QByteArray(static_cast<const char*>(buffer.get()), static_cast<qsizetype>(length));
}
#endif

char* putBigEndian(char* out, std::uint32_t value) {
  out[0] = static_cast<char>(value >> 24);
  out[1] = static_cast<char>(value >> 16);
  out[2] = static_cast<char>(value >> 8);
  out[3] = static_cast<char>(value);
  return out + 4;
}

// Writes a whole chunk (length, type, data, check) at `out` and returns its end.
char* putChunk(char* out, const char* type, const char* data, std::size_t size) {
  char* start = putBigEndian(out, static_cast<std::uint32_t>(size));
  std::memcpy(start, type, 4);
  if (size > 0) std::memcpy(start + 4, data, size);
  const auto crc = crc32_z(0, reinterpret_cast<const Bytef*>(start), size + 4);
  return putBigEndian(start + 4 + size, static_cast<std::uint32_t>(crc));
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
// Returns that filter's sum.
long filterRow(const unsigned char* row, const unsigned char* above, std::size_t length, int pixelBytes,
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
    return noneCost;
  }
  if (subCost <= upCost) {
    out[0] = 1;
    std::memcpy(out + 1, sub, length);
    return subCost;
  }
  out[0] = 2;
  std::memcpy(out + 1, up, length);
  return upCost;
}

// Filtered noise averages 64 a byte taken as signed numbers; pictures that deflate
// shrinks stay far below this.
constexpr long noiseCostPerByte = 56;
constexpr int rowsBeforeSwitching = 4;

// Rows [first, last) deflated into their own slot of the output; what does not fit
// (never for a slot of deflate's bound) goes on in `spill`.
struct Strip {
  int first = 0;
  int last = 0;
  bool final = false;
  unsigned char* slot = nullptr;
  std::size_t slotSize = 0;
  std::size_t written = 0;
  std::vector<unsigned char> spill;
  uLong adler = 1;
  uLong crc = 0;
  std::size_t filteredSize = 0;
  bool failed = false;

  std::size_t outputSize() const { return written + spill.size(); }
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
    const long cost = filterRow(row.data(), y > 0 ? above.data() : nullptr, length, pixelBytes, filterChoice,
                                filtered.data(), scratch);
    take(y, filtered.data(), length + 1, cost);
    std::swap(row, above);
  }
}

// Filters and deflates rows [first, last). All but the last strip end on a byte boundary (a
// sync flush), so the strips join into one stream; each starts from the last 32 KiB of
// filtered rows before it, filtered again here, so little is lost to the split.
void encodeStrip(const QImage& picture, bool alpha, const Settings& settings, Strip& strip) {
  z_stream stream{};
  if (strip.slotSize > std::numeric_limits<uInt>::max() ||
      deflateInit2(&stream, settings.compressionLevel, Z_DEFLATED, -15, 8, settings.strategy) != Z_OK) {
    strip.failed = true;
    return;
  }
  const int first = strip.first;
  const int last = strip.last;
  std::size_t rowBytes = static_cast<std::size_t>(picture.width()) * (alpha ? 4u : 3u) + 1;
  if (first > 0) {
    int rowsBack = std::min(first, static_cast<int>((32768 + rowBytes - 1) / rowBytes));
    std::string dictionary;
    filterRows(picture, alpha, first - rowsBack, first, settings.filterChoice,
               [&](int, const unsigned char* bytes, std::size_t size, long) {
                 dictionary.append(reinterpret_cast<const char*>(bytes), size);
               });
    std::size_t size = std::min<std::size_t>(dictionary.size(), 32768);
    deflateSetDictionary(&stream, reinterpret_cast<const Bytef*>(dictionary.data() + dictionary.size() - size),
                         static_cast<uInt>(size));
  }
  strip.adler = adler32(0, nullptr, 0);
  stream.next_out = strip.slot;
  stream.avail_out = static_cast<uInt>(strip.slotSize);
  bool inSlot = true;
  const auto makeRoom = [&] {
    constexpr std::size_t step = 1 << 20;
    if (inSlot) {
      strip.written = strip.slotSize;
      inSlot = false;
    }
    const std::size_t used = strip.spill.size();
    strip.spill.resize(used + step);
    stream.next_out = strip.spill.data() + used;
    stream.avail_out = static_cast<uInt>(step);
  };
  int status = Z_OK;
  // Rows of noise do not shrink, and searching them for repeats is most of a noisy
  // screen's cost: after a few rows that look like noise, they are stored as they are,
  // and after a few that do not, compressed again.
  const bool mayStore = settings.compressionLevel != 0;
  bool storing = false;
  int rowsAgainst = 0;
  const auto follow = [&](bool noisy) {
    rowsAgainst = noisy == storing ? 0 : rowsAgainst + 1;
    if (rowsAgainst < rowsBeforeSwitching) return;
    rowsAgainst = 0;
    if (stream.avail_out == 0) makeRoom();
    // Refused when the output had no room for what was pending: it then goes on as it was.
    if (deflateParams(&stream, noisy ? 0 : settings.compressionLevel, settings.strategy) == Z_OK) storing = noisy;
  };
  filterRows(picture, alpha, first, last, settings.filterChoice,
             [&](int y, const unsigned char* bytes, std::size_t size, long cost) {
               if (mayStore) follow(cost >= noiseCostPerByte * static_cast<long>(size - 1));
               strip.adler = adler32_z(strip.adler, bytes, size);
               strip.filteredSize += size;
               stream.next_in = const_cast<Bytef*>(bytes);
               stream.avail_in = static_cast<uInt>(size);
               int flush = y + 1 < last ? Z_NO_FLUSH : (strip.final ? Z_FINISH : Z_SYNC_FLUSH);
               do {
                 if (stream.avail_out == 0) makeRoom();
                 status = deflate(&stream, flush);
                 if (status == Z_STREAM_ERROR) break;
               } while (stream.avail_out == 0);
             });
  if (inSlot) {
    strip.written = strip.slotSize - stream.avail_out;
  } else {
    strip.spill.resize(strip.spill.size() - stream.avail_out);
  }
  if (status != (strip.final ? Z_STREAM_END : Z_OK) || stream.avail_in != 0) strip.failed = true;
  deflateEnd(&stream);
  // Each strip checks its own bytes; the chunk's check is combined from them.
  strip.crc = crc32_z(crc32_z(0, nullptr, 0), strip.slot, strip.written);
  // zlib reads a missing buffer as "start again", so an empty spill is left out.
  if (!strip.spill.empty()) strip.crc = crc32_z(strip.crc, strip.spill.data(), strip.spill.size());
}

// Writers that live as long as the program: starting threads for every picture costs
// time, and every new thread brings an allocator pool of its own that keeps its memory.
QThreadPool& stripWorkers() {
  static QThreadPool* workers = [] {
    auto* pool = new QThreadPool;
    pool->setExpiryTimeout(-1);
    return pool;
  }();
  return *workers;
}

// The whole file is made in one buffer: the headers, then a slot per strip as large as
// deflate can make it, then the end. The strips deflate straight into their slots on the
// writer threads and are moved together afterwards; untouched room is never backed by memory.
std::optional<QByteArray> encodeInStrips(const QImage& source, const Settings& settings, Resolution resolution) {
  bool alpha = source.hasAlphaChannel();
  QImage picture = source.convertToFormat(alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
  const int height = picture.height();
  const int width = picture.width();
  const std::size_t rowBytes = static_cast<std::size_t>(width) * (alpha ? 4u : 3u) + 1;
  const int workers = std::max(1, stripWorkers().maxThreadCount());
  // A strip of fewer than 64 rows loses more to the split than it gains.
  const int count = std::clamp(height / 64, 1, workers * 2);
  std::vector<Strip> strips(static_cast<std::size_t>(count));

  constexpr std::size_t signatureSize = 8;
  constexpr std::size_t headerChunkSize = 12 + 13;
  const std::size_t resolutionChunkSize = resolution.stored() ? 12 + 9 : 0;
  const std::size_t idatStart = signatureSize + headerChunkSize + resolutionChunkSize;
  const std::size_t dataStart = idatStart + 8 + 2;
  constexpr std::size_t endSize = 4 + 4 + 12;
  std::size_t total = dataStart + endSize;
  for (int index = 0; index < count; ++index) {
    Strip& strip = strips[static_cast<std::size_t>(index)];
    strip.first = static_cast<int>(static_cast<long>(height) * index / count);
    strip.last = static_cast<int>(static_cast<long>(height) * (index + 1) / count);
    strip.final = index + 1 == count;
    // deflate's bound for one call, and room for the flush that ends the strip.
    strip.slotSize =
        compressBound(static_cast<uLong>(rowBytes * static_cast<std::size_t>(strip.last - strip.first))) + 64;
    total += strip.slotSize;
  }
  if (total > static_cast<std::size_t>(std::numeric_limits<qsizetype>::max())) return std::nullopt;
  QByteArray png(static_cast<qsizetype>(total), Qt::Uninitialized);
  if (png.size() != static_cast<qsizetype>(total)) return std::nullopt;
  auto* room = reinterpret_cast<unsigned char*>(png.data()) + dataStart;
  for (auto& strip : strips) {
    strip.slot = room;
    room += strip.slotSize;
  }

  std::latch done(count - 1);
  for (std::size_t index = 0; index + 1 < strips.size(); ++index) {
    stripWorkers().start([&, index] {
      encodeStrip(picture, alpha, settings, strips[index]);
      done.count_down();
    });
  }
  encodeStrip(picture, alpha, settings, strips.back());
  done.wait();

  std::size_t deflated = 0;
  bool spilled = false;
  for (const auto& strip : strips) {
    if (strip.failed) return std::nullopt;
    deflated += strip.outputSize();
    spilled = spilled || !strip.spill.empty();
  }
  const std::size_t idatSize = 2 + deflated + 4;
  // One chunk holds all the pixels; PNG allows no chunk of 2 GiB or more.
  if (idatSize > 0x7fffffffu) return std::nullopt;
  const std::size_t finalSize = dataStart + deflated + endSize;
  // A strip that outgrew its slot would overwrite the next one: join into a buffer of the exact size.
  QByteArray joined = spilled ? QByteArray(static_cast<qsizetype>(finalSize), Qt::Uninitialized) : QByteArray();
  char* out = spilled ? joined.data() : png.data();

  char* at = out;
  std::memcpy(at, "\x89PNG\r\n\x1a\n", signatureSize);
  at += signatureSize;
  char header[13];
  putBigEndian(header, static_cast<std::uint32_t>(width));
  putBigEndian(header + 4, static_cast<std::uint32_t>(height));
  const char layout[5] = {8, static_cast<char>(alpha ? 6 : 2), 0, 0, 0};
  std::memcpy(header + 8, layout, sizeof layout);
  at = putChunk(at, "IHDR", header, sizeof header);
  // The resolution says how large the picture is in points (unit 1: dots per metre), as Qt's writer does.
  if (resolution.stored()) {
    char physical[9];
    putBigEndian(physical, static_cast<std::uint32_t>(resolution.dotsPerMeterX));
    putBigEndian(physical + 4, static_cast<std::uint32_t>(resolution.dotsPerMeterY));
    physical[8] = 1;
    at = putChunk(at, "pHYs", physical, sizeof physical);
  }
  at = putBigEndian(at, static_cast<std::uint32_t>(idatSize));
  char* checked = at;
  std::memcpy(at, "IDAT\x78\x01", 6);
  at += 6;
  uLong crc = crc32_z(0, reinterpret_cast<const Bytef*>(checked), 6);
  uLong adler = adler32(0, nullptr, 0);
  for (const auto& strip : strips) {
    // Moving left within the buffer: each strip's slot starts at or after where it goes.
    std::memmove(at, strip.slot, strip.written);
    at += strip.written;
    if (!strip.spill.empty()) {
      std::memcpy(at, strip.spill.data(), strip.spill.size());
      at += strip.spill.size();
    }
    crc = crc32_combine(crc, strip.crc, static_cast<z_off_t>(strip.outputSize()));
    adler = adler32_combine(adler, strip.adler, static_cast<z_off_t>(strip.filteredSize));
  }
  char* adlerAt = at;
  at = putBigEndian(at, static_cast<std::uint32_t>(adler));
  crc = crc32_z(crc, reinterpret_cast<const Bytef*>(adlerAt), 4);
  at = putBigEndian(at, static_cast<std::uint32_t>(crc));
  at = putChunk(at, "IEND", nullptr, 0);

  if (spilled) return joined;
  png.resize(static_cast<qsizetype>(at - out));
  // Gives the unused room back; a large buffer shrinks where it lies.
  png.squeeze();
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

std::optional<QByteArray> encode(const QImage& picture, const Settings& settings, std::optional<int> dotsPerMeter) {
  if (picture.isNull()) return std::nullopt;
  const Resolution resolution = dotsPerMeter ? Resolution{*dotsPerMeter, *dotsPerMeter}
                                             : Resolution{picture.dotsPerMeterX(), picture.dotsPerMeterY()};
#ifdef VORELL_HAVE_SPNG
  if (settings.writer == Writer::spng) return encodeWithSpng(picture, settings, resolution);
#endif
  if (settings.writer == Writer::strips) return encodeInStrips(picture, settings, resolution);
  return encodeWithQt(picture, settings.writer == Writer::qt ? settings.compressionLevel : 1, resolution);
}

}  // namespace Vorell::PNGEncoder
