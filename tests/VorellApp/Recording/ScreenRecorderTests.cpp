#include "VorellApp/Recording/ScreenRecorder.h"

#include "VorellCore/Recording/SoundAvailability.h"
#include "VorellPlatform/Capture/X11Display.h"
#include "VorellPlatform/Media/MovieProbe.h"
#include "VorellPlatform/Recording/HostClock.h"
#include "VorellPlatform/Sound/CaptureSound.h"
#include "tests/Support/CaseName.h"
#include "tests/Support/ColourWindow.h"
#include "tests/Support/Eventually.h"
#include "tests/Support/FlashAndBeep.h"
#include "tests/Support/MovieSamples.h"
#include "tests/Support/TemporaryFolder.h"
#include "tests/Support/TestSoundServer.h"
#include "tests/VorellApp/LogWatch.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <variant>

using namespace Vorell;
using VorellPlatform::MovieProbe;
using VorellTest::ColourWindow;
using VorellTest::DefaultDevice;
using VorellTest::eventually;
using VorellTest::LoadedModule;
using VorellTest::TemporaryFolder;
using Kind = MovieProbe::Track::Kind;
namespace fs = std::filesystem;

namespace {

constexpr std::uint32_t knownDisplay = 7, unknownDisplay = 12345;
constexpr std::int64_t sheetWindow = 0x1a00007;

// Asks and serves the main loop until the answer comes; none when it never does.
std::optional<RecorderFailure> started(ScreenRecorder& recorder, bool* answeredAtOnce = nullptr) {
  std::optional<std::optional<RecorderFailure>> answer;
  recorder.start([&](std::optional<RecorderFailure> failure) { answer = std::move(failure); });
  if (answeredAtOnce) *answeredAtOnce = answer.has_value();
  if (!eventually([&] { return answer.has_value(); }, 20000)) {
    ADD_FAILURE() << "the start never answered";
    return RecorderFailure::cancelled();
  }
  return *answer;
}

ScreenRecorder::StopResult stopped(ScreenRecorder& recorder) {
  std::optional<ScreenRecorder::StopResult> answer;
  recorder.stop([&](ScreenRecorder::StopResult result) { answer = std::move(result); });
  if (!eventually([&] { return answer.has_value(); }, 20000)) {
    ADD_FAILURE() << "the stop never answered";
    return RecorderFailure::cancelled();
  }
  return *answer;
}

void cancelled(ScreenRecorder& recorder) {
  bool done = false;
  recorder.cancel([&] { done = true; });
  EXPECT_TRUE(eventually([&] { return done; }, 20000));
}

// How clearly a stretch of a sound track holds a tone: the best of its tenths of a second,
// short enough that the sound stretched by a per cent to follow the clock still counts.
double toneIn(MovieProbe& probe, std::size_t track, double frequency, double start, double end) {
  double best = 0;
  for (double from = start; from + 0.1 <= end; from += 0.1) {
    best = std::max(best, VorellTest::toneShare(probe.soundBetween(track, from, from + 0.1), frequency));
  }
  return best;
}

// Serves the main loop until a moment of the host clock.
void serveUntil(double hostSeconds) {
  eventually([&] { return VorellPlatform::hostSeconds() >= hostSeconds; }, 120000);
}

// One more RandR monitor over part of the test server's screen while it is plugged in, as a
// second screen looks to every X client.
class ExtraMonitor {
public:
  ExtraMonitor(const QString& name, const QRect& pixels) : name_(name) {
    const QString geometry = QStringLiteral("%1/%2x%3/%4+%5+%6")
                                 .arg(pixels.width())
                                 .arg(pixels.width() * 254 / 960)
                                 .arg(pixels.height())
                                 .arg(pixels.height() * 254 / 960)
                                 .arg(pixels.x())
                                 .arg(pixels.y());
    plugged_ = QProcess::execute(QStringLiteral("xrandr"),
                                 {QStringLiteral("--setmonitor"), name, geometry, QStringLiteral("none")}) == 0;
  }
  ~ExtraMonitor() { unplug(); }
  ExtraMonitor(const ExtraMonitor&) = delete;
  ExtraMonitor& operator=(const ExtraMonitor&) = delete;

  bool plugged() const { return plugged_; }
  void unplug() {
    if (plugged_) QProcess::execute(QStringLiteral("xrandr"), {QStringLiteral("--delmonitor"), name_});
    plugged_ = false;
  }

private:
  QString name_;
  bool plugged_ = false;
};

bool hasLine(const std::vector<std::string>& lines, const std::string& wanted) {
  return std::find(lines.begin(), lines.end(), wanted) != lines.end();
}

// ---- Waiting for the windows to be let in, with a listing of our own ----

struct WaitCase {
  const char* name;
  // The listing at which the let-in window is first on the screen; 0 for never, -1 when no
  // window is to be let in.
  int mappedAt;
  int listings;
  int includedCount;
  std::optional<std::string> line;
};

class LetInWaitTest : public ::testing::TestWithParam<WaitCase> {};

TEST_P(LetInWaitTest, ListsUntilTheWindowIsMappedOrFortyOneTimes) {
  const auto& row = GetParam();
  TemporaryFolder folder;
  const auto url = folder / "take.mp4";
  RecordingOptions options;
  options.displayID = unknownDisplay;
  options.region = QRectF(0, 0, 100, 100);
  options.outputSize = PixelSize{100, 100};
  if (row.mappedAt >= 0) options.includedWindows = {sheetWindow};
  int listings = 0;
  ScreenRecorder recorder(options, url, [&]() -> std::optional<ScreenRecorder::Listing> {
    ++listings;
    ScreenRecorder::Listing listing{ScreenSpace({Monitor{knownDisplay, QRect(0, 0, 800, 600), 1.0, true}}), {}};
    WindowSnapshot sheet;
    sheet.id = static_cast<std::uint32_t>(sheetWindow);
    if (row.mappedAt > 0 && listings >= row.mappedAt) listing.windows.push_back(sheet);
    return listing;
  });
  VorellTest::LogWatch log;

  bool answeredAtOnce = true;
  const auto failure = started(recorder, &answeredAtOnce);

  EXPECT_FALSE(answeredAtOnce) << "the answer comes on a later turn of the main loop";
  EXPECT_EQ(listings, row.listings);
  EXPECT_EQ(recorder.includedCount(), row.includedCount);
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->recordingError(), RecordingError::displayNotFound());
  EXPECT_FALSE(fs::exists(url));
  const auto lines = log.newLines();
  const auto windowLines = std::count_if(
      lines.begin(), lines.end(), [](const std::string& line) { return line.find("window(s)") != std::string::npos; });
  if (row.line) {
    EXPECT_TRUE(hasLine(lines, *row.line)) << "the log has no line \"" << *row.line << "\"";
  } else {
    EXPECT_EQ(windowLines, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Listings, LetInWaitTest,
    ::testing::Values(WaitCase{"neverMapped", 0, 41, 0,
                               " ! recording: 1 window(s) to be let into the video were not found; what is drawn on "
                               "the screen will not be in it"},
                      WaitCase{"mappedAtTheThird", 3, 3, 1,
                               "   recording: 1 window(s) of Vorell's let into the video, found after asking 3 times"},
                      WaitCase{"mappedAtOnce", 1, 1, 1, "   recording: 1 window(s) of Vorell's let into the video"},
                      WaitCase{"noneWanted", -1, 1, 0, std::nullopt}),
    VorellTest::CaseName());

// ---- Real takes on the test session's X display and sound server ----

class ScreenRecorderTest : public ::testing::Test {
protected:
  void SetUp() override {
    if (!VorellPlatform::X11Display::open()) GTEST_SKIP() << "no X display";
    const auto listing = ScreenRecorder::liveListing();
    ASSERT_TRUE(listing && !listing->space.displays().empty());
    display = listing->space.displays().front();
  }

  RecordingOptions optionsFor(const QRect& area, bool systemAudio, bool microphone) const {
    RecordingOptions options;
    options.displayID = display.id;
    options.region = QRectF(area);
    options.outputSize = PixelSize{area.width(), area.height()};
    options.frameRate = 30;
    options.showsCursor = false;
    options.systemAudio = systemAudio;
    options.microphone = microphone;
    return options;
  }

  static MovieProbe probed(const fs::path& path) {
    auto opened = MovieProbe::open(path);
    if (auto* problem = std::get_if<std::string>(&opened)) {
      ADD_FAILURE() << path << " does not open as a movie: " << *problem;
      std::abort();
    }
    return std::move(std::get<MovieProbe>(opened));
  }

  Display display;
  TemporaryFolder folder;
};

TEST_F(ScreenRecorderTest, RecordsAChangingAreaWithTheComputersSoundAndTheMicrophone) {
  if (!VorellTest::soundServerAnswers()) GTEST_SKIP() << "no sound server";
  const QRect area(200, 200, 160, 120);
  ColourWindow window(area, 0x000000);
  // A microphone that hands its sound over as it is heard, as a sound card's does: a source of
  // one channel over a silent output's monitor, a tone played into that output. (The server's
  // sine source hands over two seconds at a time, ahead of the clock, and says no time passed.)
  LoadedModule heard({QStringLiteral("module-null-sink"), QStringLiteral("sink_name=vorell_test_heard")});
  LoadedModule microphone({QStringLiteral("module-remap-source"), QStringLiteral("source_name=vorell_test_microphone"),
                           QStringLiteral("master=vorell_test_heard.monitor"), QStringLiteral("channels=1"),
                           QStringLiteral("channel_map=mono"), QStringLiteral("master_channel_map=front-left"),
                           QStringLiteral("remix=no")});
  ASSERT_TRUE(heard.loaded() && microphone.loaded());
  DefaultDevice input(DefaultDevice::Kind::source, QStringLiteral("vorell_test_microphone"));
  VorellTest::PlayedTone tone(440);
  VorellTest::PlayedTone spoken(523, 0.5, "vorell_test_heard");
  std::atomic<bool> animating = true;
  std::thread animation([&] {
    for (std::uint32_t step = 0; animating; ++step) {
      window.setColour((step % 3 == 0) ? 0xff0000 : (step % 3 == 1) ? 0x00ff00 : 0x0000ff);
      std::this_thread::sleep_for(std::chrono::milliseconds(150));
    }
  });
  const auto url = folder / "take.mp4";
  ScreenRecorder recorder(optionsFor(area, true, true), url);
  VorellTest::LogWatch log;

  const auto failure = started(recorder);
  const double begun = VorellPlatform::hostSeconds();
  serveUntil(begun + 3);
  // Each sound comes when the server hands it over, late on a busy machine: the take goes on
  // until both are in the movie past their first second.
  const auto soundIn = [&](MovieTrack track) { return recorder.writtenUntil(track).value_or(0) >= 1.5; };
  EXPECT_TRUE(eventually([&] { return soundIn(MovieTrack::systemAudio) && soundIn(MovieTrack::microphone); }, 60000));
  const double soundUntil = std::min(recorder.writtenUntil(MovieTrack::systemAudio).value_or(0),
                                     recorder.writtenUntil(MovieTrack::microphone).value_or(0));
  const bool ownSoundsOffDuringTheTake = VorellPlatform::recordsComputerSoundFlag;
  const double stopAt = VorellPlatform::hostSeconds();
  const auto result = stopped(recorder);
  const auto movieBegan = recorder.movieBegan();
  animating = false;
  animation.join();

  ASSERT_FALSE(failure) << failure->description(InterfaceLanguage::english);
  EXPECT_TRUE(ownSoundsOffDuringTheTake) << "the program's own sounds would be in the take";
  EXPECT_FALSE(VorellPlatform::recordsComputerSoundFlag) << "the program's own sounds come back after the take";
  EXPECT_FALSE(recorder.missingSoundWarning());
  ASSERT_TRUE(std::holds_alternative<ScreenRecorder::Saved>(result))
      << std::get<RecorderFailure>(result).description(InterfaceLanguage::english);
  auto probe = probed(url);
  const auto& tracks = probe.tracks();
  ASSERT_EQ(tracks.size(), 3u);
  EXPECT_EQ(tracks[0].kind, Kind::video);
  EXPECT_EQ(tracks[0].width, 160);
  EXPECT_EQ(tracks[0].height, 120);
  // The movie begins once the sound has come, and ends at the moment of the stop however late
  // the stop is handled on a busy machine.
  ASSERT_TRUE(movieBegan);
  EXPECT_GE(*movieBegan, begun - 1.0);
  EXPECT_NEAR(tracks[0].endSeconds, stopAt - *movieBegan, 1.0 / 30 + 0.002);
  EXPECT_EQ(tracks[1].channels, 2);
  EXPECT_EQ(tracks[2].channels, 1);
  std::set<QRgb> colours;
  probe.eachFrame([&](double, const QImage& picture) {
    const QRgb centre = picture.pixel(80, 60);
    colours.insert(qRgb(qRed(centre) > 128 ? 255 : 0, qGreen(centre) > 128 ? 255 : 0, qBlue(centre) > 128 ? 255 : 0));
    return true;
  });
  EXPECT_GE(colours.size(), 3u) << "the window's colours follow one another in the video";
  // Where both tracks had sound when the take was stopped; the sound server takes a moment
  // before the first sound reaches a new stream.
  EXPECT_GT(toneIn(probe, 1, 440, 0.5, soundUntil), 0.5);
  EXPECT_GT(toneIn(probe, 2, 523, 0.5, soundUntil), 0.5);
  EXPECT_LT(toneIn(probe, 2, 440, 0.5, soundUntil), 0.2) << "the microphone's track holds the microphone alone";
  // The take's line tells what the video was encoded with: a small area keeps the standard speed.
  const auto lines = log.newLines();
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                          [](const std::string& line) {
                            return line.find(
                                       "recording: video encoded at superfast (160x120 at 30 frames a second on ") !=
                                   std::string::npos;
                          }))
      << "no line names the encoder's speed:\n"
      << testing::PrintToString(lines);
}

struct StartCase {
  const char* name;
  bool computerSound;
  bool microphone;
};

class SoundAtTheStartTest : public ScreenRecorderTest, public ::testing::WithParamInterface<StartCase> {};

// The movie's time begins with its first frame, and every track holds what was heard from then
// on: a tone playing all along is in the first tenth of a second of each, without a gap.
TEST_P(SoundAtTheStartTest, TheFirstTenthOfEachTrackHoldsTheToneThatWasPlaying) {
  if (!VorellTest::soundServerAnswers()) GTEST_SKIP() << "no sound server";
  const auto& row = GetParam();
  VorellTest::TonesPlaying tones;
  ASSERT_TRUE(tones.ready());
  const QRect area(200, 200, 160, 120);
  ColourWindow window(area, 0x336699);
  const auto url = folder / "take.mp4";
  ScreenRecorder recorder(optionsFor(area, row.computerSound, row.microphone), url);

  ASSERT_FALSE(started(recorder));
  const auto soundIn = [&](MovieTrack track, bool asked) {
    return !asked || recorder.writtenUntil(track).value_or(0) >= 0.5;
  };
  EXPECT_TRUE(eventually(
      [&] {
        return soundIn(MovieTrack::systemAudio, row.computerSound) && soundIn(MovieTrack::microphone, row.microphone);
      },
      60000));
  const auto result = stopped(recorder);

  ASSERT_TRUE(std::holds_alternative<ScreenRecorder::Saved>(result));
  auto probe = probed(url);
  std::vector<std::pair<std::size_t, double>> tracks;
  if (row.computerSound) tracks.emplace_back(tracks.size() + 1, 440);
  if (row.microphone) tracks.emplace_back(tracks.size() + 1, 523);
  ASSERT_EQ(probe.tracks().size(), tracks.size() + 1);
  for (const auto& [track, frequency] : tracks) {
    EXPECT_GT(VorellTest::toneShare(probe.soundBetween(track, 0, 0.1), frequency), 0.5) << "track " << track;
    for (double from = 0; from < 0.099; from += 0.02) {
      EXPECT_GT(VorellTest::loudness(probe.soundBetween(track, from, from + 0.02)), 0.1)
          << "track " << track << " is silent from " << from << " s";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Sources, SoundAtTheStartTest,
                         ::testing::Values(StartCase{"computersSound", true, false},
                                           StartCase{"microphone", false, true}, StartCase{"both", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScreenRecorderTest, AnUnknownDisplayFailsBeforeAnyFileIsMade) {
  const auto url = folder / "take.mp4";
  auto options = optionsFor(QRect(0, 0, 100, 100), false, false);
  options.displayID = unknownDisplay;
  ScreenRecorder recorder(options, url);

  const auto failure = started(recorder);

  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->recordingError(), RecordingError::displayNotFound());
  EXPECT_FALSE(fs::exists(url));
}

struct LostCase {
  const char* name;
  // Pulls the microphone out, or ends every stream that records, as a server that went does.
  bool everyStream;
  std::vector<MovieTrack> lost;
  const char* line;
};

class SoundLostTest : public ScreenRecorderTest, public ::testing::WithParamInterface<LostCase> {};

// A sound that stops coming mid-take is told once, in the log and to the owner; the take goes
// on with the picture and the other sound, and is saved.
TEST_P(SoundLostTest, ASoundThatStopsMidTakeIsToldOnceAndTheTakeGoesOn) {
  if (!VorellTest::soundServerAnswers()) GTEST_SKIP() << "no sound server";
  const auto& row = GetParam();
  VorellTest::TonesPlaying tones;
  ASSERT_TRUE(tones.ready());
  const QRect area(200, 200, 160, 120);
  ColourWindow window(area, 0x336699);
  const auto url = folder / "take.mp4";
  ScreenRecorder recorder(optionsFor(area, true, true), url);
  std::optional<RecorderFailure> failed;
  recorder.onFailure = [&](const RecorderFailure& failure) { failed = failure; };
  std::vector<MovieTrack> told;
  recorder.onSoundLost = [&](MovieTrack track) { told.push_back(track); };
  VorellTest::LogWatch log;
  ASSERT_FALSE(started(recorder));
  const auto soundIn = [&](MovieTrack track, double seconds) {
    return recorder.writtenUntil(track).value_or(0) >= seconds;
  };
  ASSERT_TRUE(
      eventually([&] { return soundIn(MovieTrack::systemAudio, 1) && soundIn(MovieTrack::microphone, 1); }, 60000));
  const double lostAt = recorder.writtenUntil(MovieTrack::screen).value_or(0);
  // The picture of a still window is written again once a second, so the sound may be further on.
  const double microphoneUntil = recorder.writtenUntil(MovieTrack::microphone).value_or(0);

  if (row.everyStream) {
    VorellTest::endEveryRecordingStream();
  } else {
    tones.unplugMicrophone();
  }
  ASSERT_TRUE(eventually([&] { return told.size() == row.lost.size(); }, 20000));
  // The take goes on: another second of picture, and of the computer's sound when it still comes.
  EXPECT_TRUE(eventually(
      [&] {
        return recorder.writtenUntil(MovieTrack::screen).value_or(0) >= lostAt + 1.5 &&
               (row.everyStream || soundIn(MovieTrack::systemAudio, lostAt + 1.5));
      },
      60000));
  const auto result = stopped(recorder);

  EXPECT_FALSE(failed) << "a sound that stops is no failure of the take";
  std::sort(told.begin(), told.end());
  EXPECT_EQ(told, row.lost) << "each sound is told once";
  const auto lines = log.newLines();
  const auto saying = [&](const std::string& words) {
    return std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
      return line.find(words) != std::string::npos && line.find("the take goes on without it") != std::string::npos;
    });
  };
  EXPECT_EQ(saying("recording: "), static_cast<long>(row.lost.size())) << testing::PrintToString(lines);
  EXPECT_EQ(saying(row.line), 1) << testing::PrintToString(lines);
  ASSERT_TRUE(std::holds_alternative<ScreenRecorder::Saved>(result));
  auto probe = probed(url);
  const auto decoding = probe.decodeToEnd();
  EXPECT_EQ(decoding.errors, 0);
  EXPECT_TRUE(decoding.stop.empty()) << decoding.stop;
  ASSERT_EQ(probe.tracks().size(), 3u);
  const double videoEnd = probe.tracks()[0].endSeconds;
  EXPECT_GE(videoEnd, lostAt + 1.5);
  if (!row.everyStream) {
    EXPECT_GT(toneIn(probe, 1, 440, videoEnd - 0.6, videoEnd), 0.5) << "the computer's sound goes on to the end";
    EXPECT_GT(toneIn(probe, 2, 523, 0, microphoneUntil), 0.5)
        << "the microphone until it was pulled out, at " << lostAt << " s of picture";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Sources, SoundLostTest,
    ::testing::Values(LostCase{"microphonePulledOut", false, {MovieTrack::microphone}, " ! recording: the microphone "},
                      LostCase{"everyStreamEnded",
                               true,
                               {MovieTrack::systemAudio, MovieTrack::microphone},
                               " ! recording: the computer's sound "}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScreenRecorderTest, AMonitorUnpluggedMidTakeIsAFailureThatKeepsAPlayableFile) {
  const QRect monitorPixels(100, 100, 400, 300), area(200, 200, 160, 120);
  ColourWindow window(area, 0x336699);
  ExtraMonitor monitor(QStringLiteral("VORELL-UNPLUGGED"), monitorPixels);
  ASSERT_TRUE(monitor.plugged()) << "xrandr cannot add a monitor";
  auto options = optionsFor(area.translated(-monitorPixels.topLeft()), false, false);
  options.displayID = VorellPlatform::X11Display::shared()->atom("VORELL-UNPLUGGED");
  const auto url = folder / "take.mp4";
  ScreenRecorder recorder(options, url);
  std::optional<RecorderFailure> told;
  recorder.onFailure = [&](const RecorderFailure& failure) { told = failure; };
  VorellTest::LogWatch log;
  ASSERT_FALSE(started(recorder));
  serveUntil(VorellPlatform::hostSeconds() + 1);

  monitor.unplug();
  ASSERT_TRUE(eventually([&] { return told.has_value(); }));
  const auto result = stopped(recorder);

  EXPECT_EQ(told->kind(), RecorderFailure::Kind::screenUnreadable);
  EXPECT_TRUE(hasLine(log.newLines(),
                      " ! recording: the screen can no longer be read: the display being recorded is "
                      "no longer connected"));
  ASSERT_TRUE(std::holds_alternative<ScreenRecorder::Saved>(result));
  auto probe = probed(url);
  const auto decoding = probe.decodeToEnd();
  EXPECT_EQ(decoding.errors, 0);
  EXPECT_TRUE(decoding.stop.empty()) << decoding.stop;
  EXPECT_EQ(probe.tracks()[0].width, 160);
  EXPECT_GT(probe.tracks()[0].endSeconds, 0.5);
}

TEST_F(ScreenRecorderTest, WithoutASoundServerTheVideoGoesAloneAndSaysSoOnce) {
  const QRect area(200, 200, 160, 120);
  ColourWindow window(area, 0x336699);
  const char* given = std::getenv("PULSE_SERVER");
  const std::string previousServer = given ? given : "";
  setenv("PULSE_SERVER", "unix:/nonexistent/vorell-test-sound", 1);
  const auto url = folder / "take.mp4";
  ScreenRecorder recorder(optionsFor(area, true, true), url);

  const auto failure = started(recorder);
  given ? setenv("PULSE_SERVER", previousServer.c_str(), 1) : unsetenv("PULSE_SERVER");
  serveUntil(VorellPlatform::hostSeconds() + 0.5);
  const auto result = stopped(recorder);

  EXPECT_FALSE(failure);
  EXPECT_EQ(recorder.missingSoundWarning(),
            missingSoundWarning(SoundAvailability::noServer, SoundAvailability::noServer));
  ASSERT_TRUE(std::holds_alternative<ScreenRecorder::Saved>(result));
  EXPECT_EQ(probed(url).tracks().size(), 1u);
}

TEST_F(ScreenRecorderTest, CancelLeavesNoFile) {
  const QRect area(200, 200, 160, 120);
  ColourWindow window(area, 0x336699);
  const auto url = folder / "take.mp4";
  ScreenRecorder recorder(optionsFor(area, false, false), url);
  ASSERT_FALSE(started(recorder));
  ASSERT_TRUE(eventually([&] { return fs::exists(url); }, 20000)) << "the take never took its name";

  cancelled(recorder);

  EXPECT_TRUE(fs::is_empty(folder.path()));
}

TEST_F(ScreenRecorderTest, ATakeCancelledBeforeItsFirstSecondLeavesNothingInTheFolder) {
  const QRect area(200, 200, 160, 120);
  ColourWindow window(area, 0x336699);
  const auto url = folder / "take.mp4";
  ScreenRecorder recorder(optionsFor(area, false, false), url);
  ASSERT_FALSE(started(recorder));
  ASSERT_TRUE(eventually([&] { return recorder.writtenUntil(MovieTrack::screen).has_value(); }));
  EXPECT_FALSE(fs::exists(url)) << "a take with no whole second yet is under a hidden name";
  EXPECT_FALSE(fs::is_empty(folder.path()));

  cancelled(recorder);

  EXPECT_TRUE(fs::is_empty(folder.path()));
}

// Flashes on the screen with beeps into the computer's sound, two of them in pauses: in the
// movie each beep is within a frame of its flash, and the paused ones are not there at all.
TEST_F(ScreenRecorderTest, BeepsStayWithinAFrameOfTheirFlashesAcrossPauses) {
  if (!VorellTest::soundServerAnswers()) GTEST_SKIP() << "no sound server";
  const QRect area(200, 200, 160, 120);
  // The test server's null output settles the timing of a new stream only after a few seconds.
  // Twenty seconds, long enough for the sound's clock to drift from the screen's if it would.
  VorellTest::FlashAndBeep stimulus({area, VorellPlatform::hostSeconds() + 3.5, 2.0, 0.2, 9});
  ASSERT_TRUE(stimulus.shown());
  const auto url = folder / "take.mp4";
  ScreenRecorder recorder(optionsFor(area, true, false), url);
  ASSERT_FALSE(started(recorder));

  // Paused across the fourth and the seventh flash.
  for (const int paused : {3, 6}) {
    serveUntil(stimulus.flashAt(paused) - 0.5);
    recorder.setPaused(true);
    serveUntil(stimulus.flashAt(paused) + 0.5);
    recorder.setPaused(false);
  }
  serveUntil(stimulus.endSeconds() + 0.4);
  const auto result = stopped(recorder);

  ASSERT_TRUE(std::holds_alternative<ScreenRecorder::Saved>(result));
  if (stimulus.worstFlashLateness() > 1.0 / 60) {
    GTEST_SKIP() << "the machine was too busy to show the flashes on time: one came "
                 << stimulus.worstFlashLateness() * 1000 << " ms late";
  }
  if (stimulus.beepUnderruns() > 0) {
    GTEST_SKIP() << "the machine was too busy to play the beeps on time: the player fell behind its output "
                 << stimulus.beepUnderruns() << " times";
  }
  auto probe = probed(url);
  const auto found = VorellTest::flashesAndBeeps(probe, 1, QPoint(80, 60));
  EXPECT_EQ(found.flashes.size(), 7u);
  EXPECT_LE(found.worstOffset(), 1.0 / 30)
      << "each beep lies within a frame of its flash; flashes at " << testing::PrintToString(found.flashes)
      << " s, beeps at " << testing::PrintToString(found.beepSeconds) << " s";
}

}  // namespace
