/*
 * Walks the chunks of a RIFF WAVE file in order, takes the sample layout from the format chunk and
 * copies the samples of the first data chunk that follows it. Sizes are checked against the bytes
 * at hand before a field is read, and other chunks are stepped over by their stated size. The
 * first problem met ends the walk with an error instead of a sound.
 */
#include "VorellCore/Sound/WaveSound.h"

#include <cstring>

namespace Vorell {

namespace {

std::uint32_t readUnsigned32(const char* at) {
  // Plain char may be signed, and a byte of 0x80 or more would then spread its sign over the
  // higher bits.
  const auto* bytes = reinterpret_cast<const unsigned char*>(at);
  return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
         static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

std::uint16_t readUnsigned16(const char* at) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(at);
  return static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8);
}

constexpr std::uint16_t pcmFormat = 1;
constexpr std::uint16_t extensibleFormat = 0xFFFE;

}  // namespace

std::variant<WaveSound, WaveSound::Error> WaveSound::parse(const QByteArray& bytes) {
  const qsizetype size = bytes.size();
  const char* data = bytes.constData();
  if (size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0) {
    return Error::notWave;
  }
  WaveSound sound;
  bool sawFormat = false;
  qsizetype offset = 12;
  while (offset + 8 <= size) {
    const char* chunk = data + offset;
    const std::uint32_t chunkSize = readUnsigned32(chunk + 4);
    const qsizetype bodyStart = offset + 8;
    const qsizetype available = size - bodyStart;
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      // The last field read below, the bit depth, ends 16 bytes into the chunk's body.
      if (chunkSize < 16 || available < 16) return Error::truncated;
      const std::uint16_t format = readUnsigned16(chunk + 8);
      sound.channels = readUnsigned16(chunk + 10);
      sound.sampleRate = readUnsigned32(chunk + 12);
      sound.bitsPerSample = readUnsigned16(chunk + 22);
      const bool integerPcm = format == pcmFormat || format == extensibleFormat;
      const bool knownDepth = sound.bitsPerSample == 8 || sound.bitsPerSample == 16 || sound.bitsPerSample == 24 ||
                              sound.bitsPerSample == 32;
      // Refusing zero channels and unknown depths here also keeps the frame size used as a divisor
      // below from being zero.
      if (!integerPcm || !knownDepth || sound.channels == 0 || sound.channels > 8 || sound.sampleRate == 0 ||
          sound.sampleRate > 384000) {
        return Error::unsupportedFormat;
      }
      sawFormat = true;
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      if (!sawFormat) return Error::unsupportedFormat;
      // A data size larger than the file is common in streamed files; take what is there.
      const qsizetype length = std::min<qsizetype>(static_cast<qsizetype>(chunkSize), available);
      const qsizetype frameBytes = qsizetype{sound.channels} * (sound.bitsPerSample / 8);
      // Drops a frame cut off at the end: 16-bit stereo has 4-byte frames, so 1003 bytes give 250
      // frames, or 1000 bytes.
      const qsizetype wholeFrames = length / frameBytes * frameBytes;
      if (wholeFrames == 0) return Error::truncated;
      sound.frames = bytes.mid(bodyStart, wholeFrames);
      return sound;
    }
    // Chunks are padded to an even size.
    offset = bodyStart + static_cast<qsizetype>(chunkSize) + (chunkSize & 1U);
  }
  // The chunks ran out before any samples: with a format seen the file was cut short, without one
  // it is not taken for a wave file.
  return sawFormat ? Error::truncated : Error::notWave;
}

}  // namespace Vorell
