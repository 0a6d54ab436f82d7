#pragma once

#include "VorellCore/Capture/PixelSize.h"
#include "VorellCore/Recording/MovieSink.h"
#include "VorellPlatform/Recording/MovieWriter.h"

#include <QImage>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <numbers>
#include <optional>
#include <variant>
#include <vector>

namespace VorellTest {

// A take written by the program's own recorder, as fast as it takes the samples: 30 frames a
// second from `frameAt` and, with a frequency, that tone in stereo as the computer's sound.
// False when the recorder refused it. The encoder's tuning is the recorder's choice unless given.
inline bool recordClip(const std::filesystem::path& path, double seconds, QSize size,
                       const std::function<QImage(int index)>& frameAt, std::optional<double> frequency = 440,
                       std::optional<VorellPlatform::EncoderTuning> tuning = std::nullopt) {
  using VorellPlatform::MovieWriter;
  constexpr int frameRate = 30, sampleRate = 48'000, piece = 480;
  MovieWriter::Settings settings;
  settings.path = path;
  settings.size = Vorell::PixelSize{size.width(), size.height()};
  settings.frameRate = frameRate;
  settings.systemAudio = frequency.has_value();
  settings.tuning = std::move(tuning);
  auto begun = MovieWriter::begin(settings);
  if (!std::holds_alternative<std::unique_ptr<MovieWriter>>(begun)) return false;
  auto& writer = *std::get<std::unique_ptr<MovieWriter>>(begun);
  std::int64_t samples = 0;
  const auto frames = static_cast<int>(std::lround(seconds * frameRate));
  for (int index = 0; index < frames; ++index) {
    writer.waitUntilReady(Vorell::MovieTrack::screen, std::chrono::seconds(20));
    if (!writer.appendFrame(frameAt(index), index * MovieWriter::videoTicksPerSecond / frameRate)) return false;
    for (; frequency && samples < static_cast<std::int64_t>(index + 1) * sampleRate / frameRate; samples += piece) {
      std::vector<float> sound(piece * 2);
      for (int at = 0; at < piece; ++at) {
        const double time = static_cast<double>(samples + at) / sampleRate;
        sound[static_cast<std::size_t>(at) * 2] = sound[static_cast<std::size_t>(at) * 2 + 1] =
            static_cast<float>(0.5 * std::sin(2 * std::numbers::pi * *frequency * time));
      }
      writer.waitUntilReady(Vorell::MovieTrack::systemAudio, std::chrono::seconds(20));
      if (!writer.appendSound(Vorell::MovieTrack::systemAudio, sound, samples)) return false;
    }
  }
  const auto outcome = writer.finish(static_cast<std::int64_t>(std::llround(seconds * 1e9)));
  return std::holds_alternative<MovieWriter::Complete>(outcome);
}

}  // namespace VorellTest
