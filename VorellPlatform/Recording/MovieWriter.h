#pragma once

#include "VorellCore/Capture/PixelSize.h"
#include "VorellCore/Recording/MovieSink.h"
#include "VorellCore/Recording/RecordingError.h"
#include "VorellPlatform/Media/EncoderTuning.h"
#include "VorellPlatform/Recording/MovieFileCalls.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

namespace VorellPlatform {

// Writes one recording into an MPEG-4 file: H.264 (High profile) exactly the output size, then
// the computer's sound and the microphone as AAC tracks of their own. Samples go into a bounded
// queue and are encoded on the writer's own thread; a frame is turned into the video's form on
// the caller's thread first, while the writer encodes the one before, and its picture is let go
// then. A full queue is "not ready" and the sample is dropped. Sound is placed by counting its samples, so capture-time
// jitter never tears it. The file is fragmented: a key frame every second of movie time starts
// a fragment, written out at once, so a crash or a full disk keeps all but the last second.
// Samples may come from one thread while another waits for readiness; finishing or cancelling
// comes after the last sample.
class MovieWriter final : public Vorell::MovieSink {
public:
  static constexpr std::int64_t videoTicksPerSecond = 90'000;
  // How many frames may wait to be encoded.
  static constexpr std::size_t frameQueueLength = 8;
  // How far the writer's thread and the encoder's own threads stand below normal priority: the
  // encoder could take every core, and the threads reading the screen and the sound must get
  // one at their tick. Queued frames keep their moments, so encoding a little later loses none.
  static constexpr int encodingNiceness = 5;

  struct Settings {
    std::filesystem::path path;
    // When set, the file is made under this hidden name beside `path` and takes `path` once
    // its first whole fragment is on disk: a take cut off before then leaves no file under a
    // capture's name, and its hidden file is swept away later. A file that has come to `path`
    // meanwhile is never replaced: the movie then keeps the hidden name (`filePath`).
    std::optional<std::filesystem::path> stagingPath;
    Vorell::PixelSize size;
    int frameRate = 30;
    bool systemAudio = false;
    // The microphone track's channels (1 or 2); none for no microphone track.
    std::optional<int> microphoneChannels;
    // Called once on the writer's thread when writing fails part way through (a full disk):
    // from then on nothing is taken, and finishing keeps what was written.
    std::function<void(const std::string& reason)> onFailure;
    // The video encoder's preset and parameters; by default the speed that keeps up with the
    // size and frame rate on the cores the process may use.
    std::optional<EncoderTuning> tuning;
    const MovieFileCalls* calls = &MovieFileCalls::system();
  };

  // The whole take is in the file.
  struct Complete {
    friend bool operator==(const Complete&, const Complete&) = default;
  };
  using Outcome = std::variant<Complete, Vorell::RecordingCutShort, Vorell::RecordingError>;

  // Removes any file at the path (the staging path when there is one), makes the file there
  // and writes its header.
  static std::variant<std::unique_ptr<MovieWriter>, Vorell::RecordingError> begin(Settings settings);
  // Cancels a writer neither finished nor cancelled.
  ~MovieWriter() override;
  MovieWriter(const MovieWriter&) = delete;
  MovieWriter& operator=(const MovieWriter&) = delete;

  bool isWriting() const override;
  bool hasTrack(Vorell::MovieTrack track) const override;
  bool isReady(Vorell::MovieTrack track) const override;
  std::int64_t ticksPerSecond(Vorell::MovieTrack track) const override;
  int channels(Vorell::MovieTrack track) const override;
  // Frames of another size are scaled to the output size. 32-bit RGB pictures are read as
  // they are; others are converted first. The picture is not kept.
  bool appendFrame(const QImage& frame, std::int64_t ticks) override;
  bool appendSound(Vorell::MovieTrack track, std::span<const float> samples, std::int64_t ticks) override;

  // Waits until the track takes a sample, at most the given time; whether it does.
  bool waitUntilReady(Vorell::MovieTrack track, std::chrono::milliseconds longest) const;

  // Encodes what waits, ends every track at the end time (nanoseconds of movie time) and
  // closes the file. A writer that failed keeps the file up to its last whole fragment, or
  // removes it when not even one was written. Blocks until the file is closed.
  Outcome finish(std::int64_t endNanoseconds);
  // Stops at once and removes the file.
  void cancel();

  // Where the file is now: the staging name until it took its own. Once finished, cancelled
  // or refused, any thread.
  std::filesystem::path filePath() const;

  // What the video is encoded with.
  const EncoderTuning& tuning() const;

  // How many samples were refused since writing began.
  std::size_t refusedCount() const;

private:
  struct Private;
  explicit MovieWriter(std::unique_ptr<Private> d);
  std::unique_ptr<Private> d_;
};

}  // namespace VorellPlatform
