#pragma once

#include <QColor>
#include <QImage>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <numbers>
#include <vector>

namespace VorellTest {

// A frame of one colour in the writer's 32-bit layout.
inline QImage solidFrame(int width, int height, QRgb colour) {
  QImage frame(width, height, QImage::Format_RGB32);
  frame.fill(colour);
  return frame;
}

// A sine tone at half strength in every channel, interleaved; `first` is the number of the
// first sample since the tone began, so that pieces join without a jump.
inline std::vector<float> tone(double frequency, std::int64_t first, int count, int channels, int rate = 48'000) {
  std::vector<float> samples(static_cast<std::size_t>(count) * static_cast<std::size_t>(channels));
  for (int index = 0; index < count; ++index) {
    const double phase = 2 * std::numbers::pi * frequency * static_cast<double>(first + index) / rate;
    const auto value = static_cast<float>(0.5 * std::sin(phase));
    for (int channel = 0; channel < channels; ++channel) {
      samples[static_cast<std::size_t>(index * channels + channel)] = value;
    }
  }
  return samples;
}

// How much of the sound's energy lies at one frequency (Goertzel over a Hann window): near 1
// for a pure tone there, near 0 for another tone or for silence.
inline double toneShare(const std::vector<float>& samples, double frequency, int rate = 48'000) {
  const auto count = samples.size();
  if (count < 2) return 0;
  const double coefficient = 2 * std::cos(2 * std::numbers::pi * frequency / rate);
  double previous = 0, beforePrevious = 0, energy = 0;
  for (std::size_t index = 0; index < count; ++index) {
    const double window = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * static_cast<double>(index) / (count - 1));
    const double value = samples[index] * window;
    energy += value * value;
    const double current = value + coefficient * previous - beforePrevious;
    beforePrevious = previous;
    previous = current;
  }
  if (energy <= 1e-12) return 0;
  const double power = previous * previous + beforePrevious * beforePrevious - coefficient * previous * beforePrevious;
  // A Hann-windowed sine's power at its frequency is its energy × count ÷ 3.
  return power / (energy * static_cast<double>(count) / 3.0);
}

// The loudness of a stretch of sound, root mean square.
inline double loudness(const std::vector<float>& samples) {
  if (samples.empty()) return 0;
  double sum = 0;
  for (const float value : samples) sum += static_cast<double>(value) * value;
  return std::sqrt(sum / static_cast<double>(samples.size()));
}

}  // namespace VorellTest
