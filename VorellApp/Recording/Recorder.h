#pragma once

#include "VorellCore/Recording/MovieSink.h"
#include "VorellCore/Recording/RecorderFailure.h"
#include "VorellCore/Recording/RecordingError.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <variant>

namespace Vorell {

// What the recording coordinator asks of the recorder of one take; the screen recorder is the
// real one and tests give their own. Main thread only: every answer comes back on the main
// thread, never before the call that asked for it has returned.
class Recorder {
public:
  struct Saved {
    std::filesystem::path path;
    // Set when writing stopped part way (a full disk): the movie ends where it could be written.
    std::optional<RecordingCutShort> cutShort;
    // Frames of the screen left out because the computer could not keep up.
    std::size_t framesLost = 0;
  };
  using StopResult = std::variant<Saved, RecorderFailure>;

  virtual ~Recorder() = default;

  // Called when the take stops by itself while recording; the owner stops to keep what was
  // recorded.
  std::function<void(const RecorderFailure&)> onFailure;
  // Called once for each sound that stops coming while the take goes on (its device went away,
  // the sound server ended): the picture and the other sound are still recorded.
  std::function<void(MovieTrack)> onSoundLost;

  // Once; after a failed start the owner cancels, to remove what it made.
  virtual void start(std::function<void(std::optional<RecorderFailure>)> done) = 0;
  // Stamped with the moment of the call.
  virtual void setPaused(bool paused) = 0;
  // Finishes the file with everything read so far.
  virtual void stop(std::function<void(StopResult)> done) = 0;
  // Ends reading and removes the file; never fails.
  virtual void cancel(std::function<void()> done = {}) = 0;
  // The warning for sound asked for that cannot be recorded; none once started with all of it.
  virtual std::optional<std::string> missingSoundWarning() const = 0;
};

}  // namespace Vorell
