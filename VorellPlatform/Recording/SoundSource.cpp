#include "VorellPlatform/Recording/SoundSource.h"

#include "VorellCore/Recording/MovieFormat.h"
#include "VorellPlatform/Recording/HostClock.h"

#include "VorellPlatform/Media/FFmpegLibraries.h"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <atomic>
#include <deque>
#include <cmath>
#include <optional>
#include <utility>

namespace VorellPlatform {

using Vorell::SoundAvailability;

namespace {

constexpr int rate = Vorell::MovieFormat::soundSampleRate;
// Pieces of this many samples: small enough that sound and picture meet within a frame.
constexpr int pieceSamples = rate / 100;
// How long opening may wait for each answer of the server.
constexpr pa_usec_t answerMicroseconds = 3'000'000;
// The resampler's times are in these units: 1 ÷ (input rate × output rate) seconds.
constexpr double resamplerUnitsPerSecond = static_cast<double>(rate) * rate;

// The sound is moved to the host clock when the count of samples strays from it by more than
// this (the measure of each read jitters by a few milliseconds, and less must not wobble the
// pitch), by stretching or squeezing it by at most this share of its length: 1 %, a change of
// pitch few would hear. A larger jump (the server dropping what it had buffered, a device that
// stalled) is taken up at once, with silence or by leaving sound out.
constexpr double leastDriftSeconds = 0.010;
constexpr double largestStretch = 0.01;
constexpr double largestSoftDriftSeconds = 0.05;
// The timing has settled once the reads of this long a stretch of the host clock, and at least
// this many, kept within this of the count of samples. A stretch of time, not a count of reads
// alone: a thread that woke late reads many pieces at once, and their stamps agree whatever the
// server's measure does meanwhile.
constexpr double settlingSeconds = 0.25;
constexpr std::size_t settlingReads = 10;
constexpr double settledSpreadSeconds = 0.010;

struct ResamplerDeleter {
  void operator()(SwrContext* resampler) const { swr_free(&resampler); }
};

std::string serverError(pa_context* context) {
  return pa_strerror(pa_context_errno(context));
}

}  // namespace

struct SoundSource::Private {
  Device device = Device::computerSound;
  PieceHandler onPiece;
  FailureHandler onFailure;

  pa_threaded_mainloop* loop = nullptr;
  pa_context* context = nullptr;
  pa_stream* stream = nullptr;
  bool answered = false;
  bool timedOut = false;

  std::string deviceName;
  int channels = 2;
  std::unique_ptr<SwrContext, ResamplerDeleter> resampler;
  std::vector<float> converted;
  // Failures count from the start on: before it, opening answers for them.
  std::atomic<bool> running = false;
  std::atomic<bool> stopping = false;
  std::atomic<bool> failed = false;
  std::atomic<double> lastHeard = 0;
  // Whether the server's answer to the start came, and whether a measure of the stream's timing
  // came that was taken after it, once the server had written some of the stream's sound: until
  // then the server's interpolation goes on from a measure taken before any sound came (a null
  // output's monitor gives none for half a second and more), a latency that can be half a
  // second out and is then put right gradually.
  bool started = false;
  bool timedSinceStart = false;
  bool timingAsked = false;
  // The stamps of the latest reads less the count of samples since the first, with the host
  // time of each read; whether they have kept together.
  std::optional<double> firstHeard;
  std::int64_t samplesRead = 0;
  struct Drift {
    double readAt = 0;
    double seconds = 0;
  };
  std::deque<Drift> drifts;
  bool settled = false;
  std::atomic<double> skipped = 0;

  ~Private() {
    if (loop) pa_threaded_mainloop_stop(loop);
    if (stream) pa_stream_unref(stream);
    if (context) {
      pa_context_disconnect(context);
      pa_context_unref(context);
    }
    if (loop) pa_threaded_mainloop_free(loop);
  }

  // With the loop locked: waits until the condition holds or the server takes too long.
  template <typename Condition>
  bool waitFor(Condition condition) {
    timedOut = false;
    pa_time_event* timer =
        pa_context_rttime_new(context, pa_rtclock_now() + answerMicroseconds, &Private::timeUp, this);
    while (!condition() && !timedOut) pa_threaded_mainloop_wait(loop);
    if (timer) pa_threaded_mainloop_get_api(loop)->time_free(timer);
    return condition();
  }

  static void timeUp(pa_mainloop_api*, pa_time_event*, const timeval*, void* self) {
    auto* d = static_cast<Private*>(self);
    d->timedOut = true;
    pa_threaded_mainloop_signal(d->loop, 0);
  }

  static void signal(pa_context*, void* self) { pa_threaded_mainloop_signal(static_cast<Private*>(self)->loop, 0); }

  // With the loop locked: waits for an operation's answer.
  bool await(pa_operation* operation) {
    if (!operation) return false;
    const bool done = waitFor([&] { return pa_operation_get_state(operation) != PA_OPERATION_RUNNING; });
    pa_operation_unref(operation);
    return done;
  }

  std::optional<Unavailable> connect() {
    loop = pa_threaded_mainloop_new();
    if (!loop) return Unavailable{SoundAvailability::noServer, "no memory for the sound server's loop"};
    context = pa_context_new(pa_threaded_mainloop_get_api(loop), "Vorell");
    if (!context) return Unavailable{SoundAvailability::noServer, "no memory for the sound server's connection"};
    pa_context_set_state_callback(context, &Private::signal, this);
    // A recording never starts a sound server of its own.
    if (pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
      return Unavailable{SoundAvailability::noServer, serverError(context)};
    }
    if (pa_threaded_mainloop_start(loop) < 0) {
      return Unavailable{SoundAvailability::noServer, "the sound server's loop did not start"};
    }
    pa_threaded_mainloop_lock(loop);
    const bool ready = waitFor([&] {
      const auto state = pa_context_get_state(context);
      return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
    });
    const bool connected = ready && pa_context_get_state(context) == PA_CONTEXT_READY;
    pa_threaded_mainloop_unlock(loop);
    if (!connected) return Unavailable{SoundAvailability::noServer, ready ? serverError(context) : "no answer"};
    return std::nullopt;
  }

  // With the loop locked: the device to listen to and its channels, from the server's defaults.
  std::optional<Unavailable> findDevice() {
    struct Found {
      Private* d;
      std::string sink, source;
      std::optional<std::string> monitor;
      std::optional<int> channels;
      bool isMonitor = false;
    } found{this, {}, {}, std::nullopt, std::nullopt, false};
    const bool told = await(pa_context_get_server_info(
        context,
        [](pa_context*, const pa_server_info* info, void* given) {
          auto* found = static_cast<Found*>(given);
          if (info && info->default_sink_name) found->sink = info->default_sink_name;
          if (info && info->default_source_name) found->source = info->default_source_name;
          pa_threaded_mainloop_signal(found->d->loop, 0);
        },
        &found));
    if (!told) return Unavailable{SoundAvailability::noServer, "the sound server does not answer"};
    if (device == Device::computerSound) {
      if (found.sink.empty()) return Unavailable{SoundAvailability::noDevice, "there is no sound output"};
      await(pa_context_get_sink_info_by_name(
          context, found.sink.c_str(),
          [](pa_context*, const pa_sink_info* info, int, void* given) {
            auto* found = static_cast<Found*>(given);
            if (info && info->monitor_source_name) found->monitor = info->monitor_source_name;
            pa_threaded_mainloop_signal(found->d->loop, 0);
          },
          &found));
      if (!found.monitor) return Unavailable{SoundAvailability::noDevice, "the sound output has no monitor"};
      deviceName = *found.monitor;
      channels = 2;
      return std::nullopt;
    }
    if (found.source.empty()) return Unavailable{SoundAvailability::noDevice, "there is no sound input"};
    await(pa_context_get_source_info_by_name(
        context, found.source.c_str(),
        [](pa_context*, const pa_source_info* info, int, void* given) {
          auto* found = static_cast<Found*>(given);
          if (info) {
            found->channels = info->sample_spec.channels;
            found->isMonitor = info->monitor_of_sink != PA_INVALID_INDEX;
          }
          pa_threaded_mainloop_signal(found->d->loop, 0);
        },
        &found));
    // Without a microphone the server makes an output's monitor its default input; recording
    // that would put the computer's sound into the microphone's track.
    if (!found.channels || found.isMonitor) {
      return Unavailable{SoundAvailability::noDevice, "there is no microphone"};
    }
    deviceName = found.source;
    channels = Vorell::MovieFormat::microphoneChannels(*found.channels);
    return std::nullopt;
  }

  std::optional<Unavailable> makeResampler() {
    AVChannelLayout layout{};
    av_channel_layout_default(&layout, channels);
    SwrContext* made = nullptr;
    if (swr_alloc_set_opts2(&made, &layout, AV_SAMPLE_FMT_FLT, rate, &layout, AV_SAMPLE_FMT_FLT, rate, 0, nullptr) <
        0) {
      return Unavailable{SoundAvailability::noDevice, "the sound cannot be timed"};
    }
    resampler.reset(made);
    // Resampling from the start, so that taking drift up never has to begin it part way.
    av_opt_set_int(made, "flags", SWR_FLAG_RESAMPLE, 0);
    av_opt_set_double(made, "min_comp", leastDriftSeconds, 0);
    av_opt_set_double(made, "max_soft_comp", largestStretch, 0);
    av_opt_set_double(made, "min_hard_comp", largestSoftDriftSeconds, 0);
    av_opt_set_double(made, "comp_duration", 1.0, 0);
    if (swr_init(made) < 0) return Unavailable{SoundAvailability::noDevice, "the sound cannot be timed"};
    return std::nullopt;
  }

  // With the loop locked.
  std::optional<Unavailable> makeStream() {
    pa_sample_spec spec{PA_SAMPLE_FLOAT32NE, static_cast<std::uint32_t>(rate), static_cast<std::uint8_t>(channels)};
    pa_channel_map map;
    pa_channel_map_init_auto(&map, spec.channels, PA_CHANNEL_MAP_DEFAULT);
    stream = pa_stream_new(context, device == Device::computerSound ? "Computer's sound" : "Microphone", &spec, &map);
    if (!stream) return Unavailable{SoundAvailability::noDevice, serverError(context)};
    pa_stream_set_state_callback(stream, &Private::streamChanged, this);
    pa_stream_set_read_callback(stream, &Private::readable, this);
    pa_stream_set_moved_callback(stream, &Private::moved, this);
    pa_stream_set_latency_update_callback(stream, &Private::timingUpdated, this);
    pa_buffer_attr buffering{};
    buffering.maxlength = static_cast<std::uint32_t>(-1);
    buffering.fragsize = static_cast<std::uint32_t>(pieceSamples * channels * sizeof(float));
    const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | PA_STREAM_AUTO_TIMING_UPDATE |
                                                      PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_START_CORKED);
    if (pa_stream_connect_record(stream, deviceName.c_str(), &buffering, flags) < 0) {
      return Unavailable{SoundAvailability::noDevice, serverError(context)};
    }
    const bool known = waitFor([&] {
      const auto state = pa_stream_get_state(stream);
      return state == PA_STREAM_READY || !PA_STREAM_IS_GOOD(state);
    });
    if (!known || pa_stream_get_state(stream) != PA_STREAM_READY) {
      return Unavailable{SoundAvailability::noDevice, known ? serverError(context) : "no answer"};
    }
    return std::nullopt;
  }

  void fail(const std::string& reason) {
    if (failed || stopping || !running) return;
    failed = true;
    onFailure(reason);
  }

  static void streamChanged(pa_stream* stream, void* self) {
    auto* d = static_cast<Private*>(self);
    pa_threaded_mainloop_signal(d->loop, 0);
    const auto state = pa_stream_get_state(stream);
    if (state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED) {
      d->fail(state == PA_STREAM_FAILED ? serverError(d->context) : "the sound device went away");
    }
  }

  // The server moves a stream whose device went away to another one. An output's monitor is no
  // microphone: recording it would put the computer's sound into the microphone's track.
  static void moved(pa_stream* stream, void* self) {
    auto* d = static_cast<Private*>(self);
    if (d->device != Device::microphone) return;
    pa_operation* operation = pa_context_get_source_info_by_index(
        d->context, pa_stream_get_device_index(stream),
        [](pa_context*, const pa_source_info* info, int, void* given) {
          auto* d = static_cast<Private*>(given);
          if (info && info->monitor_of_sink != PA_INVALID_INDEX) {
            d->fail(std::string("the microphone went away, and the sound server put ") + info->name + " in its place");
          }
        },
        d);
    if (operation) pa_operation_unref(operation);
  }

  static void uncorked(pa_stream*, int success, void* self) {
    if (success) static_cast<Private*>(self)->started = true;
  }

  // The server answers in order: a measure that comes after its answer to the start was taken
  // while the stream ran.
  static void timingUpdated(pa_stream* stream, void* self) {
    auto* d = static_cast<Private*>(self);
    if (!d->started || d->timedSinceStart) return;
    const pa_timing_info* info = pa_stream_get_timing_info(stream);
    if (!info || info->write_index_corrupt || info->write_index <= 0) return;
    d->timedSinceStart = true;
  }

  // Until the first measure taken while sound came, one is asked for at a time, rather than
  // waiting for the server's next automatic one (a second and more apart on a busy machine).
  void askTiming() {
    if (!started || timedSinceStart || timingAsked) return;
    pa_operation* operation = pa_stream_update_timing_info(
        stream, [](pa_stream*, int, void* self) { static_cast<Private*>(self)->timingAsked = false; }, this);
    if (!operation) return;
    timingAsked = true;
    pa_operation_unref(operation);
  }

  static void readable(pa_stream* stream, std::size_t, void* self) {
    auto* d = static_cast<Private*>(self);
    while (!d->failed && pa_stream_readable_size(stream) > 0) {
      const void* data = nullptr;
      std::size_t bytes = 0;
      if (pa_stream_peek(stream, &data, &bytes) < 0) {
        d->fail(serverError(d->context));
        return;
      }
      if (bytes == 0) return;
      // How long ago the first of these samples was heard: the server's latency, which counts
      // what waits in the device and in the stream's buffer.
      pa_usec_t latency = 0;
      int negative = 0;
      const bool timed = pa_stream_get_latency(stream, &latency, &negative) == 0;
      const double readAt = hostSeconds();
      const double heard = readAt - (negative ? -1.0 : 1.0) * static_cast<double>(latency) / 1e6;
      // Sound read before the server knows its timing is let go: it comes long before the
      // first frame, and the recording would drop it anyway.
      if (timed) d->deliver(data, bytes / (sizeof(float) * static_cast<std::size_t>(d->channels)), heard, readAt);
      pa_stream_drop(stream);
    }
    d->askTiming();
  }

  // Whether the timing settled with this read, made at readAt on the host clock.
  bool noteTiming(std::size_t count, double heard, double readAt) {
    if (!firstHeard) firstHeard = heard;
    const double drift = heard - (*firstHeard + static_cast<double>(samplesRead) / rate);
    samplesRead += static_cast<std::int64_t>(count);
    if (settled || !timedSinceStart) return false;
    drifts.push_back(Drift{readAt, drift});
    // The reads of the latest stretch, and the last one before it.
    while (drifts.size() > settlingReads && drifts[1].readAt <= readAt - settlingSeconds) drifts.pop_front();
    if (drifts.size() < settlingReads || drifts.front().readAt > readAt - settlingSeconds) return false;
    const auto [least, most] = std::minmax_element(
        drifts.begin(), drifts.end(), [](const Drift& one, const Drift& other) { return one.seconds < other.seconds; });
    settled = most->seconds - least->seconds < settledSpreadSeconds;
    return settled;
  }

  void deliver(const void* data, std::size_t count, double heard, double readAt) {
    // The sound is timed afresh from here: the resampler would otherwise go on taking up what
    // the unsettled measures put between its count and the clock, by filling silence.
    if (noteTiming(count, heard, readAt) && makeResampler()) return;
    // A hole in the stream is silence.
    std::vector<float> silence;
    if (!data) {
      silence.assign(count * static_cast<std::size_t>(channels), 0.0f);
      data = silence.data();
    }
    const auto outputPts = swr_next_pts(resampler.get(), std::llround(heard * resamplerUnitsPerSecond));
    const int room = swr_get_out_samples(resampler.get(), static_cast<int>(count));
    if (room <= 0) return;
    converted.resize(static_cast<std::size_t>(room) * static_cast<std::size_t>(channels));
    auto* out = reinterpret_cast<std::uint8_t*>(converted.data());
    const auto* in = static_cast<const std::uint8_t*>(data);
    const int made = swr_convert(resampler.get(), &out, room, &in, static_cast<int>(count));
    if (made <= 0) return;
    // More out than in, beyond the slight stretch that follows the clock: silence filled in
    // where the stream jumped ahead of its samples.
    if (settled && made - static_cast<int>(count) > rate / 200) {
      skipped = skipped + static_cast<double>(made - static_cast<int>(count)) / rate;
    }
    Piece piece;
    piece.samples.assign(converted.begin(), converted.begin() + static_cast<std::ptrdiff_t>(made) * channels);
    piece.hostSeconds = static_cast<double>(outputPts) / resamplerUnitsPerSecond;
    piece.settled = settled;
    lastHeard = hostSeconds();
    onPiece(std::move(piece));
  }
};

SoundSource::SoundSource(std::unique_ptr<Private> d) : d_(std::move(d)) {}

SoundSource::~SoundSource() {
  stop();
}

std::variant<std::unique_ptr<SoundSource>, SoundSource::Unavailable> SoundSource::open(Device device,
                                                                                       PieceHandler onPiece,
                                                                                       FailureHandler onFailure) {
  auto d = std::make_unique<Private>();
  d->device = device;
  d->onPiece = std::move(onPiece);
  d->onFailure = std::move(onFailure);
  if (auto refused = d->connect()) return *refused;
  pa_threaded_mainloop_lock(d->loop);
  auto refused = d->findDevice();
  if (!refused) refused = d->makeResampler();
  if (!refused) refused = d->makeStream();
  pa_threaded_mainloop_unlock(d->loop);
  if (refused) {
    d->stopping = true;
    return *refused;
  }
  return std::unique_ptr<SoundSource>(new SoundSource(std::move(d)));
}

int SoundSource::channels() const {
  return d_->channels;
}

const std::string& SoundSource::deviceName() const {
  return d_->deviceName;
}

void SoundSource::handTo(PieceHandler onPiece, FailureHandler onFailure) {
  pa_threaded_mainloop_lock(d_->loop);
  d_->onPiece = std::move(onPiece);
  d_->onFailure = std::move(onFailure);
  pa_threaded_mainloop_unlock(d_->loop);
}

bool SoundSource::hasFailed() const {
  return d_->failed;
}

double SoundSource::skippedSeconds() const {
  return d_->skipped;
}

double SoundSource::lastHeard() const {
  return d_->lastHeard;
}

void SoundSource::start() {
  pa_threaded_mainloop_lock(d_->loop);
  d_->lastHeard = hostSeconds();
  d_->running = true;
  if (pa_stream_get_state(d_->stream) != PA_STREAM_READY) {
    d_->fail("the sound device went away");
  } else if (auto* operation = pa_stream_cork(d_->stream, 0, &Private::uncorked, d_.get())) {
    pa_operation_unref(operation);
  }
  pa_threaded_mainloop_unlock(d_->loop);
}

void SoundSource::stop() {
  if (d_->stopping.exchange(true) || !d_->loop) return;
  pa_threaded_mainloop_lock(d_->loop);
  if (d_->stream) pa_stream_disconnect(d_->stream);
  pa_threaded_mainloop_unlock(d_->loop);
  pa_threaded_mainloop_stop(d_->loop);
}

}  // namespace VorellPlatform
