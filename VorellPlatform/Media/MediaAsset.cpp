#include "VorellPlatform/Media/MediaAsset.h"

#include "VorellPlatform/Media/FFmpegHandles.h"
#include "VorellPlatform/Media/MediaInput.h"

#include "VorellPlatform/Media/FFmpegLibraries.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace VorellPlatform {

using Vorell::MediaFailure;

namespace {

constexpr int mostChannels = 8;
constexpr int highestSampleRate = 384'000;

bool isPicture(const AVStream& stream) {
  // A cover picture is a picture track of one frame, not the movie's picture.
  return stream.codecpar->codec_type == AVMEDIA_TYPE_VIDEO && !(stream.disposition & AV_DISPOSITION_ATTACHED_PIC);
}

// The end of a track in seconds: the whole track as its header gives it, or, when the file ends
// before its last samples (a crash, a partial copy), the time of the first sample not in the file.
double trackEnd(AVStream& stream, std::int64_t fileSize) {
  const double base = av_q2d(stream.time_base);
  const int count = avformat_index_get_entries_count(&stream);
  for (int index = 0; index < count; ++index) {
    const AVIndexEntry* entry = avformat_index_get_entry(&stream, index);
    if (entry->flags & AVINDEX_DISCARD_FRAME) continue;
    if (entry->pos < 0 || entry->pos + entry->size > fileSize) {
      return std::max(0.0, static_cast<double>(entry->timestamp) * base);
    }
  }
  if (count == 0) return 0;
  const double start = stream.start_time != AV_NOPTS_VALUE ? static_cast<double>(stream.start_time) * base : 0;
  if (stream.duration != AV_NOPTS_VALUE && stream.duration > 0) {
    return std::max(0.0, start + static_cast<double>(stream.duration) * base);
  }
  const AVIndexEntry* last = avformat_index_get_entry(&stream, count - 1);
  return std::max(0.0, static_cast<double>(last->timestamp) * base);
}

// The rate the frames come at: the most common distance between them, which a recording of a
// still screen (a frame a second while nothing moves) does not spoil as an average would.
double frameRateOf(AVStream& stream) {
  constexpr int looked = 600;
  const int count = std::min(avformat_index_get_entries_count(&stream), looked);
  std::map<std::int64_t, int> distances;
  for (int index = 1; index < count; ++index) {
    const auto distance =
        avformat_index_get_entry(&stream, index)->timestamp - avformat_index_get_entry(&stream, index - 1)->timestamp;
    if (distance > 0) ++distances[distance];
  }
  const auto common = std::max_element(distances.begin(), distances.end(),
                                       [](const auto& a, const auto& b) { return a.second < b.second; });
  if (common != distances.end()) return 1 / (static_cast<double>(common->first) * av_q2d(stream.time_base));
  if (stream.avg_frame_rate.num > 0 && stream.avg_frame_rate.den > 0) return av_q2d(stream.avg_frame_rate);
  return 0;
}

QTransform transformOf(const AVStream& stream) {
  std::size_t size = 0;
  const auto* matrix =
      reinterpret_cast<const std::int32_t*>(av_stream_get_side_data(&stream, AV_PKT_DATA_DISPLAYMATRIX, &size));
  if (!matrix || size < 9 * sizeof(std::int32_t)) return {};
  // 16.16 fixed point, the same rows as the transform's.
  const auto value = [&](int index) { return matrix[index] / 65536.0; };
  QTransform transform(value(0), value(1), value(3), value(4), value(6), value(7));
  // A matrix that flattens the picture is no way to show it.
  if (!transform.isInvertible() || !std::isfinite(transform.determinant())) return {};
  return transform;
}

// Whether the first picture of the track decodes.
bool firstPictureDecodes(AVFormatContext* format, const AVStream& stream) {
  FFmpeg::Codec codec = FFmpeg::openDecoder(stream, 1, true);
  if (!codec) return false;
  FFmpeg::Packet packet(av_packet_alloc());
  FFmpeg::Frame frame(av_frame_alloc());
  if (!packet || !frame) return false;
  while (av_read_frame(format, packet.get()) >= 0) {
    if (packet->stream_index != stream.index) {
      av_packet_unref(packet.get());
      continue;
    }
    const bool sent =
        avcodec_send_packet(codec.get(), packet.get()) >= 0 && avcodec_send_packet(codec.get(), nullptr) >= 0;
    av_packet_unref(packet.get());
    return sent && avcodec_receive_frame(codec.get(), frame.get()) >= 0 &&
           !(frame->decode_error_flags || (frame->flags & AV_FRAME_FLAG_CORRUPT));
  }
  return false;
}

}  // namespace

std::variant<MediaAsset, MediaFailure> MediaAsset::open(const std::filesystem::path& path, Check check) {
  auto opened = MediaInput::open(path);
  if (auto* failure = std::get_if<MediaFailure>(&opened)) return *failure;
  const auto& input = std::get<MediaInput>(opened);
  AVFormatContext* format = input.format();

  MediaAsset asset;
  asset.path_ = path;
  double duration = 0;
  for (unsigned index = 0; index < format->nb_streams; ++index) {
    AVStream& stream = *format->streams[index];
    const auto* parameters = stream.codecpar;
    if (isPicture(stream) && !asset.picture_) {
      if (parameters->width <= 0 || parameters->height <= 0 || parameters->width > largestSide ||
          parameters->height > largestSide ||
          static_cast<long long>(parameters->width) * parameters->height > mostPixels) {
        return MediaFailure::damaged();
      }
      asset.picture_ = Picture{index, QSize(parameters->width, parameters->height), frameRateOf(stream)};
      asset.transform_ = transformOf(stream);
      duration = std::max(duration, trackEnd(stream, input.fileSize()));
    } else if (parameters->codec_type == AVMEDIA_TYPE_AUDIO) {
      const int channels = parameters->ch_layout.nb_channels;
      if (channels <= 0 || channels > mostChannels || parameters->sample_rate <= 0 ||
          parameters->sample_rate > highestSampleRate) {
        return MediaFailure::damaged();
      }
      asset.sounds_.push_back(Sound{index, parameters->sample_rate, channels});
      duration = std::max(duration, trackEnd(stream, input.fileSize()));
    }
  }
  // Nothing to play: no track, or not one sample of one in the file.
  if (!(duration > 0) || !std::isfinite(duration)) return MediaFailure::damaged();
  asset.duration_ = duration;
  if (check == Check::firstPicture && asset.picture_ &&
      !firstPictureDecodes(format, *format->streams[asset.picture_->stream])) {
    return MediaFailure::damaged();
  }
  return asset;
}

QSizeF MediaAsset::displayedSize() const {
  if (!picture_) return {};
  const QRectF turned = transform_.mapRect(QRectF(QPointF(0, 0), QSizeF(picture_->size)));
  return QSizeF(std::abs(turned.width()), std::abs(turned.height()));
}

double MediaAsset::frameSeconds() const {
  if (!picture_ || !(picture_->frameRate > 0)) return 1.0 / 30;
  return 1.0 / picture_->frameRate;
}

}  // namespace VorellPlatform
