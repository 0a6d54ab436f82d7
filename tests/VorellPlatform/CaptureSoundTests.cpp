/*
 * Checks when the capture sound starts, overlaps and is dropped, first against a fake output and
 * then against a real sound server. The fake keeps every sound it starts, so a test can end one by
 * hand and see what CaptureSound still holds. The sound server test records the monitor of the
 * default sink while playing, which shows that samples arrive and not just that a stream was
 * opened.
 */
#include "VorellPlatform/Sound/CaptureSound.h"
#include "VorellPlatform/Sound/PulseSoundOutput.h"
#include "tests/Support/TemporaryFolder.h"

#include <QFile>

#include <gtest/gtest.h>
#include <pulse/simple.h>

#include <chrono>
#include <cmath>
#include <thread>

using namespace VorellPlatform;

namespace {

// Stands for a sound under way until a test sets the flag to false, so that nothing depends on
// real playing time.
class FakePlayingSound final : public PlayingSound {
public:
  bool isPlaying() const override { return playing; }
  bool playing = true;
};

// Shares each started sound with the caller, so tests can both end it and recognise it by pointer.
class FakeOutput final : public SoundOutput {
public:
  std::shared_ptr<PlayingSound> start(const Vorell::WaveSound& sound) override {
    lastFrames = sound.frames.size();
    started.push_back(std::make_shared<FakePlayingSound>());
    return started.back();
  }
  std::vector<std::shared_ptr<FakePlayingSound>> started;
  qsizetype lastFrames = 0;
};

class CaptureSoundTest : public ::testing::Test {
protected:
  std::shared_ptr<FakeOutput> output = std::make_shared<FakeOutput>();
  CaptureSound sound{captureSoundResource(), output};
};

TEST_F(CaptureSoundTest, SoundsOffStartsNothing) {
  sound.play(false);

  EXPECT_TRUE(output->started.empty());
  EXPECT_TRUE(sound.playingSounds().empty());
}

TEST_F(CaptureSoundTest, QuickPlaysOverlapAndFinishedOnesArePruned) {
  sound.play(true);
  sound.play(true);

  ASSERT_EQ(output->started.size(), 2u);
  EXPECT_GT(output->lastFrames, 0);
  EXPECT_EQ(sound.playingSounds().size(), 2u);

  // Both sounds end before a third starts. The list is read after that play, when just the third
  // may be left.
  output->started[0]->playing = false;
  output->started[1]->playing = false;
  sound.play(true);

  ASSERT_EQ(sound.playingSounds().size(), 1u);
  EXPECT_EQ(sound.playingSounds().front(), output->started[2]);
}

TEST(CaptureSound, MissingOrDamagedFilePlaysNothing) {
  VorellTest::TemporaryFolder folder;
  const QString base = QString::fromStdString(folder.path().string());
  const QString damaged = base + QStringLiteral("/damaged.wav");
  QFile file(damaged);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  // Begins with the RIFF tag, so a check of the first four bytes alone would let this file
  // through.
  file.write("RIFF then nothing useful");
  file.close();
  auto output = std::make_shared<FakeOutput>();
  CaptureSound missing(base + QStringLiteral("/none.wav"), output);
  CaptureSound broken(damaged, output);

  missing.play(true);
  broken.play(true);

  EXPECT_TRUE(output->started.empty());
}

// Plays the shipped sound into the test session's sound server and listens on
// the monitor of its default sink; without a server there is silence and no error.
TEST(PulseSoundOutput, ThePlayedSoundReachesTheSoundServer) {
  pa_sample_spec spec{PA_SAMPLE_FLOAT32LE, 44100, 1};
  int error = 0;
  pa_simple* listener = pa_simple_new(nullptr, "Vorell test", PA_STREAM_RECORD, "@DEFAULT_MONITOR@", "listen", &spec,
                                      nullptr, nullptr, &error);
  if (listener == nullptr) GTEST_SKIP() << "no sound server";
  QFile file(captureSoundResource());
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const auto parsed = Vorell::WaveSound::parse(file.readAll());
  ASSERT_TRUE(std::holds_alternative<Vorell::WaveSound>(parsed));
  PulseSoundOutput output;

  // The null sink's buffering delays the first recorded data by up to two seconds.
  std::vector<float> buffer(4410);
  // This read blocks until recording has really begun, and its samples are thrown away. Starting
  // the sounds earlier could let them pass before anything is heard.
  pa_simple_read(listener, buffer.data(), buffer.size() * sizeof(float), &error);
  auto first = output.start(std::get<Vorell::WaveSound>(parsed));
  auto second = output.start(std::get<Vorell::WaveSound>(parsed));
  float loudest = 0;
  // Listens for up to 40 blocks, about 4 seconds, and stops at the first block with a sample of
  // 0.05 or more.
  for (int block = 0; block < 40 && loudest < 0.05f; ++block) {
    pa_simple_read(listener, buffer.data(), buffer.size() * sizeof(float), &error);
    for (float sample : buffer) loudest = std::max(loudest, std::abs(sample));
  }
  pa_simple_free(listener);
  // Gives both sounds up to about 10 seconds to report their own end, which is checked below.
  for (int wait = 0; wait < 100 && (first->isPlaying() || second->isPlaying()); ++wait) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }

  EXPECT_GT(loudest, 0.05f);
  EXPECT_FALSE(first->isPlaying());
  EXPECT_FALSE(second->isPlaying());
}

TEST(PulseSoundOutput, UnplayableFormatStartsNothing) {
  Vorell::WaveSound odd;
  odd.sampleRate = 44100;
  odd.channels = 1;
  // PulseAudio has no 12-bit sample format. Rate, channels and frames are filled in so that the
  // depth is what makes start() return null.
  odd.bitsPerSample = 12;
  odd.frames = QByteArray(100, '\0');
  PulseSoundOutput output;

  EXPECT_EQ(output.start(odd), nullptr);
}

}  // namespace
