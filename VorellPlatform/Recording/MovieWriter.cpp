#include "VorellPlatform/Recording/MovieWriter.h"

#include "VorellCore/Recording/MovieFormat.h"
#include "VorellCore/Recording/RecorderTimeline.h"
#include "VorellCore/Recording/SoundPlacement.h"

#include "VorellPlatform/Media/FFmpegHandles.h"
#include "VorellPlatform/Media/RecordingEncoder.h"
#include "VorellPlatform/Process/ThreadPriority.h"
#include "VorellPlatform/Recording/VideoPlanes.h"

#include "VorellPlatform/Media/FFmpegLibraries.h"

#include <pthread.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace VorellPlatform {

using Vorell::MovieTrack;
using Vorell::RecordingCutShort;
using Vorell::RecordingError;

namespace {

constexpr int ioBufferBytes = 1 << 16;
const std::int64_t keyTicks = std::llround(Vorell::keyFrameSeconds * MovieWriter::videoTicksPerSecond);
// Sound waiting to be encoded, per track: two seconds.
constexpr std::int64_t soundQueueSamples = 2 * Vorell::MovieFormat::soundSampleRate;

bool isSound(MovieTrack track) {
  return track == MovieTrack::systemAudio || track == MovieTrack::microphone;
}

std::size_t soundIndex(MovieTrack track) {
  return track == MovieTrack::systemAudio ? 0 : 1;
}

// A frame already in the video's own form; none when it could not be converted.
struct QueuedFrame {
  FFmpeg::Frame picture;
  std::int64_t ticks;
};

struct QueuedSound {
  MovieTrack track;
  std::vector<float> samples;  // interleaved
  std::int64_t ticks;
};

using QueuedSample = std::variant<QueuedFrame, QueuedSound>;

using FFmpeg::Codec;
using FFmpeg::errorText;
using FFmpeg::Frame;
using FFmpeg::Packet;

struct SoundTrack {
  Codec codec;
  AVStream* stream = nullptr;
  FFmpeg::Fifo fifo;
  Frame frame;
  int channels = 0;
  // The sample after the last one put into the fifo, and how many went to the encoder.
  std::int64_t nextSample = 0;
  std::int64_t encodedSamples = 0;
};

}  // namespace

struct MovieWriter::Private {
  explicit Private(Settings given) : settings(std::move(given)), calls(*settings.calls) {}
  ~Private() { closeEverything(); }

  Settings settings;
  const MovieFileCalls& calls;
  // The channels of the two sound tracks, 0 for a track not written; fixed once begun.
  std::array<int, 2> soundChannels{};

  // Shared with the callers' threads.
  mutable std::mutex lock;
  mutable std::condition_variable changed;
  std::deque<QueuedSample> queue;
  std::size_t framesQueued = 0;
  std::array<std::int64_t, 2> soundQueued{};
  bool finishing = false;
  bool cancelling = false;
  std::atomic<bool> failed = false;
  std::atomic<std::size_t> refused = 0;
  std::thread thread;

  // The writer's thread alone while it runs; the finishing thread after it ended.
  std::string failure;
  AVFormatContext* format = nullptr;
  AVIOContext* io = nullptr;
  int descriptor = -1;
  // The name the file has now, and whether that is its own.
  std::filesystem::path current;
  bool published = false;
  std::int64_t position = 0;
  // Bytes on disk, and bytes written by the muxer that wait for their fragment to be whole.
  std::int64_t committed = 0;
  std::vector<std::uint8_t> pending;
  int writeError = 0;
  std::int64_t headerBytes = 0;
  // The file up to the end of its last whole fragment, and the movie time there.
  std::int64_t keptBytes = 0;
  std::int64_t keptTicks = 0;

  Codec video;
  AVStream* videoStream = nullptr;
  // The caller's thread converts each frame while this one encodes the frame before: the
  // conversion takes a few milliseconds of a 1080p frame, the encoder waits for none of them,
  // and the picture the frame came in is let go before it waits in the queue.
  FFmpeg::Scaler scaler;
  QSize scalerSource;
  // The picture being converted, wrapped without a copy.
  Frame source{av_frame_alloc()};
  // Pictures in the video's form whose memory waits to be used again.
  std::mutex pictureLock;
  std::vector<Frame> sparePictures;
  Packet packet;
  // The newest video packet: written once the next frame's time gives its length.
  Packet held;
  bool holding = false;
  std::optional<std::int64_t> lastKeyTicks;
  bool indexWritten = false;
  bool anyFrame = false;
  std::array<std::optional<SoundTrack>, 2> sounds;

  // ---- The file, through the replaceable calls ----
  //
  // The muxer's bytes gather in `pending` until a fragment (or the header) is whole, then go
  // to disk with the first eight bytes, the box's size and type, written last. A process killed
  // while a fragment is on its way leaves zeros where that box begins, which a reader takes
  // for an empty box running to the end of the file: the file ends cleanly with the fragment
  // before, never with half a frame.

  bool writeAll(const std::uint8_t* data, std::size_t size, std::int64_t offset) {
    std::size_t done = 0;
    while (done < size) {
      const long written = calls.pwrite(descriptor, data + done, size - done, offset + static_cast<std::int64_t>(done));
      if (written < 0 && errno == EINTR) continue;
      if (written <= 0) {
        writeError = written < 0 ? errno : ENOSPC;
        return false;
      }
      done += static_cast<std::size_t>(written);
    }
    return true;
  }

  // Puts what is pending on disk; false when the disk refused it.
  bool commit() {
    constexpr std::size_t boxHead = 8;
    if (pending.empty()) return true;
    if (pending.size() > boxHead &&
        !writeAll(pending.data() + boxHead, pending.size() - boxHead, committed + static_cast<std::int64_t>(boxHead))) {
      return false;
    }
    if (!writeAll(pending.data(), std::min(boxHead, pending.size()), committed)) return false;
    committed += static_cast<std::int64_t>(pending.size());
    pending.clear();
    return true;
  }

  static int writeToFile(void* opaque, std::uint8_t* data, int size) {
    auto* self = static_cast<Private*>(opaque);
    std::int64_t at = self->position;
    std::int64_t left = size;
    // A change to what is already on disk (the muxer going back to fill in a size) goes there.
    if (at < self->committed) {
      const auto direct = std::min(left, self->committed - at);
      if (!self->writeAll(data, static_cast<std::size_t>(direct), at)) return AVERROR(self->writeError);
      data += direct;
      at += direct;
      left -= direct;
    }
    if (left > 0) {
      const auto offset = static_cast<std::size_t>(at - self->committed);
      if (self->pending.size() < offset + static_cast<std::size_t>(left)) {
        self->pending.resize(offset + static_cast<std::size_t>(left));
      }
      std::copy(data, data + left, self->pending.begin() + static_cast<std::ptrdiff_t>(offset));
    }
    self->position += size;
    return size;
  }

  std::int64_t fileSize() const { return committed + static_cast<std::int64_t>(pending.size()); }

  static std::int64_t seekInFile(void* opaque, std::int64_t offset, int whence) {
    auto* self = static_cast<Private*>(opaque);
    switch (whence & ~AVSEEK_FORCE) {
      case AVSEEK_SIZE:
        return self->fileSize();
      case SEEK_SET:
        self->position = offset;
        return self->position;
      case SEEK_CUR:
        self->position += offset;
        return self->position;
      case SEEK_END:
        self->position = self->fileSize() + offset;
        return self->position;
      default:
        return AVERROR(EINVAL);
    }
  }

  // The reason of a failed step: the file's own error when writing it failed.
  std::string reasonFor(int code) const {
    return writeError ? std::string(std::strerror(writeError)) : errorText(code);
  }

  void closeEverything() {
    sounds = {};
    video.reset();
    scaler.reset();
    if (format) {
      avformat_free_context(format);
      format = nullptr;
    }
    if (io) {
      av_freep(&io->buffer);
      avio_context_free(&io);
    }
    if (descriptor >= 0) {
      calls.close(descriptor);
      descriptor = -1;
    }
  }

  // ---- Beginning ----

  std::optional<std::string> open() {
    current = settings.stagingPath.value_or(settings.path);
    published = !settings.stagingPath;
    calls.unlink(current.c_str());
    descriptor = calls.create(current.c_str());
    if (descriptor < 0) return std::string(std::strerror(errno));
    if (!published) calls.lock(descriptor);

    if (avformat_alloc_output_context2(&format, nullptr, "mp4", nullptr) < 0 || !format) {
      return std::string("the MPEG-4 writer is missing");
    }
    auto* buffer = static_cast<unsigned char*>(av_malloc(ioBufferBytes));
    io = avio_alloc_context(buffer, ioBufferBytes, 1, this, nullptr, &Private::writeToFile, &Private::seekInFile);
    if (!io) {
      av_free(buffer);
      return errorText(AVERROR(ENOMEM));
    }
    format->pb = io;
    format->flags |= AVFMT_FLAG_CUSTOM_IO;

    if (auto problem = openVideo()) return problem;
    if (settings.systemAudio) {
      if (auto problem = openSound(0, 2)) return problem;
    }
    if (settings.microphoneChannels) {
      if (auto problem = openSound(1, Vorell::MovieFormat::microphoneChannels(*settings.microphoneChannels))) {
        return problem;
      }
    }

    AVDictionary* options = nullptr;
    // Fragments are cut where this writer says (before each key frame) and start with an empty
    // index, so that every fragment written is playable on its own terms. The index goes out
    // with the first fragment, once the sound's first packet is known: it then tells players to
    // pass over the AAC encoder's priming, which would otherwise play as 21 ms of silence at the
    // start and hold every sound that much behind the picture.
    av_dict_set(&options, "movflags", "frag_custom+empty_moov+default_base_moof+delay_moov", 0);
    const int status = avformat_write_header(format, &options);
    av_dict_free(&options);
    if (status < 0) return reasonFor(status);
    avio_flush(io);
    if (io->error < 0) return reasonFor(io->error);
    if (!commit()) return reasonFor(AVERROR(writeError));
    headerBytes = keptBytes = committed;
    packet.reset(av_packet_alloc());
    held.reset(av_packet_alloc());
    if (!packet || !held) return errorText(AVERROR(ENOMEM));
    return std::nullopt;
  }

  std::optional<std::string> openVideo() {
    const auto& size = settings.size;
    if (size.width < 2 || size.height < 2 || size.width % 2 || size.height % 2 || size.width > 16384 ||
        size.height > 16384) {
      return "the video size " + std::to_string(size.width) + "x" + std::to_string(size.height) + " cannot be encoded";
    }
    RecordingEncoder encoder;
    encoder.width = static_cast<int>(size.width);
    encoder.height = static_cast<int>(size.height);
    encoder.frameRate = AVRational{std::max(1, settings.frameRate), 1};
    if (!settings.tuning) settings.tuning = EncoderTuning::forTake(size, settings.frameRate);
    encoder.tuning = *settings.tuning;
    // One core cannot encode 1080p at 60 frames a second; slices of a frame are encoded side by
    // side, so each frame's packet still comes out as it goes in.
    encoder.threads = 0;
    encoder.globalHeader = format->oformat->flags & AVFMT_GLOBALHEADER;
    encoder.bitRate = Vorell::MovieFormat::videoBitRate(size, settings.frameRate);
    auto opened = encoder.open();
    if (const int* status = std::get_if<int>(&opened)) {
      if (*status == AVERROR_ENCODER_NOT_FOUND) return std::string("the H.264 encoder is missing");
      return errorText(*status);
    }
    // Each frame's packet comes out as it goes in, so a fragment is closed right before every
    // key frame and a still screen's second is on disk a second later.
    video = std::move(std::get<FFmpeg::Codec>(opened));

    videoStream = avformat_new_stream(format, nullptr);
    if (!videoStream) return errorText(AVERROR(ENOMEM));
    videoStream->time_base = video->time_base;
    if (avcodec_parameters_from_context(videoStream->codecpar, video.get()) < 0) return errorText(AVERROR(ENOMEM));

    Frame first = newPicture();
    if (!first || !source) return errorText(AVERROR(ENOMEM));
    sparePictures.push_back(std::move(first));
    return std::nullopt;
  }

  std::optional<std::string> openSound(std::size_t index, int channels) {
    const AVCodec* encoder = avcodec_find_encoder_by_name("aac");
    if (!encoder) return std::string("the AAC encoder is missing");
    SoundTrack track;
    track.channels = channels;
    track.codec.reset(avcodec_alloc_context3(encoder));
    if (!track.codec) return errorText(AVERROR(ENOMEM));
    auto* codec = track.codec.get();
    codec->sample_fmt = AV_SAMPLE_FMT_FLTP;
    codec->sample_rate = Vorell::MovieFormat::soundSampleRate;
    av_channel_layout_default(&codec->ch_layout, channels);
    codec->bit_rate = Vorell::MovieFormat::soundBitRate(channels);
    codec->time_base = AVRational{1, Vorell::MovieFormat::soundSampleRate};
    if (format->oformat->flags & AVFMT_GLOBALHEADER) codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    const int status = avcodec_open2(codec, encoder, nullptr);
    if (status < 0) return errorText(status);

    track.stream = avformat_new_stream(format, nullptr);
    if (!track.stream) return errorText(AVERROR(ENOMEM));
    track.stream->time_base = codec->time_base;
    if (avcodec_parameters_from_context(track.stream->codecpar, codec) < 0) return errorText(AVERROR(ENOMEM));

    track.fifo.reset(av_audio_fifo_alloc(codec->sample_fmt, channels, codec->frame_size * 4));
    track.frame.reset(av_frame_alloc());
    if (!track.fifo || !track.frame) return errorText(AVERROR(ENOMEM));
    track.frame->format = codec->sample_fmt;
    track.frame->nb_samples = codec->frame_size;
    track.frame->sample_rate = codec->sample_rate;
    if (av_channel_layout_copy(&track.frame->ch_layout, &codec->ch_layout) < 0 ||
        av_frame_get_buffer(track.frame.get(), 0) < 0) {
      return errorText(AVERROR(ENOMEM));
    }
    sounds[index] = std::move(track);
    soundChannels[index] = channels;
    return std::nullopt;
  }

  // ---- Failing ----

  // Writing stopped for good: nothing more is taken, and what waits is let go.
  void fail(std::string reason, bool tell) {
    if (failed.exchange(true)) return;
    failure = std::move(reason);
    {
      std::lock_guard guard(lock);
      queue.clear();
      framesQueued = 0;
      soundQueued = {};
    }
    changed.notify_all();
    if (tell && settings.onFailure) settings.onFailure(failure);
  }

  bool check(int status, bool tell) {
    if (status >= 0 && !(io && io->error < 0)) return true;
    fail(reasonFor(status < 0 ? status : io->error), tell);
    return false;
  }

  // ---- Video ----

  bool writeHeld(std::int64_t nextTicks, bool tell) {
    if (!holding) return true;
    holding = false;
    held->duration = std::max<std::int64_t>(1, nextTicks - held->dts);
    av_packet_rescale_ts(held.get(), video->time_base, videoStream->time_base);
    held->stream_index = videoStream->index;
    const int status = av_write_frame(format, held.get());
    av_packet_unref(held.get());
    return check(status, tell);
  }

  // Writes out the fragment that holds everything so far; the movie then plays up to `ticks`.
  bool closeFragment(std::int64_t ticks, bool tell) {
    if (!check(av_write_frame(format, nullptr), tell)) return false;
    // The first flush writes the index alone, which goes to disk before the fragment does: a
    // file cut off in its first fragment still opens. The fragment's frames need a second flush.
    if (!indexWritten) {
      indexWritten = true;
      avio_flush(io);
      if (!check(0, tell)) return false;
      if (!commit()) {
        fail(reasonFor(AVERROR(writeError)), tell);
        return false;
      }
      if (!check(av_write_frame(format, nullptr), tell)) return false;
    }
    avio_flush(io);
    if (!check(0, tell)) return false;
    if (!commit()) {
      fail(reasonFor(AVERROR(writeError)), tell);
      return false;
    }
    keptBytes = committed;
    keptTicks = ticks;
    publish();
    return true;
  }

  // The file takes its own name once a frame of it plays.
  void publish() {
    if (published || keptBytes <= headerBytes) return;
    if (calls.renameNoReplace(current.c_str(), settings.path.c_str()) != 0) return;
    current = settings.path;
    published = true;
  }

  bool takeVideoPackets(bool tell) {
    for (;;) {
      const int status = avcodec_receive_packet(video.get(), packet.get());
      if (status == AVERROR(EAGAIN) || status == AVERROR_EOF) return true;
      if (!check(status, tell)) return false;
      if (holding && !writeHeld(packet->dts, tell)) return false;
      av_packet_move_ref(held.get(), packet.get());
      holding = true;
    }
  }

  Frame newPicture() const {
    Frame picture(av_frame_alloc());
    if (!picture) return picture;
    picture->format = video->pix_fmt;
    picture->width = video->width;
    picture->height = video->height;
    picture->color_range = video->color_range;
    picture->colorspace = video->colorspace;
    picture->color_primaries = video->color_primaries;
    picture->color_trc = video->color_trc;
    if (av_frame_get_buffer(picture.get(), 0) < 0) picture.reset();
    return picture;
  }

  // On the caller's thread: the frame in the video's own form, in memory used before when there
  // is some; none when it cannot be converted.
  Frame converted(const QImage& image) {
    Frame picture;
    {
      std::lock_guard guard(pictureLock);
      if (!sparePictures.empty()) {
        picture = std::move(sparePictures.back());
        sparePictures.pop_back();
      }
    }
    if (!picture) picture = newPicture();
    if (!picture || !convert(image, picture.get())) return nullptr;
    return picture;
  }

  void givePictureBack(Frame picture) {
    std::lock_guard guard(pictureLock);
    if (sparePictures.size() < frameQueueLength) sparePictures.push_back(std::move(picture));
  }

  bool convert(const QImage& given, AVFrame* picture) {
    QImage image = given;
    if (image.format() != QImage::Format_RGB32 && image.format() != QImage::Format_ARGB32 &&
        image.format() != QImage::Format_ARGB32_Premultiplied) {
      image = image.convertToFormat(QImage::Format_RGB32);
    }
    if (av_frame_make_writable(picture) < 0) return false;
    if (image.width() == video->width && image.height() == video->height) {
      toVideoPlanes(image.constBits(), static_cast<int>(image.bytesPerLine()), image.width(), image.height(),
                    VideoPlanes{picture->data[0], picture->linesize[0], picture->data[1], picture->linesize[1],
                                picture->data[2], picture->linesize[2]});
      return true;
    }
    if (!scaler || scalerSource != image.size()) {
      // The conversion alone takes several milliseconds a 1080p frame on one core.
      scaler = FFmpeg::threadedScaler(image.width(), image.height(), AV_PIX_FMT_BGRA, video->width, video->height,
                                      video->pix_fmt, SWS_BILINEAR);
      if (!scaler) return false;
      // Full-range RGB into limited-range BT.709, as the stream says.
      sws_setColorspaceDetails(scaler.get(), sws_getCoefficients(SWS_CS_ITU709), 1, sws_getCoefficients(SWS_CS_ITU709),
                               0, 0, 1 << 16, 1 << 16);
      scalerSource = image.size();
    }
    // The frame interface converts in slices on several threads; the older one uses one.
    auto* pixels = const_cast<std::uint8_t*>(image.constBits());
    if (!FFmpeg::wrapPixels(source.get(), pixels, image.width(), image.height(), static_cast<int>(image.bytesPerLine()),
                            AV_PIX_FMT_BGRA)) {
      return false;
    }
    const bool done = sws_scale_frame(scaler.get(), picture, source.get()) >= 0;
    av_frame_unref(source.get());
    return done;
  }

  void encodeFrame(QueuedFrame& frame) {
    const bool key = !lastKeyTicks || frame.ticks - *lastKeyTicks >= keyTicks;
    if (key && anyFrame) {
      if (!writeHeld(frame.ticks, true) || !closeFragment(frame.ticks, true)) return;
    }
    if (!frame.picture) {
      fail("the picture could not be converted for the video", true);
      return;
    }
    AVFrame* picture = frame.picture.get();
    picture->pts = frame.ticks;
    picture->pict_type = key ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
    if (key) lastKeyTicks = frame.ticks;
    anyFrame = true;
    const bool sent = check(avcodec_send_frame(video.get(), picture), true);
    givePictureBack(std::move(frame.picture));
    if (sent) takeVideoPackets(true);
  }

  // ---- Sound ----

  bool takeSoundPackets(SoundTrack& track, bool tell) {
    for (;;) {
      const int status = avcodec_receive_packet(track.codec.get(), packet.get());
      if (status == AVERROR(EAGAIN) || status == AVERROR_EOF) return true;
      if (!check(status, tell)) return false;
      av_packet_rescale_ts(packet.get(), track.codec->time_base, track.stream->time_base);
      packet->stream_index = track.stream->index;
      const int written = av_write_frame(format, packet.get());
      av_packet_unref(packet.get());
      if (!check(written, tell)) return false;
    }
  }

  // Encodes whole frames of sound from the fifo; with a limit, at most that many samples, and
  // the last frame may then be short.
  bool encodeSound(SoundTrack& track, std::optional<std::int64_t> limit, bool tell) {
    const int frameSize = track.codec->frame_size;
    for (;;) {
      std::int64_t available = av_audio_fifo_size(track.fifo.get());
      if (limit) available = std::min(available, *limit);
      if (available <= 0 || (!limit && available < frameSize)) return true;
      const int count = static_cast<int>(std::min<std::int64_t>(available, frameSize));
      if (av_frame_make_writable(track.frame.get()) < 0) return check(AVERROR(ENOMEM), tell);
      track.frame->nb_samples = count;
      if (av_audio_fifo_read(track.fifo.get(), reinterpret_cast<void**>(track.frame->data), count) < count) {
        return check(AVERROR_BUG, tell);
      }
      track.frame->pts = track.encodedSamples;
      track.encodedSamples += count;
      if (limit) *limit -= count;
      if (!check(avcodec_send_frame(track.codec.get(), track.frame.get()), tell)) return false;
      if (!takeSoundPackets(track, tell)) return false;
    }
  }

  bool putIntoFifo(SoundTrack& track, const float* interleaved, std::int64_t count) {
    // In pieces of one encoder frame, so that a long gap of silence never fills memory.
    std::vector<float> planes(static_cast<std::size_t>(track.channels) * track.codec->frame_size);
    std::int64_t done = 0;
    while (done < count) {
      const auto piece = std::min<std::int64_t>(count - done, track.codec->frame_size);
      std::array<void*, 2> pointers{};
      for (int channel = 0; channel < track.channels; ++channel) {
        float* plane = planes.data() + static_cast<std::size_t>(channel) * track.codec->frame_size;
        for (std::int64_t at = 0; at < piece; ++at) {
          plane[at] = interleaved ? interleaved[(done + at) * track.channels + channel] : 0.0f;
        }
        pointers[static_cast<std::size_t>(channel)] = plane;
      }
      if (av_audio_fifo_write(track.fifo.get(), pointers.data(), static_cast<int>(piece)) < piece) {
        return check(AVERROR(ENOMEM), true);
      }
      track.nextSample += piece;
      done += piece;
      if (!encodeSound(track, std::nullopt, true)) return false;
    }
    return true;
  }

  void encodeSoundPiece(const QueuedSound& piece) {
    auto& slot = sounds[soundIndex(piece.track)];
    if (!slot) return;
    auto& track = *slot;
    const auto count = static_cast<std::int64_t>(piece.samples.size()) / track.channels;
    const auto placement = Vorell::SoundPlacement::place(track.nextSample, piece.ticks, count);
    if (placement.silence > 0 && !putIntoFifo(track, nullptr, placement.silence)) return;
    if (placement.skip < count) {
      putIntoFifo(track, piece.samples.data() + placement.skip * track.channels, count - placement.skip);
    }
  }

  // ---- The writer's thread ----

  void run() {
    pthread_setname_np(pthread_self(), "movie-writer");
    for (;;) {
      QueuedSample sample;
      {
        std::unique_lock guard(lock);
        changed.wait(guard, [&] { return cancelling || finishing || !queue.empty(); });
        if (cancelling || queue.empty()) return;
        sample = std::move(queue.front());
        queue.pop_front();
        if (std::holds_alternative<QueuedFrame>(sample)) {
          --framesQueued;
        } else {
          const auto& sound = std::get<QueuedSound>(sample);
          const auto index = soundIndex(sound.track);
          soundQueued[index] -= static_cast<std::int64_t>(sound.samples.size()) / soundChannels[index];
        }
      }
      changed.notify_all();
      if (failed) continue;
      if (auto* frame = std::get_if<QueuedFrame>(&sample)) {
        encodeFrame(*frame);
      } else {
        encodeSoundPiece(std::get<QueuedSound>(sample));
      }
    }
  }

  // ---- Ending ----

  // Sound beyond the end is left out; what is shorter stays so.
  void endSound(SoundTrack& track, std::int64_t endSample) {
    if (!encodeSound(track, std::max<std::int64_t>(0, endSample - track.encodedSamples), false)) return;
    av_audio_fifo_reset(track.fifo.get());
    if (!check(avcodec_send_frame(track.codec.get(), nullptr), false)) return;
    takeSoundPackets(track, false);
  }

  Outcome end(std::int64_t endNanoseconds) {
    if (!failed && !anyFrame) {
      removeFile();
      return RecordingError::nothingRecorded();
    }
    endNanoseconds = std::max<std::int64_t>(0, endNanoseconds);
    const auto endTicks = Vorell::RecorderTimeline::ticks(endNanoseconds, videoTicksPerSecond);
    const auto endSample = Vorell::RecorderTimeline::ticks(endNanoseconds, Vorell::MovieFormat::soundSampleRate);
    if (!failed) {
      // The last frame lasts until the end; the encoder holds nothing back.
      const bool ended = writeHeld(endTicks, false) && check(avcodec_send_frame(video.get(), nullptr), false) &&
                         takeVideoPackets(false) && writeHeld(endTicks, false);
      if (ended) {
        for (auto& track : sounds) {
          if (track && !failed) endSound(*track, endSample);
        }
      }
      if (!failed) closeFragment(std::max(endTicks, keptTicks), false);
    }
    if (failed) return keepWhatWasWritten();
    // The trailer adds the index of fragments; the movie plays without it, so a file that
    // cannot take it is kept as far as it goes.
    bool indexed = av_write_trailer(format) >= 0;
    if (indexed) {
      avio_flush(io);
      indexed = io->error >= 0 && commit();
    }
    if (!indexed) calls.ftruncate(descriptor, keptBytes);
    closeEverything();
    return Complete{};
  }

  Outcome keepWhatWasWritten() {
    if (keptBytes <= headerBytes) {
      removeFile();
      return RecordingError::cannotWrite(failure.empty() ? RecordingError::unknownReason() : failure);
    }
    calls.ftruncate(descriptor, keptBytes);
    closeEverything();
    return RecordingCutShort{static_cast<double>(keptTicks) / videoTicksPerSecond,
                             failure.empty() ? RecordingError::unknownReason() : failure};
  }

  void removeFile() {
    closeEverything();
    calls.unlink(current.c_str());
  }

  void stopThread(bool cancel) {
    {
      std::lock_guard guard(lock);
      (cancel ? cancelling : finishing) = true;
    }
    changed.notify_all();
    if (thread.joinable()) thread.join();
  }
};

MovieWriter::MovieWriter(std::unique_ptr<Private> d) : d_(std::move(d)) {}

MovieWriter::~MovieWriter() {
  if (d_->thread.joinable()) cancel();
}

std::variant<std::unique_ptr<MovieWriter>, RecordingError> MovieWriter::begin(Settings settings) {
  FFmpeg::quietLibraries();
  if (const auto& missing = FFmpeg::loadLibraries()) return RecordingError::cannotWrite(*missing);
  auto d = std::make_unique<Private>(std::move(settings));
  // The encoder's threads start as it opens, and take the priority of the thread that opens it,
  // as the writer's thread does.
  std::optional<std::string> problem;
  auto* self = d.get();
  runAtLowerPriority(encodingNiceness, [&] {
    problem = self->open();
    if (!problem) self->thread = std::thread([self] { self->run(); });
  });
  if (problem) {
    d->removeFile();
    return RecordingError::cannotWrite(*problem);
  }
  return std::unique_ptr<MovieWriter>(new MovieWriter(std::move(d)));
}

bool MovieWriter::isWriting() const {
  std::lock_guard guard(d_->lock);
  return !d_->failed && !d_->finishing && !d_->cancelling;
}

bool MovieWriter::hasTrack(MovieTrack track) const {
  if (track == MovieTrack::screen) return true;
  return isSound(track) && d_->soundChannels[soundIndex(track)] > 0;
}

bool MovieWriter::isReady(MovieTrack track) const {
  if (!hasTrack(track) || !isWriting()) return false;
  std::lock_guard guard(d_->lock);
  if (track == MovieTrack::screen) return d_->framesQueued < frameQueueLength;
  return d_->soundQueued[soundIndex(track)] < soundQueueSamples;
}

std::int64_t MovieWriter::ticksPerSecond(MovieTrack track) const {
  return track == MovieTrack::screen ? videoTicksPerSecond : Vorell::MovieFormat::soundSampleRate;
}

int MovieWriter::channels(MovieTrack track) const {
  return isSound(track) ? d_->soundChannels[soundIndex(track)] : 0;
}

bool MovieWriter::appendFrame(const QImage& frame, std::int64_t ticks) {
  {
    std::lock_guard guard(d_->lock);
    if (frame.isNull() || d_->failed || d_->finishing || d_->cancelling || d_->framesQueued >= frameQueueLength) {
      ++d_->refused;
      return false;
    }
    // The place is held while the frame is converted.
    ++d_->framesQueued;
  }
  auto picture = d_->converted(frame);
  {
    std::lock_guard guard(d_->lock);
    d_->queue.push_back(QueuedFrame{std::move(picture), ticks});
  }
  d_->changed.notify_all();
  return true;
}

bool MovieWriter::appendSound(MovieTrack track, std::span<const float> samples, std::int64_t ticks) {
  if (!hasTrack(track) || !isSound(track)) return false;
  const auto index = soundIndex(track);
  const int channels = d_->soundChannels[index];
  const auto count = static_cast<std::int64_t>(samples.size()) / channels;
  {
    std::lock_guard guard(d_->lock);
    if (count <= 0 || d_->failed || d_->finishing || d_->cancelling || d_->soundQueued[index] >= soundQueueSamples) {
      ++d_->refused;
      return false;
    }
    d_->queue.push_back(QueuedSound{track, {samples.begin(), samples.begin() + count * channels}, ticks});
    d_->soundQueued[index] += count;
  }
  d_->changed.notify_all();
  return true;
}

bool MovieWriter::waitUntilReady(MovieTrack track, std::chrono::milliseconds longest) const {
  if (!hasTrack(track)) return false;
  std::unique_lock guard(d_->lock);
  return d_->changed.wait_for(guard, longest,
                              [&] {
                                if (d_->failed || d_->finishing || d_->cancelling) return true;
                                return track == MovieTrack::screen
                                           ? d_->framesQueued < frameQueueLength
                                           : d_->soundQueued[soundIndex(track)] < soundQueueSamples;
                              }) &&
         !d_->failed && !d_->finishing && !d_->cancelling;
}

MovieWriter::Outcome MovieWriter::finish(std::int64_t endNanoseconds) {
  if (!d_->thread.joinable()) return RecordingError::cannotWrite(RecordingError::unknownReason());
  d_->stopThread(false);
  return d_->end(endNanoseconds);
}

void MovieWriter::cancel() {
  if (!d_->thread.joinable()) return;
  d_->stopThread(true);
  d_->removeFile();
}

std::filesystem::path MovieWriter::filePath() const {
  return d_->current;
}

const EncoderTuning& MovieWriter::tuning() const {
  return *d_->settings.tuning;
}

std::size_t MovieWriter::refusedCount() const {
  return d_->refused;
}

}  // namespace VorellPlatform
