#pragma once

#include "VorellApp/Recording/Recorder.h"
#include "VorellCore/Capture/ScreenSpace.h"
#include "VorellCore/Capture/WindowSnapshot.h"
#include "VorellCore/Recording/MovieSink.h"
#include "VorellCore/Recording/RecorderFailure.h"
#include "VorellCore/Recording/RecordingError.h"
#include "VorellCore/Recording/RecordingOptions.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace Vorell {

// Records one area of one display, with the pointer and the sound as the options say, into
// one MPEG-4 file. The screen is read on a thread of its own, the sound on the sound server's,
// and every picture and piece of sound is put in its place on the movie's timeline on the
// recorder's one worker thread, in the order they arrive, so that thread's state needs no lock.
//
// Everything but the worker's part runs on the main thread, and every answer (a start, a stop,
// a cancel, a failure) comes back there through `onMainThread`, never before the call that asked
// for it has returned. The screen is read whole from the X root, so every window over the area
// is in the video, the application's own windows included, but for its panels, whose places show
// what lies under them.
class ScreenRecorder final : public Recorder {
public:
  // What the start reads of the screen: the displays and the windows on it.
  struct Listing {
    ScreenSpace space;
    std::vector<WindowSnapshot> windows;
  };
  // None when the screen cannot be listed (no X server).
  using Lister = std::function<std::optional<Listing>()>;

  // Touches no file and nothing of the system until `start`.
  ScreenRecorder(RecordingOptions options, std::filesystem::path url);
  ScreenRecorder(RecordingOptions options, std::filesystem::path url, Lister lister);
  // Stops reading and throws away a take that was neither stopped nor cancelled.
  ~ScreenRecorder() override;
  ScreenRecorder(const ScreenRecorder&) = delete;
  ScreenRecorder& operator=(const ScreenRecorder&) = delete;

  // `onFailure` is called when the screen or the sound can no longer be read, or the disk
  // refused the movie.

  // Once. Waits for the windows to be let into the video to come onto the screen (at most 41
  // listings, 50 ms apart, on a timer), finds the display (`displayNotFound` before any file is
  // made), opens the sound, begins the movie and starts reading the screen. After a failed start
  // the owner cancels, to remove what it made.
  void start(std::function<void(std::optional<RecorderFailure>)> done) override;
  // Stamped with the moment of the call; applies in order with the samples.
  void setPaused(bool paused) override;
  // Ends reading, puts every sample already read into the movie and finishes the file.
  void stop(std::function<void(StopResult)> done) override;
  // Ends reading and removes the file, whatever was made of it; a start still waiting ends as
  // cancelled. Never fails.
  void cancel(std::function<void()> done = {}) override;

  // How many of the windows to be let in were on the screen when recording started.
  int includedCount() const;
  // The warning for sound asked for that cannot be recorded, in the interface language of the
  // moment; none once started with all of it, or before the start has opened the sound.
  std::optional<std::string> missingSoundWarning() const override;

  // The movie time, in seconds, at which the track's last sample taken into the movie begins;
  // none before its first. Any thread.
  std::optional<double> writtenUntil(MovieTrack track) const;
  // The host-clock moment the movie's time begins at (its first frame's); none before. Any thread.
  std::optional<double> movieBegan() const;

  // What the live system lists: RandR's displays and the windows on the screen.
  static std::optional<Listing> liveListing();

  // Opens and starts the sounds asked for ahead of a take (while a count-down runs), so that
  // they come from the take's first frame: a sound server hands a new stream its first sound a
  // moment after it starts. The next recorder to start takes them; those not taken stop when
  // the handle goes. Main thread.
  static std::shared_ptr<void> warmUpSound(bool computerSound, bool microphone);

private:
  struct Private;
  std::unique_ptr<Private> d_;
};

}  // namespace Vorell
