#pragma once

#include "VorellPlatform/Media/FFmpegLibraries.h"

#include <cstdint>
#include <memory>
#include <string>

// Owners of the FFmpeg objects the movie code makes, each freed the library's way.
namespace VorellPlatform::FFmpeg {

struct CodecDeleter {
  void operator()(AVCodecContext* codec) const { avcodec_free_context(&codec); }
};
struct PacketDeleter {
  void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct FrameDeleter {
  void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct InputDeleter {
  void operator()(AVFormatContext* format) const { avformat_close_input(&format); }
};
struct FifoDeleter {
  void operator()(AVAudioFifo* fifo) const { av_audio_fifo_free(fifo); }
};
struct ScalerDeleter {
  void operator()(SwsContext* scaler) const { sws_freeContext(scaler); }
};

using Codec = std::unique_ptr<AVCodecContext, CodecDeleter>;
using Packet = std::unique_ptr<AVPacket, PacketDeleter>;
using Frame = std::unique_ptr<AVFrame, FrameDeleter>;
using Input = std::unique_ptr<AVFormatContext, InputDeleter>;
using Fifo = std::unique_ptr<AVAudioFifo, FifoDeleter>;
using Scaler = std::unique_ptr<SwsContext, ScalerDeleter>;

// Keeps the libraries' notes (encoder statistics, muxer and demuxer hints) off standard
// error; their errors still show.
void quietLibraries();

// A decoder for a stream, with `threads` threads (0: as many as the machine has); one that
// stops at damaged data when `strict`, instead of hiding it. None when there is none.
Codec openDecoder(const AVStream& stream, int threads, bool strict);

// A scaler of pictures between sizes and pixel formats that works on several threads: on one
// thread a 1080p picture takes several milliseconds. None when the library refuses.
Scaler threadedScaler(int sourceWidth, int sourceHeight, AVPixelFormat sourceFormat, int targetWidth, int targetHeight,
                      AVPixelFormat targetFormat, int flags);

// Makes the frame stand for pixels in one plane that someone else owns and frees, without a
// copy: the threaded scaler takes frames, and a reference to plain memory would be a copy of
// it. False when there is no memory for the wrapping. `av_frame_unref` lets go of them.
bool wrapPixels(AVFrame* frame, std::uint8_t* pixels, int width, int height, int bytesPerLine, AVPixelFormat format);

// The library's words for an error code.
inline std::string errorText(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

}  // namespace VorellPlatform::FFmpeg
