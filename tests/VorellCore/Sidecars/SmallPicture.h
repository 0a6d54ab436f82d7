#pragma once

#include <QBuffer>
#include <QImage>

#include <string>

namespace VorellTest {

// The bytes of a tiny PNG picture, for files whose contents must read as a picture.
inline std::string pngBytes() {
  QImage image(2, 2, QImage::Format_ARGB32);
  image.fill(Qt::blue);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes.toStdString();
}

}  // namespace VorellTest
