#include "VorellPlatform/Media/FFmpegHandles.h"

extern "C" {
#include <libavutil/log.h>
#include <libavutil/opt.h>
}

#include <mutex>

namespace VorellPlatform::FFmpeg {

void quietLibraries() {
  static std::once_flag once;
  std::call_once(once, [] { av_log_set_level(AV_LOG_ERROR); });
}

Scaler threadedScaler(int sourceWidth, int sourceHeight, AVPixelFormat sourceFormat, int targetWidth, int targetHeight,
                      AVPixelFormat targetFormat, int flags) {
  Scaler scaler(sws_alloc_context());
  if (!scaler) return scaler;
  auto* context = scaler.get();
  av_opt_set_int(context, "srcw", sourceWidth, 0);
  av_opt_set_int(context, "srch", sourceHeight, 0);
  av_opt_set_int(context, "src_format", sourceFormat, 0);
  av_opt_set_int(context, "dstw", targetWidth, 0);
  av_opt_set_int(context, "dsth", targetHeight, 0);
  av_opt_set_int(context, "dst_format", targetFormat, 0);
  av_opt_set_int(context, "sws_flags", flags, 0);
  // As many threads as the process may use cores.
  av_opt_set_int(context, "threads", 0, 0);
  if (sws_init_context(context, nullptr, nullptr) < 0) scaler.reset();
  return scaler;
}

bool wrapPixels(AVFrame* frame, std::uint8_t* pixels, int width, int height, int bytesPerLine, AVPixelFormat format) {
  // The buffer frees nothing: the owner keeps the pixels.
  frame->buf[0] = av_buffer_create(
      pixels, static_cast<std::size_t>(bytesPerLine) * static_cast<std::size_t>(height), [](void*, std::uint8_t*) {},
      nullptr, 0);
  if (!frame->buf[0]) return false;
  frame->format = format;
  frame->width = width;
  frame->height = height;
  frame->data[0] = pixels;
  frame->linesize[0] = bytesPerLine;
  return true;
}

}  // namespace VorellPlatform::FFmpeg
