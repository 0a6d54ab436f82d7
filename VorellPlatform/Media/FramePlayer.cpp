#include "VorellPlatform/Media/FramePlayer.h"

#include "VorellCore/Log/Log.h"
#include "VorellPlatform/Media/CompositionSound.h"
#include "VorellPlatform/Media/FFmpegHandles.h"
#include "VorellPlatform/Media/FrameConversion.h"
#include "VorellPlatform/Media/MediaInput.h"

#include "VorellPlatform/Media/FFmpegLibraries.h"

#include <QMetaObject>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace VorellPlatform {

using Vorell::KeptSpans;
using Clock = std::chrono::steady_clock;

namespace {

constexpr std::int64_t unknown = std::numeric_limits<std::int64_t>::min();
// Decoded and scaled frames kept around the playhead, in bytes.
constexpr std::size_t keptBytes = 256u << 20;
// Frames kept ready ahead of the playhead while playing, in seconds, and while paused, in frames.
constexpr double aheadSeconds = 0.5;
constexpr int aheadPaused = 8;
// How long before a cut the stretch after it is started on the second reader.
constexpr double prerollSeconds = 3;

std::int64_t frameTime(const AVFrame& frame) {
  return frame.best_effort_timestamp != AV_NOPTS_VALUE ? frame.best_effort_timestamp : frame.pts;
}

// A frame of the edited timeline: decoded, then scaled to the picture size; `end` is where the
// next frame starts once the reader has seen it. An entry with neither is only a known place.
struct Entry {
  FFmpeg::Frame raw;
  QImage picture;
  std::int64_t end = unknown;
  std::size_t bytes = 0;
};

// Where the kept stretches lie in the picture stream's own ticks: on the recording (start, end)
// and on the edited timeline (edited start).
struct Geometry {
  AVRational timeBase{1, 1};
  std::vector<std::int64_t> start, end, editedStart;
  std::int64_t total = 0;
  std::int64_t period = 1;

  std::int64_t key(double seconds) const {
    const double value = seconds / av_q2d(timeBase);
    return static_cast<std::int64_t>(std::llround(std::clamp(value, -9e15, 9e15)));
  }
  double seconds(std::int64_t key) const { return static_cast<double>(key) * av_q2d(timeBase); }
  std::size_t spanOf(std::int64_t key) const {
    const auto after = std::upper_bound(editedStart.begin(), editedStart.end(), key);
    return after == editedStart.begin() ? 0 : static_cast<std::size_t>(after - editedStart.begin() - 1);
  }
  std::int64_t editedEnd(std::size_t span) const { return editedStart[span] + end[span] - start[span]; }
  std::int64_t recorded(std::int64_t key) const {
    const std::size_t span = spanOf(key);
    return start[span] + std::max<std::int64_t>(0, key - editedStart[span]);
  }
};

// A reader and decoder of the picture track, positioned in one kept stretch.
struct Reader {
  std::optional<MediaInput> input;
  FFmpeg::Codec decoder;
  AVStream* stream = nullptr;
  bool inSpan = false;
  std::size_t span = 0;
  bool spanDone = true;
  bool fromSpanStart = false;
  bool handedAny = false;
  bool draining = false;
  // The last decoded picture time, or the key frame the reading starts from.
  std::int64_t position = unknown;
  // The moment the reader was last put at, and the first picture time decoded after.
  std::int64_t placedFor = unknown;
  std::int64_t firstAfterPlacing = unknown;
  // The last frame at or before the stretch's start, shown at its start.
  FFmpeg::Frame pending;
  // The last frame handed out, and one not kept because it lay before the window.
  std::int64_t lastKey = unknown;
  FFmpeg::Frame heldBack;
  std::int64_t heldBackKey = unknown;

  std::int64_t keyFrameBefore(std::int64_t time) const {
    const AVIndexEntry* entry = avformat_index_get_entry_from_timestamp(stream, time, AVSEEK_FLAG_BACKWARD);
    return entry ? entry->timestamp : unknown;
  }
};

std::size_t frameBytes(const AVFrame& frame) {
  const int size = av_image_get_buffer_size(static_cast<AVPixelFormat>(frame.format), frame.width, frame.height, 1);
  return static_cast<std::size_t>(std::max(size, 0)) + sizeof(Entry);
}

bool turnsQuarter(const QTransform& transform) {
  return std::abs(transform.m12()) > std::abs(transform.m11());
}

}  // namespace

struct FramePlayer::Private {
  FramePlayer* owner = nullptr;
  QTimer ticker;
  double rate = 0;
  // The picture the main thread was last told of: each one reaches it with its own signal.
  QImage announced;

  mutable std::mutex lock;
  std::condition_variable wake;
  bool stopping = false;
  std::thread decoding;
  std::thread scaling;
  std::thread showing;

  // What the main thread asked for.
  unsigned long long generation = 0;
  std::optional<Composition> composition;
  QSize wantedSize;
  unsigned long long sizeGeneration = 0;
  bool playing = false;
  unsigned long long session = 0;
  double time = 0;
  double anchorSeconds = 0;
  Clock::time_point anchorTime;
  std::shared_ptr<CompositionSound> sound;

  // What the decoding thread found and made.
  std::optional<Geometry> geometry;
  // The decoding thread's own copy, read without the lock.
  Geometry working;
  std::map<std::int64_t, Entry> frames;
  std::size_t bytes = 0;
  std::vector<std::pair<std::int64_t, std::int64_t>> unreadable;

  // What is on show.
  QImage picture;
  std::int64_t shownKey = unknown;
  unsigned long long shownGeneration = 0;
  unsigned long long shownSizeGeneration = 0;
  std::int64_t dropsCountedFrom = unknown;
  bool endTold = false;
  std::atomic<long long> dropped = 0;
  // The frame on show when the next one was last found not ready at its moment.
  std::int64_t unreadyAfter = unknown;
  std::atomic<long long> unready = 0;

  // ---- Shared state, under `lock`.

  double clockLocked() const {
    if (!playing) return time;
    double seconds = sound ? sound->heardSeconds()
                           : anchorSeconds + std::chrono::duration<double>(Clock::now() - anchorTime).count();
    if (composition) seconds = std::min(seconds, composition->durationSeconds());
    return seconds;
  }

  // The key of the moment the pictures are for: the last frame at the very end.
  std::int64_t playheadKey() const {
    const std::int64_t key = geometry->key(clockLocked());
    return std::clamp<std::int64_t>(key, 0, std::max<std::int64_t>(0, geometry->total - 1));
  }

  std::map<std::int64_t, Entry>::iterator covering(std::int64_t key) {
    auto found = frames.upper_bound(key);
    if (found == frames.begin()) return frames.end();
    --found;
    if (found->second.end == unknown || key >= found->second.end) return frames.end();
    return found;
  }

  bool isUnreadable(std::int64_t key) const {
    return std::any_of(unreadable.begin(), unreadable.end(),
                       [key](const auto& range) { return key >= range.first && key < range.second; });
  }

  bool isReady(const Entry& entry) const { return !entry.picture.isNull(); }

  QSize pictureSize() const {
    if (!wantedSize.isEmpty()) return wantedSize;
    if (!composition || !composition->picture) return {};
    return composition->transform.mapRect(QRectF(QPointF(), QSizeF(composition->picture->size))).size().toSize();
  }

  std::size_t largestFrameBytes() const {
    const QSize shown = pictureSize();
    std::size_t largest = static_cast<std::size_t>(std::max(shown.width(), 1)) * std::max(shown.height(), 1) * 4;
    if (composition && composition->picture) {
      const QSize stored = composition->picture->size;
      largest = std::max(largest, static_cast<std::size_t>(stored.width()) * stored.height() * 3 / 2);
    }
    return largest + sizeof(Entry);
  }

  // Room for a dozen frames at least, so frames of a very large video are not let go as soon as
  // they are read.
  std::size_t capBytes() const { return std::max(keptBytes, largestFrameBytes() * 12); }
  int keptFrames() const { return static_cast<int>(capBytes() / largestFrameBytes()); }

  // A third of what is kept at most, so frames read ahead never push out those about to show.
  int aheadFrames() const {
    if (!playing) return aheadPaused;
    const int wanted = static_cast<int>(std::ceil(aheadSeconds / geometry->seconds(geometry->period)));
    return std::clamp(wanted, 4, std::max(4, keptFrames() / 3));
  }

  int behindFrames() const { return std::max<int>(2, keptFrames() - aheadFrames() - 2); }

  void erase(std::map<std::int64_t, Entry>::iterator entry) {
    bytes -= entry->second.bytes;
    frames.erase(entry);
  }

  // Lets go of the frames farthest from the playhead (while playing, those behind it first).
  void trim() {
    if (!geometry) return;
    const std::int64_t head = playheadKey();
    const std::size_t cap = capBytes();
    while (bytes > cap && frames.size() > 1) {
      auto first = frames.begin();
      auto last = std::prev(frames.end());
      const bool firstBehind = first->first < head && (first->second.end == unknown || first->second.end <= head);
      if (playing && firstBehind) {
        erase(first);
      } else if (head - first->first > last->first - head) {
        erase(first);
      } else {
        erase(last);
      }
    }
  }

  void resetShown() {
    picture = QImage();
    shownKey = unknown;
    dropsCountedFrom = unknown;
  }

  // Starts over on another composition, or on none: every frame made goes, and the workers see a
  // new generation. Runs with the lock held; the sound is handed back, to be let go outside it.
  std::shared_ptr<CompositionSound> startOver(std::optional<Composition> next) {
    ++generation;
    composition = std::move(next);
    geometry.reset();
    frames.clear();
    bytes = 0;
    unreadable.clear();
    playing = false;
    auto released = std::move(sound);
    time = 0;
    resetShown();
    announced = QImage();
    wake.notify_all();
    return released;
  }

  // Frames passed over between two shown while playing.
  long long framesBetween(std::int64_t from, std::int64_t to) const {
    long long passed = 0;
    std::int64_t at = from;
    for (int guard = 0; guard < 10'000; ++guard) {
      const auto entry = frames.find(at);
      if (entry == frames.end() || entry->second.end == unknown) break;
      at = entry->second.end;
      if (at >= to) return passed;
      ++passed;
    }
    return passed + std::max<long long>(0, std::llround(double(to - at) / double(geometry->period)));
  }

  // ---- Work of the decoding thread.

  struct Work {
    enum class Kind { none, read, convert } kind = Kind::none;
    std::int64_t key = 0;
    // Frames from here on are kept by a read.
    std::int64_t window = 0;
    bool preroll = false;
  };

  // The first thing `count` frames from the one on show at `from` need of the reading thread (a
  // read at the first place not known) or of the scaling thread (a decoded frame to scale).
  std::optional<Work> chainWork(std::int64_t from, int count, std::int64_t firstWindow, bool preroll, bool reading) {
    std::int64_t at = from;
    for (int index = 0; index < count; ++index) {
      if (at >= geometry->total || isUnreadable(at)) return std::nullopt;
      const auto entry = covering(at);
      const std::int64_t window = index == 0 ? firstWindow : at;
      if (entry == frames.end() || (!isReady(entry->second) && !entry->second.raw)) {
        if (!reading) return std::nullopt;
        return Work{Work::Kind::read, at, window, preroll};
      }
      if (!reading && !isReady(entry->second)) return Work{Work::Kind::convert, entry->first, 0, preroll};
      at = entry->second.end;
    }
    return std::nullopt;
  }

  // Reading and scaling run on threads of their own, so the decoder's next frame and the scaling
  // of the last one share the cores.
  Work nextWork(bool reading) {
    if (!geometry) return {};
    const std::int64_t head = playheadKey();
    const std::int64_t behind = playing ? geometry->period : behindFrames() * geometry->period;
    if (auto work = chainWork(head, aheadFrames() + 1, head - behind, false, reading)) return *work;
    if (playing) {
      const std::size_t span = geometry->spanOf(head);
      if (span + 1 < geometry->start.size()) {
        const std::int64_t next = geometry->editedStart[span + 1];
        if (geometry->seconds(next - head) <= prerollSeconds) {
          // Enough to play on while the reader that took them reads on after the cut.
          if (auto work = chainWork(next, std::max(4, aheadFrames() / 2), next, true, reading)) return *work;
        }
      }
      return {};
    }
    if (reading) return {};
    // Paused: the kept frames behind the playhead are scaled too, nearest first, so a step back
    // finds its picture ready.
    auto entry = covering(head);
    for (int index = 0; entry != frames.end() && entry != frames.begin() && index < behindFrames(); ++index) {
      const auto before = std::prev(entry);
      if (before->second.end != entry->first) break;
      entry = before;
      if (!isReady(entry->second) && entry->second.raw) return Work{Work::Kind::convert, entry->first, 0, false};
    }
    return {};
  }

  // Called with the lock held by the thread that decodes.
  void keep(std::int64_t key, const AVFrame& frame, std::int64_t end) {
    const auto entry = frames.try_emplace(key).first;
    if (end != unknown && entry->second.end == unknown) entry->second.end = end;
    if (isReady(entry->second) || entry->second.raw) return;
    entry->second.raw.reset(av_frame_clone(&frame));
    if (!entry->second.raw) return;
    bytes -= entry->second.bytes;
    entry->second.bytes = frameBytes(frame);
    bytes += entry->second.bytes;
  }

  void setEnd(std::int64_t key, std::int64_t end) {
    if (key == unknown) return;
    const auto entry = frames.find(key);
    if (entry != frames.end() && entry->second.end == unknown) entry->second.end = end;
  }

  // A frame of the stretch the reader is in, at its place on the edited timeline.
  void handOut(Reader& reader, FFmpeg::Frame frame, std::int64_t key, std::int64_t window,
               unsigned long long forGeneration) {
    std::lock_guard guard(lock);
    if (forGeneration != generation) return;
    setEnd(reader.lastKey, key);
    if (key < window) {
      reader.heldBack = std::move(frame);
      reader.heldBackKey = key;
    } else {
      if (reader.heldBack && reader.heldBackKey < key) keep(reader.heldBackKey, *reader.heldBack, key);
      reader.heldBack.reset();
      keep(key, *frame, unknown);
    }
    reader.lastKey = key;
    reader.handedAny = true;
    trim();
    wake.notify_all();
  }

  void finishSpan(Reader& reader, std::int64_t window, unsigned long long forGeneration) {
    const Geometry& shape = working;
    if (reader.pending)
      handOut(reader, std::move(reader.pending), shape.editedStart[reader.span], window, forGeneration);
    const std::int64_t end = shape.editedEnd(reader.span);
    std::lock_guard guard(lock);
    reader.spanDone = true;
    if (forGeneration != generation) return;
    if (reader.heldBack && window < end) keep(reader.heldBackKey, *reader.heldBack, end);
    reader.heldBack.reset();
    setEnd(reader.lastKey, end);
    trim();
    wake.notify_all();
  }

  void takeFrame(Reader& reader, FFmpeg::Frame frame, std::int64_t window, unsigned long long forGeneration) {
    const Geometry& shape = working;
    const std::int64_t shown = frameTime(*frame);
    if (shown == AV_NOPTS_VALUE) return;
    reader.position = shown;
    if (reader.firstAfterPlacing == unknown) reader.firstAfterPlacing = shown;
    const std::size_t span = reader.span;
    const std::int64_t start = shape.start[span];
    if (shown >= shape.end[span]) {
      finishSpan(reader, window, forGeneration);
      return;
    }
    if (shown <= start) {
      reader.pending = std::move(frame);
      return;
    }
    const std::int64_t offset = shape.editedStart[span];
    if (reader.pending) {
      handOut(reader, std::move(reader.pending), offset, window, forGeneration);
    } else if (reader.fromSpanStart && !reader.handedAny) {
      // Nothing lies before the stretch's start in the file: its first frame is shown from it.
      handOut(reader, std::move(frame), offset, window, forGeneration);
      return;
    }
    handOut(reader, std::move(frame), offset + shown - start, window, forGeneration);
  }

  bool open(Reader& reader, const Composition& source) {
    auto opened = MediaInput::open(source.source);
    if (!std::holds_alternative<MediaInput>(opened)) return false;
    reader.input = std::move(std::get<MediaInput>(opened));
    AVFormatContext* format = reader.input->format();
    const auto index = source.picture->stream;
    // The file must still hold the picture that was looked at when the composition was made.
    if (index >= format->nb_streams || format->streams[index]->codecpar->codec_type != AVMEDIA_TYPE_VIDEO ||
        QSize(format->streams[index]->codecpar->width, format->streams[index]->codecpar->height) !=
            source.picture->size) {
      reader.input.reset();
      return false;
    }
    for (unsigned other = 0; other < format->nb_streams; ++other) {
      if (other != index) format->streams[other]->discard = AVDISCARD_ALL;
    }
    reader.stream = format->streams[index];
    reader.decoder = FFmpeg::openDecoder(*reader.stream, std::clamp(av_cpu_count(), 1, 4), false);
    if (!reader.decoder) reader.input.reset();
    return reader.decoder != nullptr;
  }

  bool canContinue(const Reader& reader, std::size_t span, std::int64_t recorded) const {
    if (!reader.decoder || !reader.inSpan || reader.span != span || reader.spanDone) return false;
    if (reader.position != unknown && reader.position > recorded) return false;
    // A reader on its way to where it was put reads on: the index's key frames are decoding
    // times, which lie before the picture times when frames are reordered.
    if (reader.position == unknown || reader.position < reader.placedFor) return true;
    const std::int64_t key = reader.keyFrameBefore(recorded);
    return key == unknown || key <= reader.position;
  }

  bool place(Reader& reader, std::size_t span, std::int64_t recorded) {
    AVFormatContext* format = reader.input->format();
    const int index = reader.stream->index;
    if (avformat_seek_file(format, index, std::numeric_limits<std::int64_t>::min(), recorded, recorded, 0) < 0 &&
        avformat_seek_file(format, index, std::numeric_limits<std::int64_t>::min(), recorded,
                           std::numeric_limits<std::int64_t>::max(), 0) < 0) {
      return false;
    }
    avcodec_flush_buffers(reader.decoder.get());
    reader.inSpan = true;
    reader.span = span;
    reader.spanDone = reader.draining = reader.handedAny = false;
    reader.fromSpanStart = recorded <= working.start[span];
    reader.position = reader.firstAfterPlacing = unknown;
    reader.placedFor = recorded;
    reader.pending.reset();
    reader.heldBack.reset();
    reader.lastKey = reader.heldBackKey = unknown;
    return true;
  }

  // Decodes until a frame is handed out or the stretch ends.
  void readOn(Reader& reader, std::int64_t window, unsigned long long forGeneration) {
    FFmpeg::Packet packet(av_packet_alloc());
    FFmpeg::Frame frame(av_frame_alloc());
    if (!packet || !frame) return;
    AVCodecContext* decoder = reader.decoder.get();
    for (int sent = 0; sent < 10'000 && !reader.spanDone; ++sent) {
      bool tookAny = false;
      for (;;) {
        const int received = avcodec_receive_frame(decoder, frame.get());
        if (received < 0) {
          if (received != AVERROR(EAGAIN)) {
            finishSpan(reader, window, forGeneration);
            return;
          }
          break;
        }
        takeFrame(reader, FFmpeg::Frame(av_frame_clone(frame.get())), window, forGeneration);
        av_frame_unref(frame.get());
        tookAny = true;
        if (reader.spanDone) return;
      }
      if (tookAny) return;
      if (reader.draining) {
        finishSpan(reader, window, forGeneration);
        return;
      }
      if (av_read_frame(reader.input->format(), packet.get()) < 0) {
        reader.draining = true;
        avcodec_send_packet(decoder, nullptr);
        continue;
      }
      // A damaged packet is passed over; the decoder hides what it can of the gap.
      if (packet->stream_index == reader.stream->index) avcodec_send_packet(decoder, packet.get());
      av_packet_unref(packet.get());
    }
  }

  // Scales a decoded frame to fill the picture size, cut to it, turned as the movie shows it.
  static QImage scaled(const AVFrame& source, QSize shown, const QTransform& transform, SwsContext*& scaler) {
    if (shown.isEmpty() || source.width <= 0 || source.height <= 0) return {};
    const QSize target = turnsQuarter(transform) ? shown.transposed() : shown;
    FFmpeg::Frame frame(av_frame_clone(&source));
    if (!frame) return {};
    const double scale = std::max(double(target.width()) / frame->width, double(target.height()) / frame->height);
    const int keptWidth = std::clamp(static_cast<int>(std::ceil(target.width() / scale)), 1, frame->width);
    const int keptHeight = std::clamp(static_cast<int>(std::ceil(target.height() / scale)), 1, frame->height);
    frame->crop_left = static_cast<std::size_t>(((frame->width - keptWidth) / 2) & ~1);
    frame->crop_right = static_cast<std::size_t>(frame->width - keptWidth) - frame->crop_left;
    frame->crop_top = static_cast<std::size_t>(((frame->height - keptHeight) / 2) & ~1);
    frame->crop_bottom = static_cast<std::size_t>(frame->height - keptHeight) - frame->crop_top;
    if (av_frame_apply_cropping(frame.get(), AV_FRAME_CROP_UNALIGNED) < 0) return {};
    SwsContext* before = scaler;
    scaler = sws_getCachedContext(scaler, frame->width, frame->height, static_cast<AVPixelFormat>(frame->format),
                                  target.width(), target.height(), AV_PIX_FMT_BGRA, SWS_FAST_BILINEAR, nullptr, nullptr,
                                  nullptr);
    if (!scaler) return {};
    if (scaler != before) {
      const int range = frame->color_range == AVCOL_RANGE_JPEG ? 1 : 0;
      const int* coefficients =
          sws_getCoefficients(frame->colorspace == AVCOL_SPC_BT709 ? SWS_CS_ITU709 : SWS_CS_DEFAULT);
      sws_setColorspaceDetails(scaler, coefficients, range, coefficients, 1, 0, 1 << 16, 1 << 16);
    }
    QImage image(target, QImage::Format_RGB32);
    if (image.isNull()) return {};
    std::uint8_t* planes[4] = {image.bits(), nullptr, nullptr, nullptr};
    const int strides[4] = {static_cast<int>(image.bytesPerLine()), 0, 0, 0};
    if (sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, planes, strides) <= 0) return {};
    return FrameConversion::turned(image, transform);
  }

  void scaleLoop() {
    SwsContext* scaler = nullptr;
    std::unique_lock guard(lock);
    for (;;) {
      if (stopping) break;
      const Work work = nextWork(false);
      if (work.kind != Work::Kind::convert) {
        wake.wait_for(guard, std::chrono::milliseconds(playing ? 20 : 1000));
        continue;
      }
      const unsigned long long forGeneration = generation;
      const auto entry = frames.find(work.key);
      FFmpeg::Frame raw(av_frame_clone(entry->second.raw.get()));
      const QSize size = pictureSize();
      const unsigned long long forSize = sizeGeneration;
      const QTransform transform = composition->transform;
      guard.unlock();
      QImage image = raw ? scaled(*raw, size, transform, scaler) : QImage();
      guard.lock();
      const auto still = frames.find(work.key);
      if (forGeneration == generation && forSize == sizeGeneration && still != frames.end() && still->second.raw) {
        bytes -= still->second.bytes;
        still->second.raw.reset();
        still->second.picture = image;
        still->second.bytes = static_cast<std::size_t>(image.sizeInBytes()) + sizeof(Entry);
        bytes += still->second.bytes;
        if (image.isNull()) unreadable.emplace_back(work.key, work.key + 1);
        trim();
        wake.notify_all();
      }
    }
    sws_freeContext(scaler);
  }

  void decodeLoop() {
    unsigned long long ready = ~0ull;
    std::optional<Composition> source;
    Reader readers[2];
    int main = 0;
    std::unique_lock guard(lock);
    for (;;) {
      if (stopping) break;
      if (generation != ready) {
        ready = generation;
        source = composition;
        geometry.reset();
        guard.unlock();
        for (auto& reader : readers) reader = Reader();
        std::optional<Geometry> shape;
        if (source && source->picture && !source->spans.empty() && open(readers[0], *source) &&
            open(readers[1], *source)) {
          shape = makeGeometry(*source, *readers[0].stream);
        } else if (source) {
          Vorell::logError("player: the video could not be read");
        }
        guard.lock();
        if (shape) working = *shape;
        if (generation == ready) geometry = shape;
        wake.notify_all();
        continue;
      }
      const Work work = nextWork(true);
      if (work.kind != Work::Kind::read) {
        wake.wait_for(guard, std::chrono::milliseconds(playing ? 20 : 1000));
        continue;
      }
      const unsigned long long forGeneration = generation;
      const Geometry& shape = working;
      guard.unlock();
      const std::size_t span = shape.spanOf(work.key);
      const std::int64_t recorded = shape.recorded(work.key);
      int chosen = work.preroll ? 1 - main : main;
      if (canContinue(readers[1 - chosen], span, recorded)) chosen = 1 - chosen;
      if (!work.preroll) main = chosen;
      Reader& reader = readers[chosen];
      bool readable = true;
      // Put at this very moment before and already past it: the file has no frame for it.
      const bool overshot = reader.inSpan && reader.span == span && reader.placedFor == recorded &&
                            !reader.fromSpanStart && reader.firstAfterPlacing != unknown &&
                            reader.firstAfterPlacing > recorded;
      if (!overshot && !canContinue(reader, span, recorded)) readable = place(reader, span, recorded);
      if (readable && !overshot) readOn(reader, work.window, forGeneration);
      guard.lock();
      if (forGeneration != generation) continue;
      if (overshot) {
        // Up to the next frame there is nothing to show; the moments after it still play.
        const auto next = frames.upper_bound(work.key);
        unreadable.emplace_back(work.key, next != frames.end() ? next->first : shape.editedEnd(span));
      } else if (!readable || (reader.spanDone && covering(work.key) == frames.end())) {
        // Nothing in the file shows this moment (a file cut short): it is not asked for again.
        unreadable.emplace_back(work.key, shape.editedEnd(span));
      }
    }
  }

  static Geometry makeGeometry(const Composition& source, const AVStream& stream) {
    Geometry shape;
    shape.timeBase = stream.time_base;
    const AVRational ticks{1, KeptSpans::ticksPerSecond};
    const auto& spans = source.spans;
    for (std::size_t index = 0; index < spans.spans().size(); ++index) {
      const auto& span = spans.spans()[index];
      const std::int64_t edited = av_rescale_q(spans.editedStart(index), ticks, shape.timeBase);
      const std::int64_t editedEnd = av_rescale_q(spans.editedStart(index) + span.length(), ticks, shape.timeBase);
      const std::int64_t start = av_rescale_q(span.start, ticks, shape.timeBase);
      shape.editedStart.push_back(edited);
      shape.start.push_back(start);
      // The end follows from the next stretch's edited start, so the stretches meet exactly.
      shape.end.push_back(start + editedEnd - edited);
      shape.total = editedEnd;
    }
    const double rate = source.picture->frameRate > 0 ? source.picture->frameRate : 30;
    shape.period = std::max<std::int64_t>(1, shape.key(1.0 / rate));
    return shape;
  }

  // ---- Work of the showing thread.

  void showLoop() {
    std::unique_lock guard(lock);
    for (;;) {
      if (stopping) return;
      if (!geometry) {
        wake.wait(guard);
        continue;
      }
      const std::int64_t head = playheadKey();
      const auto entry = covering(head);
      // The next frame missing at its moment is the reading's fault, not a late wake-up's.
      if (playing && dropsCountedFrom != unknown && shownKey != unreadyAfter &&
          (entry == frames.end() || !isReady(entry->second))) {
        ++unready;
        unreadyAfter = shownKey;
      }
      if (entry != frames.end() && isReady(entry->second) &&
          (entry->first != shownKey || shownGeneration != generation || shownSizeGeneration != sizeGeneration)) {
        if (playing && dropsCountedFrom != unknown && entry->first > dropsCountedFrom) {
          dropped += framesBetween(dropsCountedFrom, entry->first);
        }
        picture = entry->second.picture;
        shownKey = entry->first;
        shownGeneration = generation;
        shownSizeGeneration = sizeGeneration;
        if (playing) dropsCountedFrom = shownKey;
        FramePlayer* player = owner;
        QMetaObject::invokeMethod(
            player, [player, shown = picture, made = generation] { player->announce(shown, made); },
            Qt::QueuedConnection);
        wake.notify_all();
      }
      if (playing && !endTold && clockLocked() >= composition->durationSeconds()) {
        endTold = true;
        FramePlayer* player = owner;
        const unsigned long long ended = session;
        QMetaObject::invokeMethod(
            player, [player, ended] { player->reachEnd(ended); }, Qt::QueuedConnection);
      }
      if (!playing) {
        wake.wait(guard);
        continue;
      }
      // Up at the next frame's moment, and often enough to follow the sound's clock.
      double wait = 0.005;
      if (entry != frames.end() && entry->second.end != unknown) {
        wait = std::clamp(geometry->seconds(entry->second.end - head), 0.001, 0.005);
      }
      wake.wait_for(guard, std::chrono::duration<double>(wait));
    }
  }

  // ---- Main thread.

  std::shared_ptr<CompositionSound> startClock(double from) {
    anchorSeconds = from;
    anchorTime = Clock::now();
    dropsCountedFrom = unknown;
    endTold = false;
    std::shared_ptr<CompositionSound> old = std::move(sound);
    if (composition && !composition->sounds.empty()) sound = std::make_shared<CompositionSound>(*composition, from);
    return old;
  }
};

std::unique_ptr<CompositionPlayer> CompositionPlayer::make() {
  return std::make_unique<FramePlayer>();
}

FramePlayer::FramePlayer() : d_(std::make_unique<Private>()) {
  FFmpeg::quietLibraries();
  d_->owner = this;
  d_->ticker.setInterval(static_cast<int>(std::lround(tickSeconds * 1000)));
  d_->ticker.setTimerType(Qt::PreciseTimer);
  connect(&d_->ticker, &QTimer::timeout, this, [this] { emit ticked(currentSeconds()); });
  d_->decoding = std::thread([d = d_.get()] { d->decodeLoop(); });
  d_->scaling = std::thread([d = d_.get()] { d->scaleLoop(); });
  d_->showing = std::thread([d = d_.get()] { d->showLoop(); });
}

FramePlayer::~FramePlayer() {
  std::shared_ptr<CompositionSound> sound;
  {
    std::lock_guard guard(d_->lock);
    d_->stopping = true;
    sound = std::move(d_->sound);
    d_->wake.notify_all();
  }
  d_->decoding.join();
  d_->scaling.join();
  d_->showing.join();
}

void FramePlayer::setComposition(const Composition& composition) {
  if (composition.spans.empty() || !composition.picture) {
    clear();
    return;
  }
  std::shared_ptr<CompositionSound> sound;
  {
    std::lock_guard guard(d_->lock);
    d_->dropped = 0;
    d_->unready = 0;
    d_->unreadyAfter = unknown;
    sound = d_->startOver(composition);
  }
  setRate(0);
  emit pictureChanged();
  emit ticked(0);
}

void FramePlayer::clear() {
  std::shared_ptr<CompositionSound> sound;
  {
    std::lock_guard guard(d_->lock);
    sound = d_->startOver(std::nullopt);
  }
  setRate(0);
  emit pictureChanged();
}

bool FramePlayer::hasComposition() const {
  std::lock_guard guard(d_->lock);
  return d_->composition.has_value();
}

double FramePlayer::rate() const {
  return d_->rate;
}

void FramePlayer::play() {
  {
    std::lock_guard guard(d_->lock);
    if (!d_->composition || d_->playing) return;
    d_->playing = true;
    ++d_->session;
    d_->startClock(d_->time);
    d_->wake.notify_all();
  }
  setRate(1);
}

void FramePlayer::pause() {
  std::shared_ptr<CompositionSound> sound;
  {
    std::lock_guard guard(d_->lock);
    if (d_->playing) {
      d_->time = d_->clockLocked();
      d_->playing = false;
      sound = std::move(d_->sound);
      d_->wake.notify_all();
    }
  }
  setRate(0);
}

void FramePlayer::seek(double seconds) {
  std::shared_ptr<CompositionSound> sound;
  double target = 0;
  {
    std::lock_guard guard(d_->lock);
    if (!d_->composition) return;
    target = std::isfinite(seconds) ? std::clamp(seconds, 0.0, d_->composition->durationSeconds()) : 0.0;
    d_->time = target;
    if (d_->playing) sound = d_->startClock(target);
    d_->wake.notify_all();
  }
  emit ticked(target);
}

void FramePlayer::stepFrames(int count) {
  if (count == 0 || !hasComposition()) return;
  pause();
  double target = 0;
  {
    std::lock_guard guard(d_->lock);
    const double period =
        d_->composition->picture->frameRate > 0 ? 1.0 / d_->composition->picture->frameRate : 1.0 / 30;
    target = d_->time + count * period;
    if (d_->geometry) {
      // From the frame on show to its neighbours, when they are known: frames need not be evenly apart.
      auto entry = d_->covering(d_->playheadKey());
      for (int step = 0; entry != d_->frames.end() && step < std::abs(count); ++step) {
        if (count > 0) {
          entry = d_->covering(entry->second.end);
        } else if (entry == d_->frames.begin() || std::prev(entry)->second.end != entry->first) {
          entry = d_->frames.end();
        } else {
          entry = std::prev(entry);
        }
        if (step == std::abs(count) - 1 && entry != d_->frames.end()) target = d_->geometry->seconds(entry->first);
      }
    }
  }
  seek(target);
}

double FramePlayer::currentSeconds() const {
  std::lock_guard guard(d_->lock);
  return d_->clockLocked();
}

QImage FramePlayer::currentPicture() const {
  return d_->announced;
}

void FramePlayer::announce(const QImage& picture, unsigned long long generation) {
  // The generation is written on this thread only.
  if (generation != d_->generation) return;
  d_->announced = picture;
  emit pictureChanged();
}

void FramePlayer::setPictureSize(QSize pixels) {
  std::lock_guard guard(d_->lock);
  if (pixels == d_->wantedSize) return;
  d_->wantedSize = pixels;
  ++d_->sizeGeneration;
  // The decoded frames stay; their scaled pictures are made again at the new size.
  for (auto entry = d_->frames.begin(); entry != d_->frames.end();) {
    if (!entry->second.picture.isNull()) {
      d_->bytes -= entry->second.bytes;
      entry->second.picture = QImage();
      entry->second.bytes = sizeof(Entry);
      d_->bytes += entry->second.bytes;
    }
    ++entry;
  }
  d_->wake.notify_all();
}

long long FramePlayer::droppedFrames() const {
  return d_->dropped;
}

long long FramePlayer::framesNotReadyInTime() const {
  return d_->unready;
}

void FramePlayer::reachEnd(unsigned long long session) {
  std::shared_ptr<CompositionSound> sound;
  {
    std::lock_guard guard(d_->lock);
    if (!d_->playing || d_->session != session) return;
    d_->time = d_->composition->durationSeconds();
    d_->playing = false;
    sound = std::move(d_->sound);
    d_->wake.notify_all();
  }
  setRate(0);
}

void FramePlayer::setRate(double rate) {
  if (rate == d_->rate) return;
  d_->rate = rate;
  if (rate != 0) {
    d_->ticker.start();
  } else {
    d_->ticker.stop();
  }
  emit rateChanged(rate);
  emit ticked(currentSeconds());
}

}  // namespace VorellPlatform
