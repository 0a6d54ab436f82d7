/*
 * Builds WAVE files in memory, hands them to WaveSound::parse and checks which side of the
 * returned variant comes back: a sound with its format and sample bytes, or the reason it was
 * refused. The little-endian helpers feed formatChunk, and wave puts the RIFF header in front of
 * whatever chunks a case lists, so a case can bend one size, field or order and leave the rest
 * well formed. The last test reads a real file from the resources and bounds its playing time.
 */
#include "tests/Support/CaseName.h"
#include "VorellCore/Sound/WaveSound.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace Vorell;

namespace {

// Least significant byte first: 48000 is 0xBB80 and becomes 80 BB 00 00.
QByteArray little32(quint32 value) {
  QByteArray bytes(4, '\0');
  for (int index = 0; index < 4; ++index) bytes[index] = static_cast<char>((value >> (8 * index)) & 0xFF);
  return bytes;
}
// In little-endian order the low half comes first, so the first two of the four bytes are the
// whole 16-bit value.
QByteArray little16(quint16 value) {
  return little32(value).left(2);
}

// The byte rate and the frame size are derived from the other fields: 2 channels of 16 bits at
// 48000 give 192000 bytes a second and 4 bytes a frame.
QByteArray formatChunk(quint16 format, quint16 channels, quint32 rate, quint16 bits) {
  return "fmt " + little32(16) + little16(format) + little16(channels) + little32(rate) +
         little32(rate * channels * bits / 8) + little16(static_cast<quint16>(channels * bits / 8)) + little16(bits);
}

// The RIFF size leaves out its own eight-byte header but counts the four letters of "WAVE", so a
// file with no chunks says 4.
QByteArray wave(const QByteArray& chunks) {
  return "RIFF" + little32(static_cast<quint32>(4 + chunks.size())) + "WAVE" + chunks;
}

TEST(WaveSound, ReadsPcmAfterOtherChunks) {
  // The length is given because the bytes hold zeros, at the first of which a plain string would
  // end.
  const QByteArray samples("\x01\x00\x02\x00\x03\x00\x04\x00", 8);
  // An odd-sized chunk is followed by a padding byte that its size does not count: LIST says 3 but
  // takes up 4. A parser that skipped only 3 would miss "fmt " by one byte.
  const QByteArray bytes = wave("LIST" + little32(3) + QByteArray("abc\0", 4) + formatChunk(1, 2, 48000, 16) + "data" +
                                little32(8) + samples);

  const auto parsed = WaveSound::parse(bytes);

  const auto* sound = std::get_if<WaveSound>(&parsed);
  ASSERT_NE(sound, nullptr);
  EXPECT_EQ(sound->sampleRate, 48000u);
  EXPECT_EQ(sound->channels, 2u);
  EXPECT_EQ(sound->bitsPerSample, 16u);
  EXPECT_EQ(sound->frames, samples);
}

struct BadCase {
  const char* name;
  QByteArray bytes;
  WaveSound::Error error;
};

class DamagedWaves : public ::testing::TestWithParam<BadCase> {};

TEST_P(DamagedWaves, AreRefusedWithAReason) {
  const auto parsed = WaveSound::parse(GetParam().bytes);

  ASSERT_TRUE(std::holds_alternative<WaveSound::Error>(parsed));
  EXPECT_EQ(std::get<WaveSound::Error>(parsed), GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedWaves,
    ::testing::Values(BadCase{"Empty", QByteArray(), WaveSound::Error::notWave},
                      BadCase{"NotRiff", QByteArray("RIFX\0\0\0\0WAVE", 12), WaveSound::Error::notWave},
                      BadCase{"NoChunks", wave(QByteArray()), WaveSound::Error::notWave},
                      BadCase{"Compressed", wave(formatChunk(2, 1, 44100, 16) + "data" + little32(2) + "ab"),
                              WaveSound::Error::unsupportedFormat},
                      BadCase{"NoChannels", wave(formatChunk(1, 0, 44100, 16) + "data" + little32(2) + "ab"),
                              WaveSound::Error::unsupportedFormat},
                      BadCase{"OddDepth", wave(formatChunk(1, 1, 44100, 12) + "data" + little32(2) + "ab"),
                              WaveSound::Error::unsupportedFormat},
                      BadCase{"DataBeforeFormat", wave("data" + little32(2) + "ab" + formatChunk(1, 1, 44100, 16)),
                              WaveSound::Error::unsupportedFormat},
                      BadCase{"ShortFormat", wave("fmt " + little32(16) + "abc"), WaveSound::Error::truncated},
                      BadCase{"NoData", wave(formatChunk(1, 1, 44100, 16)), WaveSound::Error::truncated},
                      BadCase{"LessThanAFrame", wave(formatChunk(1, 2, 44100, 16) + "data" + little32(3) + "abc"),
                              WaveSound::Error::truncated},
                      BadCase{"HugeChunkSize",
                              wave(formatChunk(1, 1, 44100, 16) + "LIST" + little32(0xFFFFFFF0u) + "ab"),
                              WaveSound::Error::truncated}),
    VorellTest::CaseName{});

TEST(WaveSound, DataLongerThanTheFileKeepsWhatIsThere) {
  // The chunk announces 1000 bytes and five are there. A 16-bit mono frame takes two, so "abcd"
  // stays and the odd "e" is dropped.
  const auto parsed = WaveSound::parse(wave(formatChunk(1, 1, 8000, 16) + "data" + little32(1000) + "abcde"));

  const auto* sound = std::get_if<WaveSound>(&parsed);
  ASSERT_NE(sound, nullptr);
  EXPECT_EQ(sound->frames, QByteArray("abcd"));
}

TEST(WaveSound, TheShippedSoundIsShortAndReadable) {
  QFile file(QDir::cleanPath(QStringLiteral(VORELL_TEST_FIXTURES "/../../../resources/Sounds/vorl.wav")));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));

  const auto parsed = WaveSound::parse(file.readAll());

  const auto* sound = std::get_if<WaveSound>(&parsed);
  ASSERT_NE(sound, nullptr);
  const double seconds =
      static_cast<double>(sound->frames.size()) / (sound->channels * sound->bitsPerSample / 8) / sound->sampleRate;
  EXPECT_GT(seconds, 0.1);
  EXPECT_LT(seconds, 1.0);
}

}  // namespace
