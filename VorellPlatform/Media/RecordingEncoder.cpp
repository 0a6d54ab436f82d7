#include "VorellPlatform/Media/RecordingEncoder.h"

extern "C" {
#include <libavutil/opt.h>
}

#include <algorithm>
#include <cmath>

namespace VorellPlatform {

std::variant<FFmpeg::Codec, int> RecordingEncoder::open() const {
  const AVCodec* h264 = avcodec_find_encoder_by_name("libx264");
  if (!h264) return AVERROR_ENCODER_NOT_FOUND;
  FFmpeg::Codec codec(avcodec_alloc_context3(h264));
  if (!codec) return AVERROR(ENOMEM);
  AVCodecContext* video = codec.get();
  video->width = width;
  video->height = height;
  video->pix_fmt = AV_PIX_FMT_YUV420P;
  video->time_base = AVRational{1, ticksPerSecond};
  video->framerate = frameRate;
  video->bit_rate = bitRate;
  if (level) video->level = *level;
  // Key frames come from the caller; the encoder's own limit only counts frames, so it stays
  // out of the way.
  const double rate = frameRate.den > 0 ? av_q2d(frameRate) : 0;
  video->gop_size = std::max(1, static_cast<int>(std::lround(rate))) * 2;
  video->max_b_frames = 0;
  video->thread_count = threads;
  video->color_range = AVCOL_RANGE_MPEG;
  video->colorspace = AVCOL_SPC_BT709;
  video->color_primaries = AVCOL_PRI_BT709;
  video->color_trc = AVCOL_TRC_BT709;
  if (globalHeader) video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;

  AVDictionary* options = nullptr;
  av_dict_set(&options, "preset", tuning.preset.c_str(), 0);
  av_dict_set(&options, "profile", "high", 0);
  av_dict_set(&options, "forced-idr", "1", 0);
  // No frame waits inside the encoder: no B-frames, no look-ahead, slices instead of frame
  // threads, and rate control by the frame rate (with frames of varying length the encoder
  // holds each one back until the next tells its length).
  std::string parameters = "bframes=0:rc-lookahead=0:sync-lookahead=0:sliced-threads=1:force-cfr=1";
  if (qualityFactor) {
    av_dict_set_int(&options, "crf", *qualityFactor, 0);
    // The first quantizer in the picture parameters stays the one a bit rate gives, and no
    // refresh comes unasked between the caller's.
    parameters += ":stitchable=1:scenecut=0";
  }
  if (!tuning.parameters.empty()) parameters += ":" + tuning.parameters;
  av_dict_set(&options, "x264-params", parameters.c_str(), 0);
  const int status = avcodec_open2(video, h264, &options);
  av_dict_free(&options);
  if (status < 0) return status;
  return codec;
}

}  // namespace VorellPlatform
