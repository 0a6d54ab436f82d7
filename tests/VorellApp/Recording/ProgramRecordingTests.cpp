#include "VorellApp/Capture/OverlayKeys.h"
#include "VorellCore/Defaults/Defaults.h"
#include "VorellCore/Settings/SettingsStore.h"
#include "VorellPlatform/Media/MovieProbe.h"
#include "VorellPlatform/Recording/HostClock.h"
#include "tests/Support/ApplicationRun.h"
#include "tests/Support/CaseName.h"
#include "tests/Support/ColourWindow.h"
#include "tests/Support/Eventually.h"
#include "tests/Support/FlashAndBeep.h"
#include "tests/Support/FragmentEnd.h"
#include "tests/Support/MovieSamples.h"
#include "tests/Support/TestSoundServer.h"
#include "tests/Support/X11TestUser.h"

#include <QProcess>

#include <gtest/gtest.h>
#include <sys/time.h>

#include <atomic>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

using namespace Vorell;
using VorellPlatform::MovieProbe;
namespace fs = std::filesystem;

// Recording through the built program as a person does it: the record shortcut, an area dragged
// out, the record toggle; then what the captures folder holds.
namespace {

bool programWaitFor(const std::function<bool()>& condition, int milliseconds = 60000) {
  return VorellTest::eventually(condition, milliseconds);
}

class RecordingProgram {
public:
  struct Choices {
    bool countdown = false;
    bool sound = false;
  };

  explicit RecordingProgram(Choices choices) {
    SettingsStore settings(std::make_shared<Defaults>(run_.settingsFolder(), "app.vorell.Vorell"));
    settings.setCapturesFolder(captures());
    settings.setAfterRecording(AfterRecording::nothing);
    settings.setShowsVideoCountdown(choices.countdown);
    settings.setRecordsSystemAudio(choices.sound);
    settings.setRecordsMicrophone(choices.sound);
    // Detail lines say when the overlay and the area are ready for the next key.
    settings.setLogsDetails(true);
    record_ = settings.shortcut(ShortcutAction::videoCapture);
    toggle_ = settings.shortcut(ShortcutAction::recordToggle);
  }
  ~RecordingProgram() {
    if (program_.state() != QProcess::NotRunning) {
      program_.terminate();
      if (!program_.waitForFinished(15000)) program_.kill();
      program_.waitForFinished(5000);
    }
  }
  RecordingProgram(const RecordingProgram&) = delete;
  RecordingProgram& operator=(const RecordingProgram&) = delete;

  fs::path captures() const { return run_.folder() / "captures"; }
  const VorellTest::ApplicationRun& run() const { return run_; }

  bool start() {
    // The program has a runtime folder of its own: it is told where the sound server listens.
    const auto environment = run_.environment([](QProcessEnvironment& values) {
      const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
      if (!values.contains(QStringLiteral("PULSE_SERVER")) && !runtime.isEmpty()) {
        values.insert(QStringLiteral("PULSE_SERVER"),
                      QStringLiteral("unix:") + runtime + QStringLiteral("/pulse/native"));
      }
    });
    return run_.start(program_, environment) &&
           programWaitFor([&] { return run_.log().find("shortcuts: ") != std::string::npos; });
  }

  // The record shortcut, an area dragged out over the rectangle, the record toggle; true once
  // recording has started.
  bool recordArea(const QRect& area) {
    namespace Pointer = VorellTest::X11TestPointer;
    VorellTest::typeCombination(user_, record_);
    if (!programWaitFor([&] { return linesSaying("overlay: open for choosing") >= 1; })) return false;
    Pointer::moveTo(user_, area.left(), area.top());
    Pointer::press(user_);
    Pointer::moveTo(user_, area.center().x(), area.center().y());
    Pointer::moveTo(user_, area.right() + 1, area.bottom() + 1);
    Pointer::release(user_);
    if (!programWaitFor([&] { return run_.logSays("recording: the area is chosen, ready to record"); })) return false;
    VorellTest::typeCombination(user_, toggle_);
    return programWaitFor([&] { return run_.logSays("recording: started"); });
  }

  // The record shortcut again; the saved movie.
  std::optional<fs::path> stop() {
    VorellTest::typeCombination(user_, record_);
    if (!programWaitFor([&] { return run_.log().find("recording: saved ") != std::string::npos; })) return std::nullopt;
    return movies().empty() ? std::nullopt : std::optional(movies().front());
  }

  void kill() {
    program_.kill();
    program_.waitForFinished(15000);
  }

  // The movies under a capture's name in the folder, and the hidden files beside them.
  std::vector<fs::path> movies() const { return filesIn(false); }
  std::vector<fs::path> hidden() const { return filesIn(true); }

  int linesSaying(const std::string& words) const {
    int count = 0;
    for (std::size_t at = run_.log().find(words); at != std::string::npos; at = run_.log().find(words, at + 1)) ++count;
    return count;
  }

private:
  std::vector<fs::path> filesIn(bool hiddenOnes) const {
    std::vector<fs::path> found;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(captures(), error)) {
      const auto name = entry.path().filename().string();
      if ((name.front() == '.') == hiddenOnes && (hiddenOnes || entry.path().extension() == ".mp4")) {
        found.push_back(entry.path());
      }
    }
    return found;
  }

  VorellTest::ApplicationRun run_;
  QProcess program_;
  KeyCombo record_, toggle_;
  VorellTest::X11TestClient user_;
};

const QRect recordedArea(240, 200, 320, 240);

// ---- The sound at the start of a take, with and without the count-down ----

struct CountdownCase {
  const char* name;
  bool countdown;
};

class ProgramRecordingSoundTest : public ::testing::TestWithParam<CountdownCase> {};

// A tone was playing into the computer's sound and into the microphone all along: the first
// tenth of a second of each track holds it, without a gap.
TEST_P(ProgramRecordingSoundTest, TheFirstTenthOfEachTrackHoldsTheToneThatWasPlaying) {
  if (!VorellTest::soundServerAnswers()) GTEST_SKIP() << "no sound server";
  VorellTest::TonesPlaying tones;
  ASSERT_TRUE(tones.ready());
  VorellTest::ColourWindow window(recordedArea.adjusted(20, 20, -20, -20), 0x336699);
  RecordingProgram program({GetParam().countdown, true});
  ASSERT_TRUE(program.start());

  ASSERT_TRUE(program.recordArea(recordedArea));
  // The take holds its first second once it has its name.
  ASSERT_TRUE(programWaitFor([&] { return !program.movies().empty(); }));
  const auto movie = program.stop();

  ASSERT_TRUE(movie) << program.run().log();
  // On a busy machine the test session's null outputs fall behind and skip sound, which the
  // take holds as silence in its place: then the start says nothing of the recorder.
  if (program.linesSaying(" skipped ") > 0) {
    GTEST_SKIP() << "the machine was too busy for the sound server to keep up: it skipped sound";
  }
  auto opened = MovieProbe::open(*movie);
  ASSERT_TRUE(std::holds_alternative<MovieProbe>(opened)) << std::get<std::string>(opened);
  auto& probe = std::get<MovieProbe>(opened);
  ASSERT_EQ(probe.tracks().size(), 3u);
  for (const auto& [track, frequency] : {std::pair<std::size_t, double>{1, 440}, {2, 523}}) {
    EXPECT_GT(VorellTest::toneShare(probe.soundBetween(track, 0, 0.1), frequency), 0.5) << "track " << track;
    for (double from = 0; from < 0.099; from += 0.02) {
      EXPECT_GT(VorellTest::loudness(probe.soundBetween(track, from, from + 0.02)), 0.1)
          << "track " << track << " is silent from " << from << " s";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(ProgramRecording, ProgramRecordingSoundTest,
                         ::testing::Values(CountdownCase{"countdownOff", false}, CountdownCase{"countdownOn", true}),
                         VorellTest::CaseName{});

// ---- A take killed part way ----

struct KillCase {
  const char* name;
  // Seconds after the start.
  double killAfter;
  // The screen changes this often; 0 for never.
  double changeEvery;
};

class ProgramRecordingKillTest : public ::testing::TestWithParam<KillCase> {};

// No unplayable file under a capture's name, ever; a file that is there plays, and keeps all
// but the last second or so; what a kill left hidden goes at a later start.
TEST_P(ProgramRecordingKillTest, LeavesOnlyAPlayableFileThatKeepsAllButTheLastSecond) {
  const auto& row = GetParam();
  VorellTest::ColourWindow window(recordedArea.adjusted(20, 20, -20, -20), 0x336699);
  std::atomic<bool> changing = row.changeEvery > 0;
  std::thread changes([&] {
    for (std::uint32_t step = 0; changing; ++step) {
      window.setColour(step % 2 ? 0x993366 : 0x336699);
      VorellTest::sleepUntilHostSeconds(VorellPlatform::hostSeconds() + row.changeEvery);
    }
  });
  RecordingProgram program({false, false});
  ASSERT_TRUE(program.start());
  ASSERT_TRUE(program.recordArea(recordedArea));
  // Seen a moment after it was written: the movie is at least as long as the test counts.
  ASSERT_TRUE(
      programWaitFor([&] { return program.run().logSays("recording: the movie begins with its first frame"); }));
  const double started = VorellPlatform::hostSeconds();
  programWaitFor([&] { return VorellPlatform::hostSeconds() >= started + row.killAfter; });
  program.kill();
  const double killedAfter = VorellPlatform::hostSeconds() - started;
  changing = false;
  changes.join();

  const auto movies = program.movies();
  if (row.killAfter < 1) {
    EXPECT_TRUE(movies.empty()) << "a take with no whole second is under a hidden name";
    EXPECT_EQ(program.hidden().size(), 1u);
  } else {
    ASSERT_EQ(movies.size(), 1u);
    EXPECT_TRUE(program.hidden().empty());
  }
  for (const auto& movie : movies) {
    auto opened = MovieProbe::open(movie);
    ASSERT_TRUE(std::holds_alternative<MovieProbe>(opened)) << movie << ": " << std::get<std::string>(opened);
    auto& probe = std::get<MovieProbe>(opened);
    const auto decoding = probe.decodeToEnd();
    EXPECT_EQ(decoding.errors, 0);
    EXPECT_EQ(decoding.stop, "");
    // A fragment ends at the first frame a second after the last key frame (a tick late at
    // most), and is written once that frame reaches the encoder (behind at most eight others).
    EXPECT_GE(VorellTest::lastFragmentEnd(movie).value_or(0), killedAfter - 1.0 - 1.0 / 30 - 8.0 / 30)
        << "killed after " << killedAfter << " s; key frames at "
        << testing::PrintToString(probe.tracks()[0].keyFrameSeconds);
  }

  // The next start sweeps away what the kill left hidden, once it is older than any write under way.
  for (const auto& left : program.hidden()) {
    const timeval longAgo[2] = {{::time(nullptr) - 600, 0}, {::time(nullptr) - 600, 0}};
    ::utimes(left.c_str(), longAgo);
  }
  const bool leftSomething = !program.hidden().empty();
  RecordingProgram again({false, false});
  std::error_code ignored;
  fs::create_directories(again.captures().parent_path(), ignored);
  // The same captures folder: the second program is pointed at the first one's.
  SettingsStore(std::make_shared<Defaults>(again.run().settingsFolder(), "app.vorell.Vorell"))
      .setCapturesFolder(program.captures());
  ASSERT_TRUE(again.start());
  if (leftSomething) {
    EXPECT_TRUE(programWaitFor([&] { return program.hidden().empty(); }, 20000));
    EXPECT_TRUE(again.run().logSays("captures: removed 1 file(s) left by an interrupted write"));
  }
  EXPECT_EQ(program.movies().size(), movies.size());
}

INSTANTIATE_TEST_SUITE_P(ProgramRecording, ProgramRecordingKillTest,
                         ::testing::Values(KillCase{"beforeTheFirstSecond", 0.5, 0}, KillCase{"onAStillScreen", 3.5, 0},
                                           KillCase{"changingOnceASecond", 3.5, 0.97}),
                         VorellTest::CaseName{});

}  // namespace
