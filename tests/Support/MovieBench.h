#pragma once

#include "VorellCore/Capture/PixelSize.h"
#include "VorellCore/Recording/MovieSink.h"
#include "VorellPlatform/Recording/MovieWriter.h"
#include "tests/Support/MovieSamples.h"
#include "tests/Support/ProcessorTime.h"
#include "tests/Support/ProgramRun.h"

#include <QImage>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <random>
#include <utility>
#include <variant>
#include <vector>

// What the movie benchmarks share: screen-like frames and the encoder presets' costs.
namespace VorellTest {

// Screen-like frames of a size, made once: lines of word-like marks on white scrolling by six
// pixels a frame, and a coloured box crossing the screen.
inline const std::vector<QImage>& screenFrames(int width, int height) {
  static std::map<std::pair<int, int>, std::vector<QImage>> made;
  auto& frames = made[{width, height}];
  if (!frames.empty()) return frames;
  constexpr int count = 20, step = 6;
  QImage page(width, height + count * step, QImage::Format_RGB32);
  page.fill(qRgb(250, 250, 248));
  std::mt19937 random(11);
  for (int line = 8; line + 12 < page.height(); line += 20) {
    for (int x = 16 + static_cast<int>(random() % 40); x < width - 100;) {
      const int word = 12 + static_cast<int>(random() % 70);
      for (int y = line; y < line + 11; ++y) {
        auto* pixels = reinterpret_cast<QRgb*>(page.scanLine(y));
        for (int at = x; at < x + word; ++at) pixels[at] = (random() % 5) ? qRgb(40, 40, 48) : qRgb(120, 120, 130);
      }
      x += word + 6 + static_cast<int>(random() % 6);
    }
  }
  for (int index = 0; index < count; ++index) {
    QImage frame = page.copy(0, index * step, width, height);
    for (int y = 300; y < 500 && y < height; ++y) {
      auto* pixels = reinterpret_cast<QRgb*>(frame.scanLine(y));
      for (int x = index * 40; x < index * 40 + 300 && x < width; ++x) pixels[x] = qRgb(30, 110, 220);
    }
    frames.push_back(frame);
  }
  return frames;
}

// A screen recording with both sound tracks, made by the program's own recorder: the screen-like
// frames, each marked by `mark` with its index; the computer's sound a 440 Hz tone in stereo, the
// microphone's a 1 kHz tone. Empty when it was made, else what went wrong.
inline std::string recordScreenWithSound(const std::filesystem::path& path, int width, int height, int frameRate,
                                         double seconds, const std::function<void(QImage&, int)>& mark) {
  using Vorell::MovieTrack;
  using VorellPlatform::MovieWriter;
  MovieWriter::Settings settings;
  settings.path = path;
  settings.size = Vorell::PixelSize{width, height};
  settings.frameRate = frameRate;
  settings.systemAudio = true;
  settings.microphoneChannels = 1;
  auto begun = MovieWriter::begin(settings);
  if (!std::holds_alternative<std::unique_ptr<MovieWriter>>(begun)) return "the recorder did not begin";
  auto& writer = *std::get<std::unique_ptr<MovieWriter>>(begun);
  const auto& screens = screenFrames(width, height);
  constexpr int piece = 480;
  std::int64_t samples = 0;
  const auto frames = static_cast<int>(seconds * frameRate);
  for (int index = 0; index < frames; ++index) {
    QImage frame = screens[static_cast<std::size_t>(index) % screens.size()].copy();
    mark(frame, index);
    writer.waitUntilReady(MovieTrack::screen, std::chrono::seconds(60));
    if (!writer.appendFrame(frame, index * MovieWriter::videoTicksPerSecond / frameRate)) {
      return "the recorder refused a frame";
    }
    for (; samples < static_cast<std::int64_t>(index + 1) * 48'000 / frameRate; samples += piece) {
      writer.waitUntilReady(MovieTrack::systemAudio, std::chrono::seconds(60));
      writer.appendSound(MovieTrack::systemAudio, tone(440, samples, piece, 2), samples);
      writer.waitUntilReady(MovieTrack::microphone, std::chrono::seconds(60));
      writer.appendSound(MovieTrack::microphone, tone(1000, samples, piece, 1), samples);
    }
  }
  if (!std::holds_alternative<MovieWriter::Complete>(writer.finish(static_cast<std::int64_t>(seconds * 1e9)))) {
    return "the recording did not end";
  }
  return {};
}

// What one preset of the video encoder cost and which profile it gave.
struct PresetCost {
  std::string preset;
  double processorSeconds = 0;
  std::string profile;
};

// Why `chosen` is not the cheapest preset that keeps High profile; empty when it is.
inline std::string presetChoiceProblem(const std::vector<PresetCost>& measured, const std::string& chosen) {
  const PresetCost* cheapestHigh = nullptr;
  for (const auto& one : measured) {
    if (one.profile == "High" && (!cheapestHigh || one.processorSeconds < cheapestHigh->processorSeconds)) {
      cheapestHigh = &one;
    }
  }
  if (!cheapestHigh) return "no preset gives High profile";
  if (cheapestHigh->preset != chosen) return cheapestHigh->preset + " is cheaper than " + chosen + " and still High";
  return {};
}

}  // namespace VorellTest
