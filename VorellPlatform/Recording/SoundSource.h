#pragma once

#include "VorellCore/Recording/SoundAvailability.h"

#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace VorellPlatform {

// One sound for a recording, from the desktop's sound server (PulseAudio, or PipeWire's
// PulseAudio service): what the default output plays, taken from its monitor in two channels,
// or the default input, the microphone, in one channel when it has fewer than two and in two
// otherwise. Sound comes at 48 kHz in pieces of about 10 ms, as 32-bit floating-point samples
// with the channels interleaved.
//
// Each piece is stamped on the host clock (`hostSeconds`): the first from the moment of the
// first read less the latency the server reports then, every later one by counting samples
// from there. The device's clock and the host's drift apart over a long take; the resampler
// takes the difference up by stretching or squeezing the sound slightly, so the count keeps
// pace with the host clock and the sound with the picture.
class SoundSource {
public:
  enum class Device { computerSound, microphone };

  struct Piece {
    std::vector<float> samples;
    // When its first sample was heard, on the host clock.
    double hostSeconds = 0;
    // Whether the stream's timing has settled: the server's first measures of a new stream's
    // latency can be far out and come right over a few hundred milliseconds, while the sound
    // is moved to follow them.
    bool settled = false;
  };

  struct Unavailable {
    Vorell::SoundAvailability availability = Vorell::SoundAvailability::noServer;
    // The server's words, for the log.
    std::string reason;
  };

  using PieceHandler = std::function<void(Piece)>;
  // Once, when the sound stops by itself (the device went away, the server ended, the
  // microphone's stream was moved to an output's monitor); no piece follows it.
  using FailureHandler = std::function<void(const std::string& reason)>;

  // Connects to the server and readies the stream without starting it; waits a few seconds at
  // most. The handlers are called on the sound's own thread.
  static std::variant<std::unique_ptr<SoundSource>, Unavailable> open(Device device, PieceHandler onPiece,
                                                                      FailureHandler onFailure);
  ~SoundSource();
  SoundSource(const SoundSource&) = delete;
  SoundSource& operator=(const SoundSource&) = delete;

  int channels() const;
  // The server's name of the device listened to.
  const std::string& deviceName() const;

  void start();
  // From now on the pieces and the failure go to these handlers: a source started early (during
  // a count-down) is handed to the take that follows.
  void handTo(PieceHandler onPiece, FailureHandler onFailure);
  // Whether the sound stopped by itself. Any thread.
  bool hasFailed() const;
  // Seconds the stream jumped ahead of its samples once settled (a server that fell behind and
  // skipped), which the pieces hold as silence in their place. Any thread.
  double skippedSeconds() const;
  // When the last piece was handed on, on the host clock; when the source started before the
  // first. Any thread.
  double lastHeard() const;
  // Returns once no piece and no failure will be handed on any more.
  void stop();

private:
  struct Private;
  explicit SoundSource(std::unique_ptr<Private> d);
  std::unique_ptr<Private> d_;
};

}  // namespace VorellPlatform
