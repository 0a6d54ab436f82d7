/*
 * Generates a short test movie by feeding made-up frames, and a tone if wanted, to the movie
 * writer in real track order. For each frame the picture goes in first and then the sound up to
 * that frame's end, so neither track runs far ahead. Each step waits for the writer, and the first
 * failure ends the run with its text. No text means the clip was made.
 */
#include "VorellPlatform/Developer/SampleClip.h"

#include "VorellCore/Developer/SampleMedia.h"
#include "VorellCore/Recording/MovieFormat.h"
#include "VorellPlatform/Recording/MovieWriter.h"

#include <chrono>
#include <system_error>
#include <variant>
#include <vector>

namespace VorellPlatform {

std::optional<std::string> makeSampleClip(const std::filesystem::path& path, bool withTone, double seconds) {
  namespace Sample = Vorell::SampleMedia;
  std::error_code ignored;
  // Whatever lies at the path goes first, a folder with its contents included.
  std::filesystem::remove_all(path, ignored);
  const int frames = Sample::frameCount(seconds);
  // The writer keeps no file without a frame; a clip too short for one is no clip.
  if (frames == 0) return std::nullopt;

  MovieWriter::Settings settings;
  settings.path = path;
  settings.size = Vorell::PixelSize{Sample::frameWidth, Sample::frameHeight};
  settings.frameRate = Sample::framesPerSecond;
  settings.systemAudio = withTone;
  auto begun = MovieWriter::begin(settings);
  if (auto* failure = std::get_if<Vorell::RecordingError>(&begun)) return failure->errorDescription();
  auto& writer = *std::get<std::unique_ptr<MovieWriter>>(begun);

  constexpr int sampleRate = Vorell::MovieFormat::soundSampleRate;
  // Zero channels makes the loop below skip the sound entirely.
  const int channels = withTone ? writer.channels(Vorell::MovieTrack::systemAudio) : 0;
  std::int64_t samples = 0;
  std::vector<float> piece;
  for (int index = 0; index < frames; ++index) {
    // The writer drops what it is not ready for; a sample clip must hold every frame.
    while (!writer.waitUntilReady(Vorell::MovieTrack::screen, std::chrono::seconds(1))) {
      // A timeout alone is no failure; the wait repeats for as long as the writer is still
      // writing.
      if (!writer.isWriting()) return std::string("the writer stopped");
    }
    // Each time is worked out from the frame's index, multiplying before dividing, so rounding
    // does not add up over the clip.
    if (!writer.appendFrame(Sample::frame(index, frames),
                            std::int64_t{index} * MovieWriter::videoTicksPerSecond / Sample::framesPerSecond)) {
      return std::string("a frame was refused");
    }
    // The samples due by the end of this frame. At, say, 48000 samples and 30 frames a second,
    // frame 0 takes samples 0 to 1599 and frame 1 starts at 1600.
    const std::int64_t soundEnd = std::int64_t{index + 1} * sampleRate / Sample::framesPerSecond;
    if (channels == 0 || soundEnd <= samples) continue;
    // Interleaved samples: each moment holds one value per channel, and all channels get the same
    // tone.
    piece.assign(static_cast<std::size_t>((soundEnd - samples) * channels), 0.0f);
    for (std::int64_t at = samples; at < soundEnd; ++at) {
      // Asked by position in the whole clip, not in the piece, so the tone runs on unbroken from
      // one piece to the next.
      const float value = Sample::toneSample(at, sampleRate);
      for (int channel = 0; channel < channels; ++channel) {
        piece[static_cast<std::size_t>((at - samples) * channels + channel)] = value;
      }
    }
    while (!writer.waitUntilReady(Vorell::MovieTrack::systemAudio, std::chrono::seconds(1))) {
      if (!writer.isWriting()) return std::string("the writer stopped");
    }
    if (!writer.appendSound(Vorell::MovieTrack::systemAudio, piece, samples)) return std::string("sound was refused");
    samples = soundEnd;
  }
  // The end of the last frame in nanoseconds, not its start: 60 frames at 30 a second end at
  // 2,000,000,000.
  const auto ended = std::int64_t{frames} * 1'000'000'000 / Sample::framesPerSecond;
  const auto outcome = writer.finish(ended);
  if (auto* failure = std::get_if<Vorell::RecordingError>(&outcome)) return failure->errorDescription();
  // A recording that was cut short counts as a failure too.
  if (auto* cut = std::get_if<Vorell::RecordingCutShort>(&outcome)) return cut->reason;
  return std::nullopt;
}

std::future<std::optional<std::string>> startSampleClip(std::filesystem::path path, bool withTone, double seconds) {
  // Runs on a thread of its own, with its own copy of the path. The future's destructor waits for
  // the clip, so dropping the result blocks the caller until it is done.
  return std::async(std::launch::async,
                    [path = std::move(path), withTone, seconds] { return makeSampleClip(path, withTone, seconds); });
}

}  // namespace VorellPlatform
