#include "VorellPlatform/Media/FFmpegHandles.h"

extern "C" {
#include <libavutil/log.h>
}

#include <mutex>

namespace VorellPlatform::FFmpeg {

void quietLibraries() {
  static std::once_flag once;
  std::call_once(once, [] { av_log_set_level(AV_LOG_ERROR); });
}

Codec openDecoder(const AVStream& stream, int threads, bool strict) {
  const AVCodec* decoder = avcodec_find_decoder(stream.codecpar->codec_id);
  if (!decoder) return nullptr;
  Codec codec(avcodec_alloc_context3(decoder));
  if (!codec || avcodec_parameters_to_context(codec.get(), stream.codecpar) < 0) return nullptr;
  codec->pkt_timebase = stream.time_base;
  codec->thread_count = threads;
  if (strict) codec->err_recognition = AV_EF_EXPLODE;
  if (avcodec_open2(codec.get(), decoder, nullptr) < 0) return nullptr;
  return codec;
}

}  // namespace VorellPlatform::FFmpeg
