/*
 * Plays a parsed wave through PulseAudio's blocking simple API. start turns down unsupported
 * sample widths at once, then gives a detached thread its own copy of the sound; that thread
 * connects, writes and drains, and the shared handle's flag turns false afterwards, even if
 * nothing was heard.
 */
#include "VorellPlatform/Sound/PulseSoundOutput.h"

#include <pulse/error.h>
#include <pulse/simple.h>

#include <atomic>
#include <thread>

namespace VorellPlatform {

namespace {

class PulsePlayingSound final : public PlayingSound {
public:
  bool isPlaying() const override { return playing.load(); }
  std::atomic<bool> playing{true};
};

std::optional<pa_sample_format_t> sampleFormat(std::uint16_t bitsPerSample) {
  switch (bitsPerSample) {
    // Wave files store 8-bit samples unsigned and wider ones signed, low byte first.
    case 8:
      return PA_SAMPLE_U8;
    case 16:
      return PA_SAMPLE_S16LE;
    case 24:
      return PA_SAMPLE_S24LE;
    case 32:
      return PA_SAMPLE_S32LE;
    default:
      return std::nullopt;
  }
}

void play(const Vorell::WaveSound& sound, pa_sample_format_t format) {
  pa_sample_spec spec{};
  spec.format = format;
  spec.rate = sound.sampleRate;
  spec.channels = static_cast<std::uint8_t>(sound.channels);
  if (pa_sample_spec_valid(&spec) == 0) return;
  int error = 0;
  pa_simple* stream =
      pa_simple_new(nullptr, "Vorell", PA_STREAM_PLAYBACK, nullptr, "Capture sound", &spec, nullptr, nullptr, &error);
  if (stream == nullptr) return;
  // The write can return while the end of the sound is still buffered; freeing the stream without
  // draining would cut that end off.
  if (pa_simple_write(stream, sound.frames.constData(), static_cast<size_t>(sound.frames.size()), &error) == 0) {
    pa_simple_drain(stream, &error);
  }
  pa_simple_free(stream);
}

}  // namespace

std::shared_ptr<PlayingSound> PulseSoundOutput::start(const Vorell::WaveSound& sound) {
  const auto format = sampleFormat(sound.bitsPerSample);
  if (!format) return nullptr;
  auto playing = std::make_shared<PulsePlayingSound>();
  // The thread owns copies of what it needs, so it may outlive this object.
  std::thread([playing, sound, format = *format] {
    play(sound, format);
    playing->playing.store(false);
  }).detach();
  return playing;
}

}  // namespace VorellPlatform
