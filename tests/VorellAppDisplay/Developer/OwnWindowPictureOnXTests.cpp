/*
 * Checks that a picture of a screen area holds only this program's window, even where another
 * client's window covers it. A magenta window is shown, a green one is mapped over its middle
 * through a separate X connection, and the server is asked for a pixel to prove the cover is on
 * top. The area is then pictured, and its size and colours are compared with the magenta window
 * alone. Qt works in logical points and the X requests in device pixels, so the scale is applied
 * between them.
 */
#include "VorellApp/Developer/OwnWindowPicture.h"
#include "tests/Support/X11TestClient.h"
#include "tests/VorellAppDisplay/DisplayTestSupport.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QPalette>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>

namespace {

// The colour the X server shows at a root pixel, whoever drew it.
QRgb onScreenAt(xcb_connection_t* connection, xcb_window_t root, int x, int y) {
  auto* reply =
      xcb_get_image_reply(connection,
                          xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, root, static_cast<std::int16_t>(x),
                                        static_cast<std::int16_t>(y), 1, 1, ~0u),
                          nullptr);
  // The value 0 has no alpha, while qRgb sets alpha to 255, so a failed request cannot match an
  // expected colour.
  if (reply == nullptr) return 0;
  const auto* bytes = xcb_get_image_data(reply);
  // The bytes are read as blue, green, red, the layout of a little-endian 24-bit colour pixel.
  const QRgb colour = qRgb(bytes[2], bytes[1], bytes[0]);
  std::free(reply);
  return colour;
}

// Runs at the scale the test command gives the program: 1, and 2 in a run of its own.
TEST(OwnWindowPictureOnXTest, OnlyOurWindowAtTheScreensDensity) {
  if (QGuiApplication::platformName() != QStringLiteral("xcb")) GTEST_SKIP() << "needs the X display";
  QScreen* screen = QGuiApplication::primaryScreen();
  const double scale = screen->devicePixelRatio();
  if (const char* expected = std::getenv("QT_SCALE_FACTOR")) EXPECT_EQ(scale, std::atof(expected));
  const QRect where(screen->geometry().topLeft() + QPoint(60, 40), QSize(200, 120));
  // Without a frame the window's geometry is exactly the area that is pictured.
  QWidget window(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
  window.setAutoFillBackground(true);
  QPalette colours = window.palette();
  colours.setColor(QPalette::Window, QColor(255, 0, 255));
  window.setPalette(colours);
  window.setGeometry(where);
  window.show();
  ASSERT_TRUE(
      VorellTest::waitUntil([&] { return window.windowHandle() && window.windowHandle()->isExposed(); }, 10'000));
  VorellTest::waitForServer();
  // Another program's window over the middle of ours, as the server shows it.
  VorellTest::X11TestClient other;
  const xcb_window_t covering = xcb_generate_id(other.connection());
  // With the screen at the origin and a scale of 2, the point (110, 70) becomes pixel (220, 140)
  // and the size 200 by 120.
  const QRect coveredPixels((where.topLeft() + QPoint(50, 30)) * scale, QSize(100, 60) * scale);
  // The values must follow the order of the mask bits: background pixel first, then
  // override-redirect, which keeps the window manager from moving or framing the cover.
  const std::uint32_t values[] = {0x00ff00, 1};
  xcb_create_window(other.connection(), XCB_COPY_FROM_PARENT, covering, other.root(),
                    static_cast<std::int16_t>(coveredPixels.x()), static_cast<std::int16_t>(coveredPixels.y()),
                    static_cast<std::uint16_t>(coveredPixels.width()),
                    static_cast<std::uint16_t>(coveredPixels.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                    XCB_COPY_FROM_PARENT, XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
  xcb_map_window(other.connection(), covering);
  other.waitForServer();
  const QPoint middle = coveredPixels.center();
  // Without this the test could pass merely because the cover never came up.
  ASSERT_EQ(onScreenAt(other.connection(), other.root(), middle.x(), middle.y()), qRgb(0, 255, 0));
  const QRect primary = screen->geometry();
  // The area is measured from the primary screen's lower left corner, so y is turned over: on a
  // screen 1080 high, 1080 - 40 - 120 gives 920.
  const QRectF area(where.x() - primary.x(), primary.height() - (where.y() - primary.y()) - where.height(),
                    where.width(), where.height());

  const auto taken = Vorell::pictureOfScreenRect(area, screen);

  xcb_destroy_window(other.connection(), covering);
  other.waitForServer();
  ASSERT_TRUE(std::holds_alternative<QImage>(taken));
  const QImage& picture = std::get<QImage>(taken);
  EXPECT_EQ(picture.size(), QSize(static_cast<int>(200 * scale), static_cast<int>(120 * scale)));
  int wrong = 0;
  // Every seventh pixel is enough to hit the cover many times: at scale 1 that is 29 columns by 18
  // rows, 522 samples.
  for (int y = 0; y < picture.height(); y += 7) {
    for (int x = 0; x < picture.width(); x += 7) wrong += picture.pixel(x, y) == qRgb(255, 0, 255) ? 0 : 1;
  }
  EXPECT_EQ(wrong, 0) << "pixels not ours of " << (picture.width() / 7 + 1) * (picture.height() / 7 + 1);
}

}  // namespace
