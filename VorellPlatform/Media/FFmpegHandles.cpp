/*
 * Builds FFmpeg objects inside owning handles, so an early return on failure frees what was
 * already made and the caller gets an empty handle.
 */
#include "VorellPlatform/Media/FFmpegHandles.h"

#include "VorellPlatform/Media/FFmpegLibraries.h"

#include <mutex>

namespace VorellPlatform::FFmpeg {

void quietLibraries() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (!loadLibraries()) av_log_set_level(AV_LOG_ERROR);
  });
}

Codec openDecoder(const AVStream& stream, int threads, bool strict) {
  const AVCodec* decoder = avcodec_find_decoder(stream.codecpar->codec_id);
  if (!decoder) return nullptr;
  Codec codec(avcodec_alloc_context3(decoder));
  // The stream's parameters have to be in the context before it is opened, since decoders read
  // their setup data on opening.
  if (!codec || avcodec_parameters_to_context(codec.get(), stream.codecpar) < 0) return nullptr;
  codec->pkt_timebase = stream.time_base;
  codec->thread_count = threads;
  if (strict) codec->err_recognition = AV_EF_EXPLODE;
  if (avcodec_open2(codec.get(), decoder, nullptr) < 0) return nullptr;
  return codec;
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
  // Initialising fixes the scaler's setup, so the options above come first; a refusal empties the
  // handle.
  if (sws_init_context(context, nullptr, nullptr) < 0) scaler.reset();
  return scaler;
}

// The frame must hold no buffer on entry, because buf[0] is overwritten without being released.
// The buffer covers whole lines with their padding: 7680 bytes by 1080 rows makes 8294400. The
// pixels must outlive every reference to the frame.
bool wrapPixels(AVFrame* frame, std::uint8_t* pixels, int width, int height, int bytesPerLine, AVPixelFormat format) {
  // The buffer frees nothing: the owner keeps the pixels.
  frame->buf[0] = av_buffer_create(
      pixels, static_cast<std::size_t>(bytesPerLine) * static_cast<std::size_t>(height), [](void*, std::uint8_t*) {},
      nullptr, 0);
  // Leaving here keeps the format, size and data pointers as they were.
  if (!frame->buf[0]) return false;
  frame->format = format;
  frame->width = width;
  frame->height = height;
  frame->data[0] = pixels;
  frame->linesize[0] = bytesPerLine;
  return true;
}

}  // namespace VorellPlatform::FFmpeg
