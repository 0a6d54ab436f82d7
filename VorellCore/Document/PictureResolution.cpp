/*
 * Recognises a PNG or JPEG by its first bytes and walks its chunks or segments until one records a
 * resolution. The walk stops where the image data begins, so the start of a file is enough, and
 * input that is cut short or malformed gives none. scaleFor() then turns the result into a whole
 * number of pixels per point.
 */
#include "VorellCore/Document/PictureResolution.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace Vorell::PictureResolution {

namespace {

// The caller must have checked that four bytes remain. Going through unsigned char stops bytes
// from 0x80 up from being sign-extended. Bytes 00 00 16 25 give 5669.
std::uint32_t bigEndian32(std::string_view bytes, std::size_t at) {
  return (static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at])) << 24) |
         (static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 16) |
         (static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 8) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 3]));
}

std::uint16_t bigEndian16(std::string_view bytes, std::size_t at) {
  return static_cast<std::uint16_t>((static_cast<unsigned char>(bytes[at]) << 8) |
                                    static_cast<unsigned char>(bytes[at + 1]));
}

std::optional<double> pngResolution(std::string_view bytes) {
  std::size_t at = 8;
  while (at + 8 <= bytes.size()) {
    const std::uint32_t length = bigEndian32(bytes, at);
    const std::string_view type = bytes.substr(at + 4, 4);
    // A pHYs chunk has to come before the image data, so there is no point in searching further.
    if (type == "IDAT" || type == "IEND") return std::nullopt;
    if (type == "pHYs") {
      if (length != 9 || at + 8 + 9 > bytes.size()) return std::nullopt;
      const std::uint32_t perUnit = bigEndian32(bytes, at + 8);
      const auto unit = static_cast<unsigned char>(bytes[at + 16]);
      // Unit 0 records only the aspect ratio.
      if (unit != 1 || perUnit == 0) return std::nullopt;
      // Pixels per metre are whole numbers, so 144 dpi is stored as 5669 (143.99 dpi); the
      // inch value the writer meant is the nearest whole one.
      return std::round(perUnit * 0.0254);
    }
    // Rejects a length larger than the whole input before it is added to the offset.
    if (length > bytes.size()) return std::nullopt;
    // Twelve bytes surround the data: length, type and checksum, four each. A 13-byte IHDR at 8
    // puts the next chunk at 33.
    at += 12 + static_cast<std::size_t>(length);
  }
  return std::nullopt;
}

std::optional<double> jpegResolution(std::string_view bytes) {
  std::size_t at = 2;
  while (at + 4 <= bytes.size()) {
    if (static_cast<unsigned char>(bytes[at]) != 0xFF) return std::nullopt;
    const auto marker = static_cast<unsigned char>(bytes[at + 1]);
    // A marker may be preceded by extra 0xFF fill bytes, so step one byte and look again.
    if (marker == 0xFF) {
      ++at;
      continue;
    }
    // Start of scan or end of image: no more header segments.
    if (marker == 0xDA || marker == 0xD9) return std::nullopt;
    const std::uint16_t length = bigEndian16(bytes, at + 2);
    // The length counts its own two bytes, so a smaller value is malformed.
    if (length < 2) return std::nullopt;
    if (marker == 0xE0 && length >= 14 && at + 4 + 12 <= bytes.size() &&
        bytes.substr(at + 4, 5) == std::string_view("JFIF\0", 5)) {
      const auto units = static_cast<unsigned char>(bytes[at + 11]);
      const std::uint16_t density = bigEndian16(bytes, at + 12);
      if (density == 0) return std::nullopt;
      if (units == 1) return density;
      // Dots per centimetre become dots per inch: 57 gives 144.78, which scaleFor() turns into 2.
      if (units == 2) return density * 2.54;
      return std::nullopt;
    }
    at += 2 + static_cast<std::size_t>(length);
  }
  return std::nullopt;
}

}  // namespace

std::optional<double> dotsPerInch(std::string_view header) {
  if (header.size() >= 8 && header.substr(0, 8) == std::string_view("\x89PNG\r\n\x1a\n", 8)) {
    return pngResolution(header);
  }
  if (header.size() >= 2 && static_cast<unsigned char>(header[0]) == 0xFF &&
      static_cast<unsigned char>(header[1]) == 0xD8) {
    return jpegResolution(header);
  }
  return std::nullopt;
}

double scaleFor(std::optional<double> dotsPerInch) {
  // NaN and infinity are treated like a missing resolution. 144 gives 2, 108 gives 1.5 and so 2,
  // and 30 rounds to 0 and is raised to 1.
  const double dpi = dotsPerInch && std::isfinite(*dotsPerInch) ? *dotsPerInch : 72;
  return std::max(1.0, std::round(dpi / 72));
}

}  // namespace Vorell::PictureResolution
