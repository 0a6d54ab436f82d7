#include "VorellApp/Recording/ScreenRecorder.h"

#include "VorellApp/OwnWindows/SettingMirrors.h"
#include "VorellApp/Timing/MainThread.h"
#include "VorellApp/Timing/SerialQueue.h"
#include "VorellCore/Interface/OwnPanels.h"
#include "VorellCore/Log/Log.h"
#include "VorellCore/Recording/LetInWindows.h"
#include "VorellCore/Recording/RecorderTimeline.h"
#include "VorellCore/Recording/SoundAvailability.h"
#include "VorellCore/Sidecars/CaptureStore.h"
#include "VorellCore/Sidecars/StagedLeftovers.h"
#include "VorellPlatform/Capture/CurrentDisplays.h"
#include "VorellPlatform/Capture/CurrentWindowSnapshots.h"
#include "VorellPlatform/Capture/X11Display.h"
#include "VorellPlatform/Media/EncoderTuning.h"
#include "VorellPlatform/Process/ThreadPriority.h"
#include "VorellPlatform/Recording/HostClock.h"
#include "VorellPlatform/Recording/MovieWriter.h"
#include "VorellPlatform/Recording/ScreenSource.h"
#include "VorellPlatform/Recording/SoundSource.h"
#include "VorellPlatform/Sound/CaptureSound.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QObject>
#include <QRegion>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <chrono>
#include <cstdio>
#include <functional>
#include <set>
#include <system_error>
#include <utility>

namespace Vorell {

using VorellPlatform::MovieWriter;
using VorellPlatform::ScreenSource;
using VorellPlatform::SoundSource;

namespace {

// How long the end of a take waits for the movie to take the frames still queued for it.
constexpr auto readyWait = std::chrono::seconds(1);

const char* soundName(SoundSource::Device device) {
  return device == SoundSource::Device::computerSound ? "the computer's sound" : "the microphone";
}

// Tells where the program's own panels stand while a take runs: a read of the screen takes in
// every window over the area, so the frames leave these parts out instead.
class OwnPanelsWatch : public QObject {
public:
  struct Panels {
    // In root pixels.
    QRegion region;
    std::set<std::uint32_t> windows;
    bool operator==(const Panels&) const = default;
  };

  explicit OwnPanelsWatch(std::function<void(const Panels&)> tell) : tell_(std::move(tell)) {
    QCoreApplication::instance()->installEventFilter(this);
    tellNow();
  }
  ~OwnPanelsWatch() override { QCoreApplication::instance()->removeEventFilter(this); }
  OwnPanelsWatch(const OwnPanelsWatch&) = delete;
  OwnPanelsWatch& operator=(const OwnPanelsWatch&) = delete;

  // A panel over the whole screen (the recording frame's window) is not one to leave out, or
  // nothing would be left.
  static Panels ownPanels() {
    Panels panels;
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
      if (!window->isVisible() || !isOwnPanel(window)) continue;
      const QRect geometry = window->geometry();
      if (window->screen() && geometry.contains(window->screen()->geometry())) continue;
      QRegion shown = window->mask().isEmpty() ? QRegion(QRect(QPoint(0, 0), geometry.size())) : window->mask();
      shown.translate(geometry.topLeft());
      const double scale = window->devicePixelRatio();
      for (const QRect& rect : shown) {
        panels.region += QRect(QPoint(qRound(rect.x() * scale), qRound(rect.y() * scale)),
                               QSize(qRound(rect.width() * scale), qRound(rect.height() * scale)));
      }
      panels.windows.insert(static_cast<std::uint32_t>(window->winId()));
    }
    return panels;
  }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::Move:
      case QEvent::Resize:
      case QEvent::Show:
      case QEvent::Hide:
      case QEvent::Expose:
        break;
      default:
        return false;
    }
    auto* window = qobject_cast<QWindow*>(watched);
    if (window == nullptr || !isOwnPanel(window)) return false;
    tellNow();
    // Once more when the change has settled: a hidden window is still visible while it hears of it.
    QTimer::singleShot(0, this, [this] { tellNow(); });
    return false;
  }

private:
  void tellNow() {
    Panels now = ownPanels();
    if (now == told_) return;
    told_ = now;
    tell_(now);
  }

  std::function<void(const Panels&)> tell_;
  Panels told_;
};

// Sounds started ahead of a take, waiting for its recorder; main thread.
struct WarmSound {
  std::unique_ptr<SoundSource> computerSound;
  std::unique_ptr<SoundSource> microphone;
};

WarmSound*& warmSound() {
  static WarmSound* waiting = nullptr;
  return waiting;
}

// The warm source of the device, when there is one that still delivers.
std::unique_ptr<SoundSource> takeWarmSound(SoundSource::Device device) {
  if (!warmSound()) return nullptr;
  auto& slot = device == SoundSource::Device::computerSound ? warmSound()->computerSound : warmSound()->microphone;
  auto source = std::move(slot);
  if (source && source->hasFailed()) source.reset();
  return source;
}

}  // namespace

struct ScreenRecorder::Private {
  // Made, then starting, then recording; over once the start failed or a stop or cancel came.
  enum class Stage { made, starting, recording, over };

  ScreenRecorder* owner = nullptr;
  RecordingOptions options;
  std::filesystem::path url;
  Lister lister;
  // Answers to the main thread go to this object and are dropped once it is gone.
  std::unique_ptr<QObject> life = std::make_unique<QObject>();

  // The main thread's.
  Stage stage = Stage::made;
  std::function<void(std::optional<RecorderFailure>)> startDone;
  int listings = 0;
  int includedCount = 0;
  SoundAvailability computerSound = SoundAvailability::notAsked;
  SoundAvailability microphone = SoundAvailability::notAsked;

  // Made on the main thread before the sources start, then used on the worker alone.
  std::unique_ptr<MovieWriter> writer;
  std::unique_ptr<ScreenSource> screen;
  std::unique_ptr<SoundSource> computerSoundSource;
  std::unique_ptr<SoundSource> microphoneSource;
  // The main thread's, from the start of the screen until a stop, cancel or the end.
  std::unique_ptr<OwnPanelsWatch> panelsWatch;
  // The worker's.
  std::unique_ptr<RecorderTimeline> timeline;
  std::vector<std::pair<bool, double>> pausesBeforeStart;

  // Seconds of movie time per track (screen, computer's sound, microphone), NaN before any.
  std::array<std::atomic<double>, 3> written{NAN, NAN, NAN};
  std::atomic<double> began = NAN;

  std::atomic<bool> failureTold = false;
  std::array<std::atomic<bool>, 3> lostTold{false, false, false};
  std::unique_ptr<QTimer> soundWatch;
  // Whether this take turned the program's own sounds off.
  std::atomic<bool> holdsSoundFlag = false;
  SerialQueue queue{"screen-recorder"};

  // ---- Starting, on the main thread ----

  void finishStart(std::optional<RecorderFailure> failure) {
    if (stage != Stage::starting) return;
    stage = failure ? Stage::over : Stage::recording;
    auto done = std::move(startDone);
    startDone = nullptr;
    if (done) onMainThread(life.get(), [done = std::move(done), failure = std::move(failure)] { done(failure); });
  }

  void listOnce() {
    if (stage != Stage::starting) return;
    auto listing = lister ? lister() : std::nullopt;
    ++listings;
    if (!listing) {
      finishStart(RecorderFailure::screenUnreadable("the displays and windows on the screen cannot be listed"));
      return;
    }
    const auto wanted = options.includedWindows.size();
    const auto found = LetInWindows::windowsToLetIn(listing->windows, options.includedWindows).size();
    // The wait is a timer on the main loop: the main thread goes on with its work meanwhile.
    if (found < wanted && listings <= LetInWindows::furtherListings) {
      QTimer::singleShot(LetInWindows::listingPauseMilliseconds, Qt::PreciseTimer, life.get(), [this] { listOnce(); });
      return;
    }
    begin(*listing, found);
  }

  void begin(const Listing& listing, std::size_t found) {
    includedCount = static_cast<int>(found);
    LetInWindows::logWaitOutcome(options.includedWindows.size(), found, listings);

    const auto& displays = listing.space.displays();
    const auto display = std::find_if(displays.begin(), displays.end(),
                                      [&](const Display& each) { return each.id == options.displayID; });
    if (display == displays.end()) {
      finishStart(RecorderFailure::of(RecordingError::displayNotFound()));
      return;
    }
    // The whole root is read, so the application's ordinary windows over the area are in the
    // video whatever the setting, and the choice is only logged; its panels are left out of the
    // frames (`OwnPanelsWatch`).
    if (capturesOwnWindowsFlag.load() && !options.ownWindowsOnly) {
      logWindowsLetIn(LetInWindows::ownWindowsToLetIn(static_cast<std::int32_t>(::getpid()), listing.windows,
                                                      ownPanelWindowNumbers())
                          .size());
    }

    if (options.systemAudio) computerSoundSource = openSound(SoundSource::Device::computerSound, computerSound);
    if (options.microphone) microphoneSource = openSound(SoundSource::Device::microphone, microphone);

    MovieWriter::Settings settings;
    settings.path = url;
    // A take killed before its first second is on disk leaves no unplayable file under a
    // capture's name.
    settings.stagingPath = url.parent_path() / StagedLeftovers::newCaptureName();
    settings.size = options.outputSize;
    settings.frameRate = options.frameRate;
    settings.systemAudio = computerSoundSource != nullptr;
    if (microphoneSource) settings.microphoneChannels = microphoneSource->channels();
    settings.onFailure = [this](const std::string& reason) {
      tellFailure(RecorderFailure::of(RecordingError::cannotWrite(reason)));
    };
    auto begun = MovieWriter::begin(std::move(settings));
    if (auto* error = std::get_if<RecordingError>(&begun)) {
      finishStart(RecorderFailure::of(*error));
      return;
    }
    writer = std::move(std::get<std::unique_ptr<MovieWriter>>(begun));
    queue.post([this, movie = writer.get(), withComputerSound = computerSoundSource != nullptr,
                withMicrophone = microphoneSource != nullptr] {
      // The worker turns every frame into the video's form: it yields to the threads reading
      // the screen and the sound, as the encoder does.
      VorellPlatform::lowerThisThreadsPriority(MovieWriter::encodingNiceness);
      timeline = std::make_unique<RecorderTimeline>(*movie);
      // A sound server hands a new stream its first sound a moment after it starts (a second
      // and more at times): the movie begins once every sound has come.
      if (withComputerSound) timeline->awaitSound(MovieTrack::systemAudio);
      if (withMicrophone) timeline->awaitSound(MovieTrack::microphone);
      for (const auto& [paused, at] : pausesBeforeStart) timeline->applyPause(paused, at);
      pausesBeforeStart.clear();
    });
    // The sound starts before the screen is read, so that it comes as soon as it can.
    if (computerSoundSource) {
      // The monitor hears every sound played, the program's own too: it plays none meanwhile.
      VorellPlatform::recordsComputerSoundFlag = true;
      holdsSoundFlag = true;
      computerSoundSource->start();
    }
    if (microphoneSource) microphoneSource->start();
    if (computerSoundSource || microphoneSource) {
      soundWatch = std::make_unique<QTimer>();
      soundWatch->setInterval(500);
      QObject::connect(soundWatch.get(), &QTimer::timeout, life.get(), [this] { watchSound(); });
      soundWatch->start();
    }

    ScreenSource::Settings reading;
    reading.rootPixels = listing.space.rootPixels(*display, options.region);
    reading.outputSize = options.outputSize;
    reading.frameRate = options.frameRate;
    reading.showsCursor = options.showsCursor;
    reading.displayID = display->id;
    // Known before the source's first read, so that no frame holds a panel standing there.
    const OwnPanelsWatch::Panels panelsNow = OwnPanelsWatch::ownPanels();
    reading.leftOut = panelsNow.region;
    reading.leftOutWindows = panelsNow.windows;
    auto started = ScreenSource::start(
        VorellPlatform::X11Display::open(), reading,
        [this](ScreenSource::Frame frame) {
          queue.post([this, frame = std::move(frame)] {
            timeline->screenSample(
                frame.image,
                frame.complete ? RecorderTimeline::FrameStatus::complete : RecorderTimeline::FrameStatus::idle,
                frame.hostSeconds);
            noteWritten(MovieTrack::screen);
          });
        },
        [this](const std::string& reason) {
          logError("recording: the screen can no longer be read: " + reason);
          tellFailure(RecorderFailure::screenUnreadable(reason));
        });
    if (auto* reason = std::get_if<std::string>(&started)) {
      logError("recording: the screen cannot be read: " + *reason);
      finishStart(RecorderFailure::screenUnreadable(*reason));
      return;
    }
    screen = std::move(std::get<std::unique_ptr<ScreenSource>>(started));
    panelsWatch = std::make_unique<OwnPanelsWatch>([source = screen.get()](const OwnPanelsWatch::Panels& panels) {
      source->setLeftOut(panels.region, panels.windows);
    });
    finishStart(std::nullopt);
  }

  std::unique_ptr<SoundSource> openSound(SoundSource::Device device, SoundAvailability& availability) {
    const auto track = device == SoundSource::Device::computerSound ? MovieTrack::systemAudio : MovieTrack::microphone;
    SoundSource::PieceHandler onPiece = [this, track](SoundSource::Piece piece) {
      queue.post([this, track, piece = std::move(piece)] {
        // A source started early hands on sound before the take has its timeline.
        if (!timeline) return;
        timeline->soundSample(track, piece.samples, piece.hostSeconds, piece.settled);
        noteWritten(track);
      });
    };
    SoundSource::FailureHandler onFailure = [this, device, track](const std::string& reason) {
      soundLost(track, std::string("recording: ") + soundName(device) + " stopped: " + reason +
                           "; the take goes on without it");
    };
    if (auto warm = takeWarmSound(device)) {
      warm->handTo(std::move(onPiece), std::move(onFailure));
      availability = SoundAvailability::recorded;
      logDetail(std::string("recording: ") + soundName(device) + " from " + warm->deviceName() + ", " +
                std::to_string(warm->channels()) + " channel(s), started during the count-down");
      return warm;
    }
    auto opened = SoundSource::open(device, std::move(onPiece), std::move(onFailure));
    if (auto* unavailable = std::get_if<SoundSource::Unavailable>(&opened)) {
      availability = unavailable->availability;
      logError(std::string("recording: ") + soundName(device) +
               " cannot be recorded, so the video goes without it: " + unavailable->reason);
      return nullptr;
    }
    availability = SoundAvailability::recorded;
    auto source = std::move(std::get<std::unique_ptr<SoundSource>>(opened));
    logDetail(std::string("recording: ") + soundName(device) + " from " + source->deviceName() + ", " +
              std::to_string(source->channels()) + " channel(s)");
    return source;
  }

  // On the worker, after a sample of the track.
  void noteWritten(MovieTrack track) {
    if (std::isnan(began.load()) && timeline->firstFrameTime()) {
      began = *timeline->firstFrameTime() + timeline->pauses().pausedTotal;
      logDetail("recording: the movie begins with its first frame");
    }
    if (const auto ticks = timeline->lastTicks(track); ticks && writer) {
      written[static_cast<std::size_t>(track)] =
          static_cast<double>(*ticks) / static_cast<double>(writer->ticksPerSecond(track));
    }
  }

  // Any thread: a sound that stopped coming is told once, and the take goes on without it.
  void soundLost(MovieTrack track, const std::string& line) {
    if (lostTold[static_cast<std::size_t>(track)].exchange(true)) return;
    logError(line);
    queue.post([this, track] {
      if (timeline) timeline->stopAwaitingSound(track);
    });
    onMainThread(life.get(), [this, track] {
      if (stage != Stage::over && owner->onSoundLost) owner->onSoundLost(track);
    });
  }

  // On the main thread while the take runs: a source that gives nothing for a while is as good
  // as gone (a stalled device, a server that stopped answering).
  void watchSound() {
    const double now = VorellPlatform::hostSeconds();
    const auto check = [&](SoundSource* source, MovieTrack track, SoundSource::Device device) {
      if (!source || now - source->lastHeard() < RecorderTimeline::soundWaitSeconds) return;
      char seconds[16];
      std::snprintf(seconds, sizeof seconds, "%.0f", RecorderTimeline::soundWaitSeconds);
      soundLost(track, std::string("recording: ") + soundName(device) + " gave no sound for " + seconds +
                           " s; the take goes on without it");
    };
    check(computerSoundSource.get(), MovieTrack::systemAudio, SoundSource::Device::computerSound);
    check(microphoneSource.get(), MovieTrack::microphone, SoundSource::Device::microphone);
  }

  // Any thread: the first failure of the take goes to the owner while it records.
  void tellFailure(RecorderFailure failure) {
    if (failureTold.exchange(true)) return;
    onMainThread(life.get(), [this, failure = std::move(failure)] {
      if (stage == Stage::recording && owner->onFailure) owner->onFailure(failure);
    });
  }

  // ---- Ending, on the worker ----

  // After this no source hands anything over.
  void stopSources() {
    if (screen) screen->stop();
    if (computerSoundSource) computerSoundSource->stop();
    if (microphoneSource) microphoneSource->stop();
    if (holdsSoundFlag.exchange(false)) VorellPlatform::recordsComputerSoundFlag = false;
  }

  // Where frames were lost, for a take that looks jerky.
  void logLosses() {
    if (!screen || !writer) return;
    const auto skipped = screen->skippedCount();
    const auto late = screen->lateCount();
    const auto waking = screen->lateness();
    const auto milliseconds = [](double seconds) {
      char text[32];
      std::snprintf(text, sizeof text, "%.1f ms", seconds * 1000);
      return std::string(text);
    };
    const auto notReady = timeline ? timeline->notReadyCount(MovieTrack::screen) : 0;
    // The encoder's speed follows the pixels for each usable core, and explains lost frames too.
    log("recording: video encoded at " + writer->tuning().description() + " (" +
        std::to_string(options.outputSize.width) + "x" + std::to_string(options.outputSize.height) + " at " +
        std::to_string(options.frameRate) + " frames a second on " +
        std::to_string(VorellPlatform::EncoderTuning::usableCores()) + " core(s)); " + std::to_string(skipped) +
        " tick(s) of the screen not read (" + std::to_string(late) + " woke late, " + std::to_string(skipped - late) +
        " with every frame in flight or held back), " + std::to_string(notReady) +
        " frame(s) left out while the encoder's queue was full, " + std::to_string(writer->refusedCount()) +
        " sample(s) refused by the movie; the reading thread woke " + milliseconds(waking.median) +
        " late at the median, " + milliseconds(waking.ninetyNinth) + " at the 99th percentile, " +
        milliseconds(waking.worst) + " at worst");
  }

  // The take's length as this program saw it: a late stop must not lengthen it.
  void logLength(std::int64_t endNanoseconds) {
    char text[160];
    std::snprintf(text, sizeof text, "recording: the movie lasts %.3f s, from its first frame to the stop",
                  static_cast<double>(endNanoseconds) / 1e9);
    std::string line = text;
    if (const auto wait = timeline->soundWait(); wait && *wait >= 0.0005) {
      std::snprintf(text, sizeof text, "; its first frame waited %.0f ms for the sound", *wait * 1000);
      line += text;
    }
    if (timeline->startedWithoutSound()) line += ", and began without a sound that had not come";
    log(line);
  }

  // Frames of the screen left out (a tick not read, a frame the encoder's queue had no room
  // for), for the user when they are half a second's worth or more and a hundredth of the take.
  std::size_t framesLost(std::int64_t endNanoseconds) const {
    if (!screen || !timeline) return 0;
    const std::size_t lost = screen->skippedCount() + timeline->notReadyCount(MovieTrack::screen);
    const auto ticks = static_cast<std::size_t>(static_cast<double>(endNanoseconds) / 1e9 * options.frameRate);
    return lost >= std::max<std::size_t>(static_cast<std::size_t>(options.frameRate) / 2, ticks / 100) ? lost : 0;
  }

  // Sound the server skipped: the take holds silence there, and a take that sounds torn says why.
  void logSkips() {
    const auto tell = [](SoundSource* source, SoundSource::Device device) {
      if (!source || source->skippedSeconds() <= 0) return;
      char seconds[32];
      std::snprintf(seconds, sizeof seconds, "%.2f", source->skippedSeconds());
      log(std::string("recording: the stream of ") + soundName(device) + " skipped " + seconds +
          " s in all: the sound server fell behind, and the take holds silence there");
    };
    tell(computerSoundSource.get(), SoundSource::Device::computerSound);
    tell(microphoneSource.get(), SoundSource::Device::microphone);
  }

  StopResult finish() {
    logLosses();
    logSkips();
    if (!writer || !timeline) {
      if (writer) writer->cancel();
      return RecorderFailure::of(RecordingError::nothingRecorded());
    }
    writer->waitUntilReady(MovieTrack::screen, readyWait);
    const auto end = timeline->finishRecording(VorellPlatform::hostSeconds());
    if (!end) {
      writer->cancel();
      return RecorderFailure::of(RecordingError::nothingRecorded());
    }
    logLength(*end);
    auto outcome = writer->finish(*end);
    if (auto* error = std::get_if<RecordingError>(&outcome)) return RecorderFailure::of(*error);
    auto path = writer->filePath();
    if (path != url) {
      // Another file came to the name during the take: the movie takes the next free one.
      const CaptureStore store(url.parent_path());
      auto placed = CaptureStore::publish(
          path, [&] { return store.newCaptureURL(url.stem().string(), url.extension().string().substr(1), false); });
      if (auto* failure = std::get_if<CaptureStore::Failure>(&placed)) {
        return RecorderFailure::of(RecordingError::cannotWrite(failure->description()));
      }
      path = std::get<std::filesystem::path>(placed);
    }
    Saved saved{path, std::nullopt, framesLost(*end)};
    if (auto* cutShort = std::get_if<RecordingCutShort>(&outcome)) saved.cutShort = *cutShort;
    return saved;
  }

  // Runs the work on the worker once every sample the sources handed over is in its place.
  void afterSources(std::function<void()> work) {
    queue.post([this, work = std::move(work)]() mutable {
      stopSources();
      queue.post(std::move(work));
    });
  }
};

ScreenRecorder::ScreenRecorder(RecordingOptions options, std::filesystem::path url)
    : ScreenRecorder(std::move(options), std::move(url), &ScreenRecorder::liveListing) {}

ScreenRecorder::ScreenRecorder(RecordingOptions options, std::filesystem::path url, Lister lister)
    : d_(std::make_unique<Private>()) {
  d_->owner = this;
  d_->options = std::move(options);
  d_->url = std::move(url);
  d_->lister = std::move(lister);
}

ScreenRecorder::~ScreenRecorder() {
  d_->stage = Private::Stage::over;
  d_->panelsWatch.reset();
  d_->soundWatch.reset();
  auto* d = d_.get();
  d->queue.post([d] {
    d->stopSources();
    // A take neither stopped nor cancelled goes with the recorder.
    if (d->writer) d->writer->cancel();
  });
  d->queue.finish();
}

void ScreenRecorder::start(std::function<void(std::optional<RecorderFailure>)> done) {
  if (d_->stage != Private::Stage::made) {
    onMainThread(d_->life.get(), [done = std::move(done)] {
      if (done) done(RecorderFailure::screenUnreadable("the recorder was started before"));
    });
    return;
  }
  d_->stage = Private::Stage::starting;
  d_->startDone = std::move(done);
  d_->listOnce();
}

void ScreenRecorder::setPaused(bool paused) {
  const double now = VorellPlatform::hostSeconds();
  auto* d = d_.get();
  d->queue.post([d, paused, now] {
    if (d->timeline) {
      d->timeline->applyPause(paused, now);
    } else {
      d->pausesBeforeStart.emplace_back(paused, now);
    }
  });
}

void ScreenRecorder::stop(std::function<void(StopResult)> done) {
  // The movie ends at this moment, however long the worker takes to come to it.
  const double now = VorellPlatform::hostSeconds();
  d_->finishStart(RecorderFailure::cancelled());
  d_->stage = Private::Stage::over;
  d_->panelsWatch.reset();
  d_->soundWatch.reset();
  auto* d = d_.get();
  d->queue.post([d, now] {
    if (d->timeline) d->timeline->stopAt(now);
  });
  d->afterSources([d, done = std::move(done)] {
    auto result = d->finish();
    onMainThread(d->life.get(), [done, result = std::move(result)] {
      if (done) done(result);
    });
  });
}

void ScreenRecorder::cancel(std::function<void()> done) {
  d_->finishStart(RecorderFailure::cancelled());
  d_->stage = Private::Stage::over;
  d_->panelsWatch.reset();
  d_->soundWatch.reset();
  auto* d = d_.get();
  d->afterSources([d, done = std::move(done)] {
    if (d->writer) d->writer->cancel();
    onMainThread(d->life.get(), done);
  });
}

std::optional<double> ScreenRecorder::writtenUntil(MovieTrack track) const {
  const double seconds = d_->written[static_cast<std::size_t>(track)];
  if (std::isnan(seconds)) return std::nullopt;
  return seconds;
}

std::optional<double> ScreenRecorder::movieBegan() const {
  const double seconds = d_->began;
  if (std::isnan(seconds)) return std::nullopt;
  return seconds;
}

int ScreenRecorder::includedCount() const {
  return d_->includedCount;
}

std::optional<std::string> ScreenRecorder::missingSoundWarning() const {
  return Vorell::missingSoundWarning(d_->computerSound, d_->microphone);
}

std::shared_ptr<void> ScreenRecorder::warmUpSound(bool computerSound, bool microphone) {
  if (!computerSound && !microphone) return nullptr;
  auto warm = std::make_shared<WarmSound>();
  const auto warmed = [](SoundSource::Device device) -> std::unique_ptr<SoundSource> {
    auto opened = SoundSource::open(
        device, [](SoundSource::Piece) {}, [](const std::string&) {});
    auto* source = std::get_if<std::unique_ptr<SoundSource>>(&opened);
    if (!source) return nullptr;
    (*source)->start();
    return std::move(*source);
  };
  // The monitor hears every sound played: the count-down's own ticks are not in the take, as
  // sound from before its first frame never is.
  if (computerSound) warm->computerSound = warmed(SoundSource::Device::computerSound);
  if (microphone) warm->microphone = warmed(SoundSource::Device::microphone);
  warmSound() = warm.get();
  return std::shared_ptr<void>(warm.get(), [warm](void*) mutable {
    if (warmSound() == warm.get()) warmSound() = nullptr;
    warm.reset();
  });
}

std::optional<ScreenRecorder::Listing> ScreenRecorder::liveListing() {
  auto display = VorellPlatform::X11Display::shared();
  if (!display) return std::nullopt;
  auto space = VorellPlatform::currentScreenSpace(*display);
  auto windows = VorellPlatform::currentWindowSnapshots(*display, space);
  return Listing{std::move(space), std::move(windows)};
}

}  // namespace Vorell
