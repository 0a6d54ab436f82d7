#include "VorellPlatform/Media/FrameGenerator.h"

#include "VorellPlatform/Media/FFmpegHandles.h"
#include "VorellPlatform/Media/FrameConversion.h"
#include "VorellPlatform/Media/MediaInput.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <mutex>
#include <optional>

namespace VorellPlatform {

using Vorell::KeptSpans;
using Vorell::MediaFailure;

namespace {

std::int64_t frameTime(const AVFrame& frame) {
  return frame.best_effort_timestamp != AV_NOPTS_VALUE ? frame.best_effort_timestamp : frame.pts;
}

}  // namespace

struct FrameGenerator::Private {
  Composition composition;
  Settings settings;
  std::atomic<bool> cancelled = false;
  std::atomic<int> decoded = 0;
  std::mutex turn;
  std::optional<MediaInput> input;
  FFmpeg::Codec decoder;
  const AVStream* stream = nullptr;

  // The reader and decoder, made on first use and kept while they work.
  std::optional<MediaFailure> prepare() {
    if (decoder) return std::nullopt;
    auto opened = MediaInput::open(composition.source, &cancelled);
    if (auto* failure = std::get_if<MediaFailure>(&opened)) return *failure;
    input = std::move(std::get<MediaInput>(opened));
    AVFormatContext* format = input->format();
    const auto index = composition.picture->stream;
    // The file must still hold the picture that was looked at when the composition was made.
    if (index >= format->nb_streams || format->streams[index]->codecpar->codec_type != AVMEDIA_TYPE_VIDEO ||
        QSize(format->streams[index]->codecpar->width, format->streams[index]->codecpar->height) !=
            composition.picture->size) {
      input.reset();
      return MediaFailure::damaged();
    }
    stream = format->streams[index];
    decoder = FFmpeg::openDecoder(*stream, 0, false);
    if (!decoder) {
      input.reset();
      return MediaFailure::damaged();
    }
    return std::nullopt;
  }

  void close() {
    decoder.reset();
    input.reset();
    stream = nullptr;
  }

  std::int64_t streamTicks(double seconds) const {
    const double value = seconds / av_q2d(stream->time_base);
    return static_cast<std::int64_t>(std::llround(std::clamp(value, -9e15, 9e15)));
  }

  std::variant<FFmpeg::Frame, MediaFailure> decode(double seconds) {
    const auto place = composition.spans.locate(seconds);
    const auto& span = composition.spans.spans()[place.span];
    const double start = KeptSpans::seconds(span.start);
    const double end = KeptSpans::seconds(span.end);
    const double wanted = place.recordedSeconds;
    // A frame at or after the stretch's end belongs to the cut after it, so the moment at the
    // very end shows the frame before.
    const std::int64_t endTicks = streamTicks(end);
    const std::int64_t exact = std::min(streamTicks(wanted), endTicks - 1);
    const bool tolerant = settings.toleranceBefore > 0 || settings.toleranceAfter > 0;
    const std::int64_t lowest = streamTicks(std::max(wanted - std::max(settings.toleranceBefore, 0.0), start));
    const std::int64_t highest = std::min(streamTicks(wanted + std::max(settings.toleranceAfter, 0.0)), endTicks - 1);

    AVFormatContext* format = input->format();
    const int index = stream->index;
    // The key frame at or before the latest frame the request takes; when that lies before the
    // file's first key frame, the first one.
    const std::int64_t seekTo = tolerant ? highest : exact;
    if (avformat_seek_file(format, index, std::numeric_limits<std::int64_t>::min(), seekTo, seekTo, 0) < 0 &&
        avformat_seek_file(format, index, std::numeric_limits<std::int64_t>::min(), seekTo,
                           std::numeric_limits<std::int64_t>::max(), 0) < 0) {
      return failure();
    }
    avcodec_flush_buffers(decoder.get());

    FFmpeg::Packet packet(av_packet_alloc());
    FFmpeg::Frame frame(av_frame_alloc());
    FFmpeg::Frame shown;
    FFmpeg::Frame after;
    if (!packet || !frame) return MediaFailure::cannotRead(ENOMEM);
    int sent = 0;
    bool sentAtOrBefore = false;
    bool onlyFirst = false;
    const auto receive = [&] {
      while (avcodec_receive_frame(decoder.get(), frame.get()) >= 0) {
        const std::int64_t time = frameTime(*frame);
        if (onlyFirst && !shown) {
          shown.reset(av_frame_clone(frame.get()));
        } else if (time != AV_NOPTS_VALUE && time <= exact) {
          shown.reset(av_frame_clone(frame.get()));
        } else if (!after) {
          after.reset(av_frame_clone(frame.get()));
        }
        av_frame_unref(frame.get());
      }
    };
    for (;;) {
      if (cancelled) return MediaFailure::cancelled();
      const int status = av_read_frame(format, packet.get());
      if (status < 0) {
        if (cancelled) return MediaFailure::cancelled();
        break;
      }
      if (packet->stream_index != index) {
        av_packet_unref(packet.get());
        continue;
      }
      const std::int64_t time = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
      if (sent == 0 && tolerant && (packet->flags & AV_PKT_FLAG_KEY) && time != AV_NOPTS_VALUE && time >= lowest &&
          time <= highest) {
        // A key frame inside the tolerance is the picture: nothing more is decoded.
        onlyFirst = true;
        avcodec_send_packet(decoder.get(), packet.get());
        ++sent;
        av_packet_unref(packet.get());
        break;
      }
      // Every frame shown at or before the moment has been sent once a packet decodes after it.
      const std::int64_t order = packet->dts != AV_NOPTS_VALUE ? packet->dts : time;
      const bool beyond = order != AV_NOPTS_VALUE && order > exact;
      if (beyond && sentAtOrBefore) {
        av_packet_unref(packet.get());
        break;
      }
      if (time != AV_NOPTS_VALUE && time <= exact) sentAtOrBefore = true;
      avcodec_send_packet(decoder.get(), packet.get());
      ++sent;
      av_packet_unref(packet.get());
      receive();
      // Without a frame at or before the moment (it lies before the first frame), the first
      // frame after it is the picture.
      if (beyond) break;
    }
    avcodec_send_packet(decoder.get(), nullptr);
    receive();
    avcodec_flush_buffers(decoder.get());
    decoded = sent;
    if (shown) return std::move(shown);
    if (after) return std::move(after);
    return failure();
  }

  MediaFailure failure() const {
    if (cancelled) return MediaFailure::cancelled();
    if (input && input->readError()) return MediaFailure::cannotRead(input->readError());
    return MediaFailure::damaged();
  }
};

FrameGenerator::FrameGenerator(Composition composition, Settings settings) : d_(std::make_unique<Private>()) {
  d_->composition = std::move(composition);
  d_->settings = settings;
}

FrameGenerator::~FrameGenerator() = default;

std::variant<QImage, MediaFailure> FrameGenerator::imageAt(double seconds) {
  std::lock_guard guard(d_->turn);
  d_->decoded = 0;
  if (d_->cancelled) return MediaFailure::cancelled();
  if (!d_->composition.picture || d_->composition.spans.empty()) return MediaFailure::notAVideo();
  if (auto failure = d_->prepare()) return *failure;
  auto decoded = d_->decode(seconds);
  if (auto* failure = std::get_if<MediaFailure>(&decoded)) {
    // A reader that failed may be stuck where it failed; the next request starts afresh.
    d_->close();
    return *failure;
  }
  const AVFrame& frame = *std::get<FFmpeg::Frame>(decoded);
  const QTransform transform = d_->settings.appliesTransform ? d_->composition.transform : QTransform();
  const QSize size = FrameConversion::fittedSize(QSize(frame.width, frame.height), transform, d_->settings.largest);
  auto image = FrameConversion::toImage(frame, size);
  if (!image) return MediaFailure::damaged();
  return FrameConversion::turned(*image, transform);
}

void FrameGenerator::cancel() {
  d_->cancelled = true;
}

int FrameGenerator::lastDecodedCount() const {
  return d_->decoded;
}

}  // namespace VorellPlatform
