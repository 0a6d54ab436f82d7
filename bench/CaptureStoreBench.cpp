/*
 * Measures encoding a synthetic screenshot to PNG and writing it to a temporary file, for a table
 * of encoder settings at two picture sizes. The benchmarks are registered during static
 * initialization, one for each size and usable setting. A picture is drawn at the first run that
 * needs its size and then kept, so the settings at one size work on identical pixels. The encoded
 * size is reported beside the time.
 */
#include "VorellCore/Capture/PNGEncoder.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace {

namespace fs = std::filesystem;
using Vorell::PNGEncoder::Settings;
using Vorell::PNGEncoder::Writer;

// A desktop as people capture it: window backgrounds and bars in flat colours, many lines of
// text, a few icons, and a photograph (smooth colour with grain) in one window.
QImage screenshot(int width, int height) {
  QImage picture(width, height, QImage::Format_RGB32);
  picture.fill(QColor(236, 239, 244));
  QPainter painter(&picture);
  // The fixed seed gives the same words and grain in every run. Text and grain draw from this one
  // generator in turn, so an extra draw anywhere changes all that follows.
  QRandomGenerator random(42);
  painter.fillRect(0, 0, width, height / 36, QColor(40, 44, 52));
  int windowWidth = width / 2;
  for (int window = 0; window < 2; ++window) {
    int left = window * windowWidth + width / 64;
    int top = height / 20;
    painter.fillRect(left, top, windowWidth - width / 32, height - height / 10, Qt::white);
    painter.fillRect(left, top, windowWidth - width / 32, height / 30, QColor(222, 226, 232));
    QFont font("DejaVu Sans");
    font.setPixelSize(height / 72);
    painter.setFont(font);
    painter.setPen(QColor(30, 30, 30));
    int lineHeight = height / 54;
    // At height 1080 a line is 20 pixels high: the left window gets (1080 - 180) / 20 = 45 lines,
    // the right one 360 / 20 = 18, which end above the photograph.
    int lines = window == 0 ? (height - height / 6) / lineHeight : (height / 3) / lineHeight;
    for (int line = 0; line < lines; ++line) {
      QString text;
      int words = 6 + static_cast<int>(random.bounded(10));
      for (int word = 0; word < words; ++word) {
        int letters = 2 + static_cast<int>(random.bounded(8));
        for (int letter = 0; letter < letters; ++letter) text += QChar('a' + static_cast<int>(random.bounded(26)));
        text += ' ';
      }
      painter.drawText(left + width / 80, top + height / 20 + line * lineHeight, text);
    }
    for (int icon = 0; icon < 8; ++icon) {
      painter.setBrush(QColor::fromHsv(icon * 45, 160, 220));
      painter.setPen(Qt::NoPen);
      painter.drawEllipse(left + width / 80 + icon * height / 25, top + height / 140, height / 45, height / 45);
    }
  }
  // Painting has to end before the pixels are written directly through scanLine below.
  painter.end();
  // The photograph: smooth gradients with sensor grain, a third of the right-hand window.
  int photoLeft = windowWidth + width / 32;
  // At 1920x1080 the photograph covers x 1020 to 1860 and y 540 to 972, inside the right-hand
  // window.
  int photoTop = height / 2;
  int photoWidth = windowWidth - width / 16;
  int photoHeight = height / 2 - height / 10;
  for (int y = 0; y < photoHeight; ++y) {
    auto* row = reinterpret_cast<QRgb*>(picture.scanLine(photoTop + y));
    for (int x = 0; x < photoWidth; ++x) {
      // The grain runs from -8 to 8 and is the same for the three channels, so it changes
      // brightness more than hue.
      int grain = static_cast<int>(random.bounded(17)) - 8;
      int red = std::clamp(60 + 150 * x / photoWidth + grain, 0, 255);
      int green = std::clamp(120 + 80 * y / photoHeight - 40 * x / photoWidth + grain, 0, 255);
      int blue = std::clamp(200 - 120 * y / photoHeight + grain, 0, 255);
      row[photoLeft + x] = qRgb(red, green, blue);
    }
  }
  return picture;
}

// The reference stays valid when another size is added, since a std::map does not move its
// entries.
const QImage& screenshotOf(int width, int height) {
  static std::map<std::pair<int, int>, QImage> made;
  auto& picture = made[{width, height}];
  if (picture.isNull()) picture = screenshot(width, height);
  return picture;
}

// Encodes and writes the file, as a capture is saved.
void encodeScreenshot(benchmark::State& state, int width, int height, Settings settings) {
  // Fetched before the loop, so that drawing the picture is not timed.
  const QImage& picture = screenshotOf(width, height);
  fs::path file = fs::temp_directory_path() / "vorell-bench-encode.png";
  std::size_t size = 0;
  for (auto _ : state) {
    auto bytes = Vorell::PNGEncoder::encode(picture, settings);
    if (!bytes) {
      state.SkipWithError("encoding failed");
      return;
    }
    // The unnamed stream is closed at the end of this statement, so opening, writing and closing
    // all fall within the timed round. Opening truncates the file, so a round replaces the one
    // before.
    std::ofstream(file, std::ios::binary).write(bytes->constData(), bytes->size());
    size = static_cast<std::size_t>(bytes->size());
  }
  std::error_code ignored;
  // With an error code given, a failed removal does not throw and the result still counts.
  fs::remove(file, ignored);
  state.counters["bytes"] = static_cast<double>(size);
}

void registerEncodings() {
  struct Named {
    const char* name;
    Settings settings;
  };
  const Named encodings[] = {
      {"qtDefault", Vorell::PNGEncoder::qtDefault()},
      {"chosen", Vorell::PNGEncoder::chosen()},
      {"qtLevel1", {Writer::qt, 1, 0, 0}},
      {"spngLevel2SubUp", {Writer::spng, 2, 0x30, 1}},
      {"spngLevel1Rle", {Writer::spng, 1, 0x30, 3}},
      {"stripsLevel1Rle", {Writer::strips, 1, 0x38, 3}},
      {"stripsLevel3", {Writer::strips, 3, 0x38, 1}},
      {"stripsLevel6", {Writer::strips, 6, 0x38, 1}},
  };
  const std::pair<int, int> sizes[] = {{1920, 1080}, {3840, 2160}};
  for (const auto& [width, height] : sizes) {
    for (const auto& encoding : encodings) {
      // The test looks at the writer and not at the row's name, so a row whose settings come from
      // the encoder is also left out if it asks for spng where that is not built in.
      if (encoding.settings.writer == Writer::spng && !Vorell::PNGEncoder::hasSpng()) continue;
      std::string name =
          "encodeScreenshot/" + std::to_string(width) + "x" + std::to_string(height) + "/" + encoding.name;
      // The values after the function are kept and passed to encodeScreenshot behind the state. A
      // name reads, for example, encodeScreenshot/1920x1080/qtLevel1.
      benchmark::RegisterBenchmark(name.c_str(), encodeScreenshot, width, height, encoding.settings)
          ->Unit(benchmark::kMillisecond)
          ->MinTime(0.5)
          ->UseRealTime()
          // The writers deflate on many threads; the processor column counts them all.
          ->MeasureProcessCPUTime();
    }
  }
}

// The comma expression gives the constant a value, so its initializer runs the registration before
// main starts.
const bool registered = (registerEncodings(), true);

}  // namespace
