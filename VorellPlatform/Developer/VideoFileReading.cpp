/*
 * Builds a one-file report from container headers: size, length, picture size, codec, rates and
 * sound. FFmpeg's own input supplies the stream facts, while a second open through `MediaAsset`
 * supplies the length. Each failing step returns at once with its reason, so the facts are filled
 * in only when both opens succeeded and a video stream exists.
 */
#include "VorellPlatform/Developer/VideoFileReading.h"

#include "VorellPlatform/Media/FFmpegHandles.h"
#include "VorellPlatform/Media/FFmpegLibraries.h"
#include "VorellPlatform/Media/MediaAsset.h"

#include <system_error>

namespace VorellPlatform {
namespace {

// The four-character name a player shows for a codec; the library's own name for the rest.
std::string sampleName(const AVCodecParameters& parameters) {
  if (parameters.codec_id == AV_CODEC_ID_H264) return "avc1";
  if (parameters.codec_id == AV_CODEC_ID_HEVC) return "hvc1";
  if (parameters.codec_id == AV_CODEC_ID_AAC) return "aac";
  return avcodec_get_name(parameters.codec_id);
}

// Null when the file has no stream of that kind. The stream belongs to the input and is valid only
// while that input stays open.
const AVStream* firstOf(const AVFormatContext& input, AVMediaType type) {
  for (unsigned index = 0; index < input.nb_streams; ++index) {
    if (input.streams[index]->codecpar->codec_type == type) return input.streams[index];
  }
  return nullptr;
}

}  // namespace

Vorell::VideoFileDescription describeVideoFile(const std::filesystem::path& path) {
  using Vorell::VideoFileDescription;
  std::error_code error;
  const auto size = std::filesystem::file_size(path, error);
  // A size that cannot be read counts as 0 and does not end the report; the opens below give the
  // reason if the file is unreadable.
  const std::int64_t bytes = error ? 0 : static_cast<std::int64_t>(size);

  FFmpeg::quietLibraries();
  // Must come before the first libav call below, `sampleName` included.
  if (const auto& missing = FFmpeg::loadLibraries()) return VideoFileDescription::unreadable(*missing);
  AVFormatContext* raw = nullptr;
  if (const int status = avformat_open_input(&raw, path.c_str(), nullptr, nullptr); status < 0) {
    return VideoFileDescription::unreadable(FFmpeg::errorText(status));
  }
  // Wrapped only now: when `avformat_open_input` fails it frees the context itself and leaves
  // nothing to own.
  FFmpeg::Input input(raw);
  if (const int status = avformat_find_stream_info(input.get(), nullptr); status < 0) {
    return VideoFileDescription::unreadable(FFmpeg::errorText(status));
  }
  const AVStream* video = firstOf(*input, AVMEDIA_TYPE_VIDEO);
  // Tested before the `MediaAsset` open, so that a file with sound alone is told as having no
  // video, whatever that open would say of it.
  if (video == nullptr) return VideoFileDescription::withoutVideo();
  auto asset = MediaAsset::open(path, MediaAsset::Check::header);
  if (auto* failure = std::get_if<Vorell::MediaFailure>(&asset)) {
    return VideoFileDescription::unreadable(failure->logText());
  }
  Vorell::VideoFileFacts facts;
  facts.lengthSeconds = std::get<MediaAsset>(asset).durationSeconds();
  facts.width = video->codecpar->width;
  facts.height = video->codecpar->height;
  facts.codec = sampleName(*video->codecpar);
  // An unknown rate is 0/0 in FFmpeg, so a zero denominator gives 0 instead of a division by zero.
  // 30000/1001 gives about 29.97.
  facts.framesPerSecond = video->avg_frame_rate.den != 0 ? av_q2d(video->avg_frame_rate) : 0;
  // A fragmented file's header often has no rate; the whole file over its length is near it.
  facts.bitsPerSecond = video->codecpar->bit_rate > 0 ? static_cast<double>(video->codecpar->bit_rate)
                        : facts.lengthSeconds > 0     ? static_cast<double>(bytes) * 8 / facts.lengthSeconds
                                                      : 0;
  const AVStream* sound = firstOf(*input, AVMEDIA_TYPE_AUDIO);
  facts.sound = sound != nullptr ? sampleName(*sound->codecpar) : "none";
  facts.bytes = bytes;
  return VideoFileDescription::of(facts);
}

}  // namespace VorellPlatform
