#pragma once

#include <QByteArray>

#include <cstdint>
#include <variant>

namespace Vorell {

// Integer PCM audio read from a RIFF WAVE file.
struct WaveSound {
  std::uint32_t sampleRate = 0;
  std::uint16_t channels = 0;
  std::uint16_t bitsPerSample = 0;  // 8, 16, 24 or 32
  QByteArray frames;                // little-endian samples, interleaved

  enum class Error { notWave, unsupportedFormat, truncated };
  // Reads a whole file's bytes; never crashes on damaged input.
  static std::variant<WaveSound, Error> parse(const QByteArray& bytes);
};

}  // namespace Vorell
