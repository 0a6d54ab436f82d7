#include "VorellPlatform/Media/CompositionPlayer.h"

#include "VorellPlatform/Media/MediaAsset.h"
#include "tests/Support/Eventually.h"
#include "tests/Support/MovieSamples.h"
#include "tests/Support/TemporaryFolder.h"
#include "tests/Support/TestSoundServer.h"
#include "tests/VorellPlatform/Media/TestClips.h"

#include <pulse/simple.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <mutex>
#include <optional>
#include <memory>
#include <numeric>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

using namespace Vorell;
using VorellPlatform::Composition;
using VorellPlatform::CompositionPlayer;
using VorellPlatform::MediaAsset;
using VorellTest::eventually;
using VorellTest::SharedClip;

namespace {

Composition compositionOf(const std::filesystem::path& path, VideoEdit edit = VideoEdit::original()) {
  auto opened = MediaAsset::open(path);
  if (!std::holds_alternative<MediaAsset>(opened)) {
    ADD_FAILURE() << "the clip does not open";
    return {};
  }
  return Composition::make(std::get<MediaAsset>(opened), edit);
}

VideoEdit cutAt(double start, double end) {
  VideoEdit edit;
  edit.cuts = {{start, end}};
  return edit;
}

// A player on a composition at the clip's own size, ready once its first picture arrived.
std::unique_ptr<CompositionPlayer> readyPlayer(const Composition& composition) {
  auto player = CompositionPlayer::make();
  if (!player) {
    ADD_FAILURE() << "the player did not start";
    return nullptr;
  }
  player->setPictureSize(QSize(64, 64));
  player->setComposition(composition);
  if (!eventually([&] { return !player->currentPicture().isNull(); })) ADD_FAILURE() << "no first picture";
  return player;
}

// Seeks and waits for the picture of the frame expected there (a few seconds at most); the frame
// shown then.
int frameAfterSeek(CompositionPlayer& player, double seconds, int expected) {
  player.seek(seconds);
  eventually([&] { return VorellTest::frameShown(player.currentPicture()) == expected; }, 5000);
  return VorellTest::frameShown(player.currentPicture());
}

// The frames shown while the player plays on from `from` until `until` on its clock.
// Plays from `from` until the clock reaches `until` and, when `untilFrame` is given, that frame has
// been shown too: the picture for a time can come a little after the clock passes it.
std::vector<int> framesWhilePlaying(CompositionPlayer& player, double from, int fromFrame, double until,
                                    int untilFrame = -1) {
  EXPECT_EQ(frameAfterSeek(player, from, fromFrame), fromFrame);
  std::vector<int> shown;
  QObject::connect(&player, &CompositionPlayer::pictureChanged, &player, [&] {
    const int frame = VorellTest::frameShown(player.currentPicture());
    if (frame >= 0 && (shown.empty() || shown.back() != frame)) shown.push_back(frame);
  });
  player.play();
  const auto reached = [&] {
    return player.currentSeconds() >= until && (untilFrame < 0 || (!shown.empty() && shown.back() >= untilFrame));
  };
  if (!eventually([&] { return reached() || player.rate() == 0; }, 20000)) {
    ADD_FAILURE() << "the clock did not reach " << until << " s with frame " << untilFrame << " shown";
  }
  player.pause();
  QObject::disconnect(&player, &CompositionPlayer::pictureChanged, &player, nullptr);
  return shown;
}

}  // namespace

TEST(CompositionPlayer, SeeksLandOnTheFrameOfTheEditedTimeline) {
  auto player = readyPlayer(compositionOf(VorellTest::sharedClip(SharedClip::plain), cutAt(2, 3)));
  ASSERT_TRUE(player);

  struct Case {
    double seconds;
    int frame;
  };
  // Edited 2.0 s is recorded 3.0 s: the cut's first kept frame is second 3's.
  for (const auto& [seconds, frame] : {Case{1.0, 30}, Case{2.0, 90}, Case{1.5, 45}, Case{0, 0}, Case{5.5, 195}}) {
    EXPECT_EQ(frameAfterSeek(*player, seconds, frame), frame) << seconds << " s";
  }
}

TEST(CompositionPlayer, EveryKindOfClipShowsTheFrameOfTheEditedTimeline) {
  struct Case {
    const char* name;
    SharedClip clip;
    bool turned;
  };
  for (const Case& kind :
       {Case{"recorded in fragments", SharedClip::fragmented, false},
        Case{"with B-frames", SharedClip::reordered, false}, Case{"turned a quarter", SharedClip::turned, true}}) {
    const char* name = kind.name;
    auto player = readyPlayer(compositionOf(VorellTest::sharedClip(kind.clip), cutAt(2, 3)));
    ASSERT_TRUE(player) << name;
    const auto frameNow = [&] { return VorellTest::frameShown(player->currentPicture(), kind.turned); };

    for (const auto& [seconds, frame] : {std::pair{5.5, 195}, std::pair{2.0, 90}, std::pair{1.0, 30}}) {
      const int wanted = frame;
      player->seek(seconds);
      eventually([&] { return frameNow() == wanted; }, 5000);
      EXPECT_EQ(frameNow(), wanted) << name << " at " << seconds << " s";
    }
    // Back over the cut, then forward over it again.
    player->seek(2.0);
    player->stepFrames(-1);
    eventually([&] { return frameNow() == 59; }, 5000);
    EXPECT_EQ(frameNow(), 59) << name;
    player->stepFrames(1);
    eventually([&] { return frameNow() == 90; }, 5000);
    EXPECT_EQ(frameNow(), 90) << name;
  }
}

TEST(CompositionPlayer, StepsFramesForwardAndBackAcrossACut) {
  auto player = readyPlayer(compositionOf(VorellTest::sharedClip(SharedClip::plain), cutAt(2, 3)));
  ASSERT_TRUE(player);
  ASSERT_EQ(frameAfterSeek(*player, 59.0 / 30, 59), 59);

  player->stepFrames(1);
  ASSERT_TRUE(eventually([&] { return VorellTest::frameShown(player->currentPicture()) == 90; }));
  player->stepFrames(1);
  ASSERT_TRUE(eventually([&] { return VorellTest::frameShown(player->currentPicture()) == 91; }));
  player->stepFrames(-2);
  ASSERT_TRUE(eventually([&] { return VorellTest::frameShown(player->currentPicture()) == 59; }));

  EXPECT_EQ(player->rate(), 0);
  EXPECT_NEAR(player->currentSeconds(), 59.0 / 30, 1e-6);
}

TEST(CompositionPlayer, PlaysOverACutWithoutShowingItOrMissingAFrame) {
  auto player = readyPlayer(compositionOf(VorellTest::sharedClip(SharedClip::twoTracks), cutAt(2, 3)));
  ASSERT_TRUE(player);
  std::vector<double> rates;
  QObject::connect(player.get(), &CompositionPlayer::rateChanged, player.get(),
                   [&](double rate) { rates.push_back(rate); });

  const auto shown = framesWhilePlaying(*player, 1.7, 51, 2.4, 95);

  ASSERT_FALSE(shown.empty());
  EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));
  EXPECT_TRUE(std::none_of(shown.begin(), shown.end(), [](int frame) { return frame >= 60 && frame < 90; }));
  // Every frame was made before its moment came; only a machine too busy to wake the player
  // on time may make it skip one.
  EXPECT_EQ(player->framesNotReadyInTime(), 0);
  if (player->droppedFrames() == 0) {
    // Right after the last frame before the cut comes the first one after it. Past 95 the
    // pause may already have been asked for.
    std::vector<int> upTo95;
    std::copy_if(shown.begin(), shown.end(), std::back_inserter(upTo95), [](int frame) { return frame <= 95; });
    std::vector<int> expected;
    for (int frame = upTo95.front(); frame <= 95; frame = frame == 59 ? 90 : frame + 1) expected.push_back(frame);
    EXPECT_LE(upTo95.front(), 59);
    EXPECT_EQ(upTo95, expected);
  }
  EXPECT_EQ(rates, (std::vector<double>{1, 0}));
}

TEST(CompositionPlayer, BothSoundTracksAreHeard) {
  if (!VorellTest::soundServerAnswers()) GTEST_SKIP() << "no sound server";
  // A player paused just before lets go of the server on its own; the last moment of its sound
  // could still be heard here, so listening starts once nothing else plays.
  ASSERT_TRUE(VorellTest::eventually([] {
    const auto playing =
        VorellTest::pactl({QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sink-inputs")});
    return playing && playing->isEmpty();
  }));
  auto player = readyPlayer(compositionOf(VorellTest::sharedClip(SharedClip::twoTracks)));
  ASSERT_TRUE(player);
  // Listening starts only now: the silence of a slow start would otherwise wait in the
  // server's record buffer ahead of the sound.
  pa_sample_spec spec{PA_SAMPLE_FLOAT32LE, 48'000, 1};
  int error = 0;
  pa_simple* listener = pa_simple_new(nullptr, "Vorell test", PA_STREAM_RECORD, "@DEFAULT_MONITOR@", "listen", &spec,
                                      nullptr, nullptr, &error);
  ASSERT_NE(listener, nullptr);
  std::atomic<bool> ended = false;
  QObject::connect(player.get(), &CompositionPlayer::rateChanged, player.get(), [&](double rate) {
    if (rate == 0) ended = true;
  });
  // Blocks of 50 ms that carry sound, each read whole from the server.
  std::vector<std::vector<float>> heard;
  std::atomic<bool> done = false;
  // Half a second of sound is kept. The player's clock is the sound heard, so once it has reached
  // the end all of it has been played; the null sink's buffering may hold the last two seconds
  // of it. A sound server starved by a busy machine leaves gaps of silence, so each block is
  // judged on its own: across a gap the tones' phases do not run on, and a share taken over the
  // whole would miss both tones.
  std::thread listening([&] {
    std::vector<float> block(2400);
    int afterEnd = 0;
    while (heard.size() < 10 && afterEnd < 40) {
      if (pa_simple_read(listener, block.data(), block.size() * sizeof(float), &error) < 0) break;
      if (VorellTest::loudness(block) >= 0.05) heard.push_back(block);
      if (ended) ++afterEnd;
    }
    done = true;
  });

  player->play();
  const bool listened = eventually([&] { return done.load(); }, 60000);
  player->pause();
  ended = true;
  listening.join();
  pa_simple_free(listener);

  EXPECT_TRUE(listened);
  ASSERT_EQ(heard.size(), 10u);
  const auto shareOf = [&](double frequency) {
    double sum = 0;
    for (const auto& block : heard) sum += VorellTest::toneShare(block, frequency);
    return sum / static_cast<double>(heard.size());
  };
  EXPECT_GT(shareOf(440), 0.2);
  EXPECT_GT(shareOf(1000), 0.2);
}

TEST(CompositionPlayer, AVideoWithoutSoundPlaysOnTheClock) {
  auto player = readyPlayer(compositionOf(VorellTest::sharedClip(SharedClip::silent)));
  ASSERT_TRUE(player);

  const auto shown = framesWhilePlaying(*player, 0.5, 15, 1.5, 44);

  ASSERT_FALSE(shown.empty());
  EXPECT_GE(shown.back(), 44);
  EXPECT_GE(player->currentSeconds(), 1.5);
}

TEST(CompositionPlayer, ADamagedPacketIsSkippedWithoutAStall) {
  VorellTest::TemporaryFolder folder;
  const auto damaged = folder / "damaged.mp4";
  const auto& plain = VorellTest::sharedClip(SharedClip::plain);
  std::filesystem::copy_file(plain, damaged);
  const auto place = VorellTest::picturePacketAt(plain, 1.5);
  ASSERT_GT(place.size, 0);
  {
    std::fstream file(damaged, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(place.offset);
    const std::vector<char> noise(static_cast<std::size_t>(place.size), '\x5a');
    file.write(noise.data(), static_cast<std::streamsize>(noise.size()));
  }
  auto player = readyPlayer(compositionOf(damaged));
  ASSERT_TRUE(player);

  const auto shown = framesWhilePlaying(*player, 1.0, 30, 2.5, 70);

  ASSERT_FALSE(shown.empty());
  // Frames after the damaged one still come, in their time.
  EXPECT_GE(shown.back(), 70);
  EXPECT_GE(player->currentSeconds(), 2.5);
}

TEST(CompositionPlayer, ANewCompositionStartsPausedAtItsStartAndClearTakesItAway) {
  auto player = readyPlayer(compositionOf(VorellTest::sharedClip(SharedClip::plain)));
  ASSERT_TRUE(player);
  frameAfterSeek(*player, 4, 120);
  player->play();

  player->setComposition(compositionOf(VorellTest::sharedClip(SharedClip::plain), cutAt(0, 1)));

  EXPECT_EQ(player->rate(), 0);
  EXPECT_EQ(player->currentSeconds(), 0);
  EXPECT_TRUE(eventually([&] { return VorellTest::frameShown(player->currentPicture()) == 30; }));
  player->clear();
  EXPECT_FALSE(player->hasComposition());
  EXPECT_TRUE(player->currentPicture().isNull());
}

TEST(CompositionPlayer, StepsBackFrameByFrameOverAKeyFrame) {
  // Key frames at every second: frames 60 and 30 begin intervals, so the steps from 70 down to
  // 25 need pictures decoded from three of them.
  auto player = readyPlayer(compositionOf(VorellTest::sharedClip(SharedClip::plain)));
  ASSERT_TRUE(player);
  ASSERT_EQ(frameAfterSeek(*player, 70.0 / 30, 70), 70);

  std::vector<int> shown;
  for (int frame = 69; frame >= 25; --frame) {
    player->stepFrames(-1);
    eventually([&] { return VorellTest::frameShown(player->currentPicture()) == frame; }, 5000);
    shown.push_back(VorellTest::frameShown(player->currentPicture()));
  }

  std::vector<int> expected(45);
  std::iota(expected.rbegin(), expected.rend(), 25);
  EXPECT_EQ(shown, expected);
  EXPECT_NEAR(player->currentSeconds(), 25.0 / 30, 1e-6);
}

TEST(CompositionPlayer, APictureFillsTheAskedSizeAndFollowsItsChanges) {
  auto player = readyPlayer(compositionOf(VorellTest::sharedClip(SharedClip::plain)));
  ASSERT_TRUE(player);
  ASSERT_EQ(frameAfterSeek(*player, 4.5, 135), 135);

  player->setPictureSize(QSize(48, 24));

  // Cut to the asked shape, the picture still shows its frame.
  ASSERT_TRUE(eventually([&] { return player->currentPicture().size() == QSize(48, 24); }));
  EXPECT_EQ(VorellTest::frameShown(player->currentPicture()), 135);
}

// A sound server that takes connections and never answers, as a busy or stuck one does.
class SilentSoundServer {
public:
  explicit SilentSoundServer(const std::filesystem::path& socketPath) {
    listening_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = socketPath.string();
    path.copy(address.sun_path, sizeof(address.sun_path) - 1);
    if (bind(listening_, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 ||
        listen(listening_, 8) != 0) {
      ADD_FAILURE() << "the silent server could not listen at " << path;
    }
    if (const char* was = std::getenv("PULSE_SERVER")) before_ = was;
    setenv("PULSE_SERVER", ("unix:" + path).c_str(), 1);
  }
  ~SilentSoundServer() {
    hangUp();
    before_ ? setenv("PULSE_SERVER", before_->c_str(), 1) : unsetenv("PULSE_SERVER");
  }
  SilentSoundServer(const SilentSoundServer&) = delete;
  SilentSoundServer& operator=(const SilentSoundServer&) = delete;

  // The clients connected so far, each waiting for an answer that never comes.
  std::size_t callers() {
    std::lock_guard guard(lock_);
    for (int caller; listening_ >= 0 && (caller = accept4(listening_, nullptr, nullptr, SOCK_CLOEXEC)) >= 0;) {
      callers_.push_back(caller);
    }
    return callers_.size();
  }
  // Closing ends the clients' waits with a failure.
  void hangUp() {
    std::lock_guard guard(lock_);
    for (int caller : callers_) close(caller);
    callers_.clear();
    if (listening_ >= 0) close(listening_);
    listening_ = -1;
  }

private:
  std::mutex lock_;
  int listening_ = -1;
  std::vector<int> callers_;
  std::optional<std::string> before_;
};

// A pause or a seek answers at once while the sound server has not yet taken the sound: holding
// Space must not freeze the window for as long as the server takes.
TEST(CompositionPlayer, PauseAndSeekDoNotWaitForTheSoundServer) {
  auto player = readyPlayer(compositionOf(VorellTest::sharedClip(SharedClip::plain)));
  ASSERT_TRUE(player);
  const VorellTest::TemporaryFolder folder;
  SilentSoundServer server(folder.path() / "silent");

  player->play();
  ASSERT_TRUE(eventually([&] { return server.callers() == 1; }));
  // A limit for a broken run: a pause that waits for the server would wait for ever, so the
  // server hangs up after it.
  std::promise<void> answered;
  std::atomic<bool> hungUpFirst = false;
  std::thread watchdog([&, waiting = answered.get_future()] {
    if (waiting.wait_for(std::chrono::seconds(5)) == std::future_status::ready) return;
    hungUpFirst = true;
    server.hangUp();
  });
  player->seek(2);
  player->pause();
  answered.set_value();
  watchdog.join();
  // The seek's sound connected too before the server's address is given back.
  const bool secondCaller = hungUpFirst || eventually([&] { return server.callers() == 2; });

  EXPECT_FALSE(hungUpFirst);
  EXPECT_TRUE(secondCaller);
  EXPECT_EQ(player->rate(), 0);
  EXPECT_DOUBLE_EQ(player->currentSeconds(), 2);
}
