#include "VorellPlatform/Recording/SoundSource.h"

#include "VorellPlatform/Recording/HostClock.h"
#include "tests/Support/MovieSamples.h"
#include "tests/Support/TestSoundServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

using namespace Vorell;
using VorellPlatform::SoundSource;
using VorellTest::DefaultDevice;
using VorellTest::LoadedModule;
using VorellTest::PlayedTone;

namespace {

constexpr int rate = 48'000;

// What a source hands over, gathered as the recorder's worker would take it.
class Heard {
public:
  SoundSource::PieceHandler pieces() {
    return [this](SoundSource::Piece piece) {
      std::lock_guard guard(lock_);
      pieces_.push_back(std::move(piece));
      changed_.notify_all();
    };
  }
  SoundSource::FailureHandler failures() {
    return [this](const std::string& reason) {
      std::lock_guard guard(lock_);
      failure_ = reason;
      ++failures_;
      changed_.notify_all();
    };
  }

  // Waits until the pieces hold this much sound louder than a whisper (the server sends silence
  // for a while before what is played reaches its monitor), and, when asked, this much timed
  // once the timing settled.
  std::vector<SoundSource::Piece> waitForSound(double seconds, int channels, double settledSeconds = 0) {
    std::unique_lock guard(lock_);
    changed_.wait_for(guard, std::chrono::seconds(20), [&] {
      return loudSamples(channels) >= seconds * rate && settledSamples(channels) >= settledSeconds * rate;
    });
    return pieces_;
  }
  std::optional<std::string> waitForFailure() {
    std::unique_lock guard(lock_);
    changed_.wait_for(guard, std::chrono::seconds(10), [&] { return failure_.has_value(); });
    return failure_;
  }
  bool waitForPieces(std::size_t count) {
    std::unique_lock guard(lock_);
    return changed_.wait_for(guard, std::chrono::seconds(10), [&] { return pieces_.size() >= count; });
  }
  int failureCount() {
    std::lock_guard guard(lock_);
    return failures_;
  }

private:
  double settledSamples(int channels) const {
    double count = 0;
    for (const auto& piece : pieces_) {
      if (piece.settled) count += static_cast<double>(piece.samples.size()) / channels;
    }
    return count;
  }
  double loudSamples(int channels) const {
    double count = 0;
    for (const auto& piece : pieces_) {
      if (VorellTest::loudness(piece.samples) > 0.05) count += static_cast<double>(piece.samples.size()) / channels;
    }
    return count;
  }

  std::mutex lock_;
  std::condition_variable changed_;
  std::vector<SoundSource::Piece> pieces_;
  std::optional<std::string> failure_;
  int failures_ = 0;
};

// One channel of the loud pieces, joined.
std::vector<float> loudChannel(const std::vector<SoundSource::Piece>& pieces, int channels, int channel) {
  std::vector<float> samples;
  for (const auto& piece : pieces) {
    if (VorellTest::loudness(piece.samples) <= 0.05) continue;
    for (std::size_t index = static_cast<std::size_t>(channel); index < piece.samples.size();
         index += static_cast<std::size_t>(channels)) {
      samples.push_back(piece.samples[index]);
    }
  }
  return samples;
}

class SoundSourceTest : public ::testing::Test {
protected:
  void SetUp() override {
    if (!VorellTest::soundServerAnswers()) GTEST_SKIP() << "no sound server";
  }

  std::unique_ptr<SoundSource> opened(SoundSource::Device device, Heard& heard) {
    auto result = SoundSource::open(device, heard.pieces(), heard.failures());
    if (auto* unavailable = std::get_if<SoundSource::Unavailable>(&result)) {
      ADD_FAILURE() << "the sound did not open: " << unavailable->reason;
      return nullptr;
    }
    return std::move(std::get<std::unique_ptr<SoundSource>>(result));
  }
};

TEST_F(SoundSourceTest, TheComputersSoundComesInTwoChannelsTimedByCountingSamples) {
  // An output of its own: a sound an earlier test left playing on the shared one would be heard too.
  LoadedModule output({QStringLiteral("module-null-sink"), QStringLiteral("sink_name=vorell_test_tone")});
  ASSERT_TRUE(output.loaded());
  DefaultDevice sink(DefaultDevice::Kind::sink, QStringLiteral("vorell_test_tone"));
  PlayedTone tone(440);
  Heard heard;
  auto source = opened(SoundSource::Device::computerSound, heard);
  ASSERT_TRUE(source);
  EXPECT_EQ(source->deviceName(), "vorell_test_tone.monitor");
  const double started = VorellPlatform::hostSeconds();

  source->start();
  const auto pieces = heard.waitForSound(0.5, 2, 1.0);
  const double ended = VorellPlatform::hostSeconds();
  source->stop();

  // The tone played on without a break: once settled, the timing put no silence into it (a
  // measure taken before the stream's first sound came once did, a busy machine's server
  // putting it right over half a second afterwards).
  EXPECT_EQ(source->skippedSeconds(), 0.0);
  EXPECT_EQ(source->channels(), 2);
  ASSERT_GE(pieces.size(), 50u);
  // The tone in each channel of what is timed once settled, which is what a take keeps.
  std::vector<SoundSource::Piece> settled;
  std::copy_if(pieces.begin(), pieces.end(), std::back_inserter(settled),
               [](const auto& piece) { return piece.settled; });
  EXPECT_GT(VorellTest::toneShare(loudChannel(settled, 2, 0), 440), 0.8);
  EXPECT_GT(VorellTest::toneShare(loudChannel(settled, 2, 1), 440), 0.8);
  // Each piece starts where the one before ends, to the sample, but where the timing settles
  // and the sound is timed afresh.
  for (std::size_t index = 1; index < pieces.size(); ++index) {
    if (pieces[index].settled != pieces[index - 1].settled) continue;
    const double expected =
        pieces[index - 1].hostSeconds + static_cast<double>(pieces[index - 1].samples.size() / 2) / rate;
    ASSERT_NEAR(pieces[index].hostSeconds, expected, 1e-6) << "piece " << index;
  }
  // Heard before it was read, but for the output's own latency: its monitor hands the sound
  // over as it is mixed, a moment before it is played. And not before the server was asked for it.
  EXPECT_LT(pieces.back().hostSeconds, ended + 0.05);
  EXPECT_GT(pieces.front().hostSeconds, started - 5);
  // The timing settles within the take's first seconds, and stays so.
  const auto firstSettled = std::find_if(pieces.begin(), pieces.end(), [](const auto& piece) { return piece.settled; });
  ASSERT_NE(firstSettled, pieces.end());
  EXPECT_TRUE(std::all_of(firstSettled, pieces.end(), [](const auto& piece) { return piece.settled; }));
}

TEST_F(SoundSourceTest, AMicrophoneOfOneChannelGivesOneChannel) {
  LoadedModule microphone({QStringLiteral("module-sine-source"), QStringLiteral("source_name=vorell_test_microphone"),
                           QStringLiteral("frequency=523"), QStringLiteral("rate=48000")});
  ASSERT_TRUE(microphone.loaded());
  DefaultDevice input(DefaultDevice::Kind::source, QStringLiteral("vorell_test_microphone"));
  Heard heard;
  auto source = opened(SoundSource::Device::microphone, heard);
  ASSERT_TRUE(source);

  source->start();
  const auto pieces = heard.waitForSound(0.3, 1);
  source->stop();

  EXPECT_EQ(source->channels(), 1);
  EXPECT_EQ(source->deviceName(), "vorell_test_microphone");
  EXPECT_GT(VorellTest::toneShare(loudChannel(pieces, 1, 0), 523), 0.8);
}

TEST_F(SoundSourceTest, AnOutputsMonitorIsNoMicrophone) {
  DefaultDevice input(DefaultDevice::Kind::source, QStringLiteral("vorell_test_sink.monitor"));
  Heard heard;

  auto result = SoundSource::open(SoundSource::Device::microphone, heard.pieces(), heard.failures());

  ASSERT_TRUE(std::holds_alternative<SoundSource::Unavailable>(result));
  EXPECT_EQ(std::get<SoundSource::Unavailable>(result).availability, SoundAvailability::noDevice);
}

TEST_F(SoundSourceTest, WithoutAServerNothingOpens) {
  const char* given = std::getenv("PULSE_SERVER");
  const std::string previousServer = given ? given : "";
  setenv("PULSE_SERVER", "unix:/nonexistent/vorell-test-sound", 1);
  Heard heard;

  auto result = SoundSource::open(SoundSource::Device::computerSound, heard.pieces(), heard.failures());
  given ? setenv("PULSE_SERVER", previousServer.c_str(), 1) : unsetenv("PULSE_SERVER");

  ASSERT_TRUE(std::holds_alternative<SoundSource::Unavailable>(result));
  EXPECT_EQ(std::get<SoundSource::Unavailable>(result).availability, SoundAvailability::noServer);
}

// When an output goes, the server moves what records its monitor to the new default output's.
TEST_F(SoundSourceTest, KeepsHearingWhenItsOutputIsUnplugged) {
  LoadedModule output({QStringLiteral("module-null-sink"), QStringLiteral("sink_name=vorell_test_unplugged")});
  ASSERT_TRUE(output.loaded());
  DefaultDevice sink(DefaultDevice::Kind::sink, QStringLiteral("vorell_test_unplugged"));
  Heard heard;
  auto source = opened(SoundSource::Device::computerSound, heard);
  ASSERT_TRUE(source);
  EXPECT_EQ(source->deviceName(), "vorell_test_unplugged.monitor");
  source->start();
  ASSERT_TRUE(heard.waitForPieces(5));

  output.unload();
  const bool goesOn = heard.waitForPieces(100);
  source->stop();

  EXPECT_TRUE(goesOn);
  EXPECT_EQ(heard.failureCount(), 0);
}

// With nowhere to move it, or when the server ends it, the stream ends for good.
TEST_F(SoundSourceTest, TellsOnceWhenTheServerEndsItsStream) {
  Heard heard;
  auto source = opened(SoundSource::Device::computerSound, heard);
  ASSERT_TRUE(source);
  source->start();
  ASSERT_TRUE(heard.waitForPieces(5));

  VorellTest::endEveryRecordingStream();
  const auto reason = heard.waitForFailure();
  source->stop();

  EXPECT_TRUE(reason);
  EXPECT_EQ(heard.failureCount(), 1);
}

}  // namespace
