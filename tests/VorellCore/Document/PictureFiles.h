#pragma once

#include <QBuffer>
#include <QImage>

#include <zlib.h>

#include <cstdint>
#include <string>

namespace VorellTest {

// The bytes of a small picture in the format, recording the resolution in dots per metre
// (none when 0).
inline std::string pictureBytes(int width, int height, const char* format, int dotsPerMetre) {
  QImage image(width, height, QImage::Format_ARGB32);
  image.fill(Qt::darkCyan);
  image.setDotsPerMeterX(dotsPerMetre);
  image.setDotsPerMeterY(dotsPerMetre);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, format);
  return bytes.toStdString();
}

inline std::string pngBytes(int width = 40, int height = 30) {
  return pictureBytes(width, height, "PNG", 0);
}

// A PNG whose header declares the size but holds no pixel data: enough to be refused by size.
inline std::string headerOnlyPng(std::uint32_t width, std::uint32_t height) {
  const auto bigEndian = [](std::string& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((value >> shift) & 0xff));
  };
  const auto chunk = [&](std::string& out, const std::string& type, const std::string& data) {
    bigEndian(out, static_cast<std::uint32_t>(data.size()));
    const std::string typed = type + data;
    out += typed;
    bigEndian(out, static_cast<std::uint32_t>(
                       ::crc32(0, reinterpret_cast<const Bytef*>(typed.data()), static_cast<uInt>(typed.size()))));
  };
  std::string header;
  bigEndian(header, width);
  bigEndian(header, height);
  header += std::string("\x08\x06\x00\x00\x00", 5);
  std::string bytes("\x89PNG\r\n\x1a\n", 8);
  chunk(bytes, "IHDR", header);
  chunk(bytes, "IDAT", std::string("\x78\x9c", 2));
  chunk(bytes, "IEND", "");
  return bytes;
}

}  // namespace VorellTest
