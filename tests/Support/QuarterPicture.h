#pragma once

#include <QImage>

namespace VorellTest {

// Red, green, blue and white quarters, so that a picture turned, cut or scaled shows it.
inline QImage quarterPicture(int width, int height) {
  QImage picture(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const bool right = x >= width / 2, bottom = y >= height / 2;
      picture.setPixel(x, y, right ? (bottom ? 0xffffffff : 0xff00ff00) : (bottom ? 0xff0000ff : 0xffff0000));
    }
  }
  return picture;
}

}  // namespace VorellTest
