/*
 * Plays the kept stretches of a composition's sound tracks through PulseAudio on a separate
 * thread, and works out which moment the listener is hearing. The constructor starts the thread,
 * which connects to the server, opens a reader for each track, then mixes and writes chunk by
 * chunk, measuring the latency after each write. The clock interpolates between those measurements
 * under a lock shared by both threads. Destruction only asks the thread to stop and hands it on to
 * be joined later, so the shared state may outlive the object.
 */
#include "VorellPlatform/Media/CompositionSound.h"

#include "VorellCore/Log/Log.h"
#include "VorellPlatform/Media/FFmpegHandles.h"
#include "VorellPlatform/Media/MediaInput.h"

#include "VorellPlatform/Media/FFmpegLibraries.h"

#include <pulse/error.h>
#include <pulse/simple.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace VorellPlatform {

using Vorell::KeptSpans;
using Clock = std::chrono::steady_clock;

namespace {

// The length of one mixed sample as a time base, for converting between a track's timestamps and
// sample numbers.
constexpr AVRational sampleTime{1, CompositionSound::sampleRate};
// Samples mixed and written at a time; the server's buffer holds a few of them.
constexpr int chunkFrames = 1024;
// Short enough that the picture answers play and seek at once, long enough for a busy machine.
constexpr double bufferSeconds = 0.08;

struct ResamplerDeleter {
  void operator()(SwrContext* context) const { swr_free(&context); }
};

double secondsSince(Clock::time_point moment) {
  return std::chrono::duration<double>(Clock::now() - moment).count();
}

// One sound track decoded and turned into interleaved stereo at the mixing rate, read on from
// where it was put.
class TrackReader {
public:
  // Each reader opens the file for itself, so tracks seek and read independently of each other.
  // False leaves the reader unusable: the caller must not seek or read it.
  bool open(const std::filesystem::path& path, std::size_t streamIndex) {
    auto opened = MediaInput::open(path);
    if (!std::holds_alternative<MediaInput>(opened)) return false;
    input_ = std::move(std::get<MediaInput>(opened));
    AVFormatContext* format = input_->format();
    if (streamIndex >= format->nb_streams || format->streams[streamIndex]->codecpar->codec_type != AVMEDIA_TYPE_AUDIO) {
      return false;
    }
    // Without this the demuxer would also hand over the packets of the picture and the other
    // tracks, only to be thrown away.
    for (unsigned index = 0; index < format->nb_streams; ++index) {
      if (index != streamIndex) format->streams[index]->discard = AVDISCARD_ALL;
    }
    stream_ = format->streams[streamIndex];
    decoder_ = FFmpeg::openDecoder(*stream_, 1, false);
    return decoder_ != nullptr;
  }

  // Lands at or before the wanted sample where possible, and anywhere after it otherwise. The
  // landing place need not be exact, because addInto drops what comes too early and leaves silence
  // before what comes too late.
  void seek(std::int64_t sample) {
    const std::int64_t time = av_rescale_q(sample, sampleTime, stream_->time_base);
    if (avformat_seek_file(input_->format(), stream_->index, std::numeric_limits<std::int64_t>::min(), time, time, 0) <
        0) {
      avformat_seek_file(input_->format(), stream_->index, std::numeric_limits<std::int64_t>::min(), time,
                         std::numeric_limits<std::int64_t>::max(), 0);
    }
    // Everything left from the old place must go, or it would be mixed in at the new one. The
    // flush also lets a decoder that was already drained take packets again. A next sample of -1
    // means that the position is unknown until the first frame arrives.
    avcodec_flush_buffers(decoder_.get());
    resampler_.reset();
    waiting_.clear();
    taken_ = 0;
    nextSample_ = -1;
    wantedFrom_ = sample;
    ended_ = draining_ = false;
  }

  // Adds `count` frames from sample `at` on into `mix`; silence where the track has none.
  void addInto(float* mix, std::int64_t at, int count) {
    int filled = 0;
    while (filled < count) {
      // Counted in frames, not floats: waiting_ holds interleaved values, and taken_ is the number
      // of its frames already used.
      const auto available = static_cast<std::int64_t>(waiting_.size() / CompositionSound::channels - taken_);
      if (available == 0) {
        if (ended_) return;
        decodeMore();
        continue;
      }
      const std::int64_t here = at + filled;
      // The track is behind the mix, as after a seek that landed early. With 1024 frames waiting
      // from sample 47000 and 48000 wanted, 1000 are dropped and the other 24 are used.
      if (nextSample_ < here) {
        const std::int64_t dropped = std::min(available, here - nextSample_);
        taken_ += static_cast<std::size_t>(dropped);
        nextSample_ += dropped;
        continue;
      }
      // The track only goes on later, so the gap stays silent. If it starts 300 samples after the
      // chunk does, mixing begins at frame 300.
      if (nextSample_ > here) {
        filled += static_cast<int>(std::min<std::int64_t>(count - filled, nextSample_ - here));
        continue;
      }
      // Added to the mix rather than stored, since other tracks may already have written there.
      const int used = static_cast<int>(std::min<std::int64_t>(available, count - filled));
      const float* from = waiting_.data() + taken_ * CompositionSound::channels;
      float* to = mix + static_cast<std::ptrdiff_t>(filled) * CompositionSound::channels;
      for (int value = 0; value < used * CompositionSound::channels; ++value) to[value] += from[value];
      taken_ += static_cast<std::size_t>(used);
      nextSample_ += used;
      filled += used;
    }
    if (taken_ * CompositionSound::channels == waiting_.size()) {
      waiting_.clear();
      taken_ = 0;
    }
  }

private:
  // Returns after one decoded frame or once the track has ended. A frame may yield no samples, in
  // which case addInto simply calls again.
  void decodeMore() {
    FFmpeg::Frame frame(av_frame_alloc());
    FFmpeg::Packet packet(av_packet_alloc());
    if (!frame || !packet) {
      ended_ = true;
      return;
    }
    for (;;) {
      const int received = avcodec_receive_frame(decoder_.get(), frame.get());
      if (received >= 0) {
        take(*frame);
        return;
      }
      // EAGAIN only means that the decoder wants another packet. While draining no more will come,
      // so it ends the track, as does the decoder's end-of-file or any other error.
      if (received != AVERROR(EAGAIN) || draining_) {
        ended_ = true;
        return;
      }
      if (av_read_frame(input_->format(), packet.get()) < 0) {
        // At the end of the file the decoder still holds frames; the null packet makes it give
        // them out on the following rounds.
        draining_ = true;
        avcodec_send_packet(decoder_.get(), nullptr);
        continue;
      }
      // A damaged packet is left out: what follows it still plays.
      if (packet->stream_index == stream_->index) avcodec_send_packet(decoder_.get(), packet.get());
      av_packet_unref(packet.get());
    }
  }

  void take(const AVFrame& frame) {
    // Made from the first frame after a seek, so that it matches what the decoder really delivers
    // rather than what the stream header says.
    if (!resampler_) {
      AVChannelLayout stereo;
      av_channel_layout_default(&stereo, CompositionSound::channels);
      AVChannelLayout layout{};
      av_channel_layout_copy(&layout, &frame.ch_layout);
      SwrContext* context = nullptr;
      const bool made =
          swr_alloc_set_opts2(&context, &stereo, AV_SAMPLE_FMT_FLT, CompositionSound::sampleRate, &layout,
                              static_cast<AVSampleFormat>(frame.format), frame.sample_rate, 0, nullptr) >= 0;
      av_channel_layout_uninit(&layout);
      resampler_.reset(context);
      if (!made || swr_init(context) < 0) {
        ended_ = true;
        return;
      }
    }
    // Only the first frame after a seek is placed by its timestamp; after that the position
    // advances by counting samples, so rounded timestamps cannot open small gaps or overlaps.
    // Without a timestamp the frame is taken to start at the wanted sample.
    if (nextSample_ < 0) {
      const std::int64_t time = frame.best_effort_timestamp != AV_NOPTS_VALUE ? frame.best_effort_timestamp : frame.pts;
      nextSample_ = time == AV_NOPTS_VALUE ? wantedFrom_ : av_rescale_q(time, stream_->time_base, sampleTime);
    }
    // An upper bound that includes samples held back in the resampler. The buffer grows to it and
    // is then cut to what was made, or to its old size if the conversion failed.
    const int room = swr_get_out_samples(resampler_.get(), frame.nb_samples);
    if (room <= 0) return;
    const std::size_t before = waiting_.size();
    waiting_.resize(before + static_cast<std::size_t>(room) * CompositionSound::channels);
    auto* target = reinterpret_cast<std::uint8_t*>(waiting_.data() + before);
    const int made = swr_convert(resampler_.get(), &target, room, const_cast<const std::uint8_t**>(frame.extended_data),
                                 frame.nb_samples);
    waiting_.resize(before + static_cast<std::size_t>(std::max(made, 0)) * CompositionSound::channels);
  }

  std::optional<MediaInput> input_;
  const AVStream* stream_ = nullptr;
  FFmpeg::Codec decoder_;
  std::unique_ptr<SwrContext, ResamplerDeleter> resampler_;
  std::vector<float> waiting_;
  std::size_t taken_ = 0;
  std::int64_t nextSample_ = -1;
  std::int64_t wantedFrom_ = 0;
  bool ended_ = false;
  bool draining_ = false;
};

// Sound threads let go of end on their own, unwaited: connecting to the server and opening the
// tracks cannot be cut short, and a pause or a seek must answer at once. Each is joined once it
// has ended, at the next hand-over, or at exit.
class SoundEndings {
public:
  static SoundEndings& shared() {
    static SoundEndings endings;
    return endings;
  }

  void hand(std::thread thread, std::shared_ptr<const std::atomic<bool>> ended) {
    std::lock_guard guard(lock_);
    // Joins only threads whose flag is set. That is the last thing they do, so the join hardly
    // waits, and a thread still connecting does not hold up the caller.
    std::erase_if(endings_, [](Ending& ending) {
      if (!ending.ended->load()) return false;
      ending.thread.join();
      return true;
    });
    endings_.push_back({std::move(thread), std::move(ended)});
  }

  ~SoundEndings() {
    // Destroying a joinable std::thread would terminate the process. These threads were told to
    // stop before they were handed over.
    for (Ending& ending : endings_) ending.thread.join();
  }

private:
  struct Ending {
    std::thread thread;
    std::shared_ptr<const std::atomic<bool>> ended;
  };
  std::mutex lock_;
  std::vector<Ending> endings_;
};

}  // namespace

// Shared by the sound thread and its owner. The composition and the start are set before the
// thread begins and only read afterwards, so they need no lock; the clock values declared after
// the mutex do. The ended flag is a separate shared object, so waiting for a join does not keep
// all of this alive.
struct CompositionSound::Private {
  Composition composition;
  double from = 0;
  std::atomic<bool> stopping = false;
  std::thread player;
  std::shared_ptr<std::atomic<bool>> ended = std::make_shared<std::atomic<bool>>(false);

  mutable std::mutex lock;
  bool onServer = false;
  // Frames handed to the server so far; latency is in seconds and was true at measuredAt.
  std::int64_t written = 0;
  double latency = 0;
  bool drained = false;
  Clock::time_point measuredAt;
  // After a failure the clock runs on from what was heard then.
  std::optional<Clock::time_point> failedAt;
  double heardAtFailure = 0;
  mutable double lastAnswer = 0;

  // The caller must hold the lock. The answer lies on the edited timeline, because the spans are
  // written end to end.
  double heardLocked() const {
    if (failedAt) return heardAtFailure + secondsSince(*failedAt);
    if (!onServer) return from;
    const double sent = static_cast<double>(written) / sampleRate;
    // The server starts playing once its buffer is full; before that its latency says nothing,
    // and a clock that ran on it would stand still again when the buffer fills.
    if (sent < bufferSeconds && !drained) return from;
    const double played = sent - latency;
    if (played <= 0) return from;
    // Started at 10 s with 0.2 s sent, 0.08 s of latency and a reading 0.01 s old, this gives
    // 10.13. The cap at 10.2 keeps the clock from passing sound that was never written when the
    // writer stalls.
    return from + std::min(sent, played + secondsSince(measuredAt));
  }

  void fail(const std::string& why) {
    Vorell::logError("player: sound stopped: " + why);
    std::lock_guard guard(lock);
    if (failedAt) return;
    // Must be worked out before failedAt is set, as heardLocked would otherwise already take the
    // failure branch. Taking the last answer into account keeps the clock from stepping back.
    heardAtFailure = std::max(heardLocked(), lastAnswer);
    failedAt = Clock::now();
  }

  void measure(pa_simple* server, std::int64_t sent) {
    int error = 0;
    // Asked before taking the lock, so a slow server does not block a caller reading the clock. If
    // the query fails, the previous latency stays in use.
    const pa_usec_t delay = pa_simple_get_latency(server, &error);
    std::lock_guard guard(lock);
    written = sent;
    if (delay != static_cast<pa_usec_t>(-1)) latency = static_cast<double>(delay) / 1e6;
    measuredAt = Clock::now();
  }

  void play() {
    pa_sample_spec spec{PA_SAMPLE_FLOAT32LE, sampleRate, channels};
    const auto bytes = static_cast<std::uint32_t>(bufferSeconds * sampleRate) * channels * sizeof(float);
    pa_buffer_attr buffer{};
    // The value -1 leaves a setting to the server; only the target length is fixed, as that
    // decides how much sound is queued ahead.
    buffer.maxlength = static_cast<std::uint32_t>(-1);
    buffer.tlength = bytes;
    buffer.prebuf = static_cast<std::uint32_t>(-1);
    buffer.minreq = static_cast<std::uint32_t>(-1);
    buffer.fragsize = static_cast<std::uint32_t>(-1);
    int error = 0;
    pa_simple* server =
        pa_simple_new(nullptr, "Vorell", PA_STREAM_PLAYBACK, nullptr, "Video", &spec, nullptr, &buffer, &error);
    if (!server) {
      fail(pa_strerror(error));
      return;
    }
    // Connecting cannot be interrupted, so a stop that came meanwhile is noticed here, before any
    // track is opened.
    if (stopping) {
      pa_simple_free(server);
      return;
    }
    {
      std::lock_guard guard(lock);
      onServer = true;
      measuredAt = Clock::now();
    }
    std::vector<TrackReader> tracks(composition.sounds.size());
    std::vector<bool> opened(tracks.size());
    for (std::size_t index = 0; index < tracks.size() && !stopping; ++index) {
      // A track that fails to open is left out and the others still play.
      opened[index] = tracks[index].open(composition.source, composition.sounds[index].stream);
    }
    const auto& spans = composition.spans.spans();
    // The start is a moment of the edited timeline; this finds its span and the matching moment in
    // the recording.
    const auto place = composition.spans.locate(from);
    std::vector<float> mix(static_cast<std::size_t>(chunkFrames) * channels);
    std::int64_t sent = 0;
    for (std::size_t span = place.span; span < spans.size() && !stopping; ++span) {
      const std::int64_t end = KeptSpans::sampleAt(spans[span].end, sampleRate);
      std::int64_t at = KeptSpans::sampleAt(spans[span].start, sampleRate);
      // Only the first span is entered part way; later ones play from their start. The maximum
      // keeps rounding from reaching back into the cut before the span.
      if (span == place.span) at = std::max<std::int64_t>(at, std::llround(place.recordedSeconds * sampleRate));
      for (std::size_t index = 0; index < tracks.size(); ++index) {
        if (opened[index]) tracks[index].seek(at);
      }
      while (at < end && !stopping) {
        // The last chunk of a span is shorter, so nothing of the cut is heard: 2500 samples go out
        // as 1024, 1024 and 452.
        const int count = static_cast<int>(std::min<std::int64_t>(chunkFrames, end - at));
        // The readers add to the mix and skip over silence, so the previous chunk must be cleared
        // first.
        std::fill(mix.begin(), mix.end(), 0.0f);
        for (std::size_t index = 0; index < tracks.size(); ++index) {
          if (opened[index]) tracks[index].addInto(mix.data(), at, count);
        }
        // Summed tracks can leave the valid range: 0.8 and 0.5 make 1.3, which becomes 1.0.
        for (float& value : mix) value = std::clamp(value, -1.0f, 1.0f);
        // Blocks while the server's buffer is full, which is what paces this loop.
        if (pa_simple_write(server, mix.data(), static_cast<std::size_t>(count) * channels * sizeof(float), &error) <
            0) {
          fail(pa_strerror(error));
          pa_simple_free(server);
          return;
        }
        at += count;
        sent += count;
        measure(server, sent);
      }
    }
    // When stopped, queued sound is thrown away so that silence comes at once; otherwise the rest
    // is played out.
    if (stopping) {
      pa_simple_flush(server, &error);
    } else {
      pa_simple_drain(server, &error);
      // Measured before the guard is taken, because measure locks the same non-recursive mutex.
      // The drained flag then lets a sound shorter than the buffer count as heard.
      measure(server, sent);
      std::lock_guard guard(lock);
      drained = true;
    }
    pa_simple_free(server);
  }
};

CompositionSound::CompositionSound(const Composition& composition, double fromSeconds)
    : d_(std::make_shared<Private>()) {
  d_->composition = composition;
  d_->from = fromSeconds;
  d_->lastAnswer = fromSeconds;
  // With nothing to play no thread starts, and the clock stays at fromSeconds.
  if (composition.spans.empty()) return;
  // The thread holds what it works on: it may outlive this object.
  d_->player = std::thread([d = d_] {
    d->play();
    d->ended->store(true);
  });
}

CompositionSound::~CompositionSound() {
  // Set before the hand-over, as nothing else ends the thread early; it looks at the flag between
  // chunks.
  d_->stopping = true;
  if (d_->player.joinable()) SoundEndings::shared().hand(std::move(d_->player), d_->ended);
}

double CompositionSound::heardSeconds() const {
  std::lock_guard guard(d_->lock);
  // Never backwards: a new latency reading may fall a little behind the interpolated one.
  d_->lastAnswer = std::max(d_->lastAnswer, d_->heardLocked());
  return d_->lastAnswer;
}

// False again after a failure, even though heardSeconds keeps advancing then.
bool CompositionSound::isOnServer() const {
  std::lock_guard guard(d_->lock);
  return d_->onServer && !d_->failedAt;
}

}  // namespace VorellPlatform
