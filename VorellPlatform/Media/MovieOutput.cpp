/*
 * Muxes packets into MP4 through an I/O context whose callbacks write to the caller's descriptor.
 * `make` wires those callbacks to the object, and they keep their own position and size instead of
 * using the descriptor's offset. Streams must be added before the header, and packets come between
 * header and trailer. The status of each of these writing steps passes through `failure`, which
 * prefers the errno kept by the write callback to the library's own code.
 */
#include "VorellPlatform/Media/MovieOutput.h"

#include "VorellPlatform/Media/FFmpegHandles.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace VorellPlatform {

using Vorell::MediaFailure;

namespace {

constexpr int outputBufferBytes = 1 << 18;

}  // namespace

std::variant<std::unique_ptr<MovieOutput>, MediaFailure> MovieOutput::make(int descriptor) {
  // On the heap from the start, since the I/O context keeps this address for its callbacks. An
  // early return destroys whatever was made so far.
  std::unique_ptr<MovieOutput> output(new MovieOutput);
  output->descriptor_ = descriptor;
  if (avformat_alloc_output_context2(&output->format_, nullptr, "mp4", nullptr) < 0 || !output->format_) {
    return MediaFailure::cannotWrite(ENOMEM);
  }
  auto* buffer = static_cast<unsigned char*>(av_malloc(outputBufferBytes));
  if (!buffer) return MediaFailure::cannotWrite(ENOMEM);
  output->io_ = avio_alloc_context(buffer, outputBufferBytes, 1, output.get(), nullptr, &MovieOutput::writeToFile,
                                   &MovieOutput::seekInFile);
  if (!output->io_) {
    av_free(buffer);
    return MediaFailure::cannotWrite(ENOMEM);
  }
  output->format_->pb = output->io_;
  output->format_->flags |= AVFMT_FLAG_CUSTOM_IO;
  return output;
}

// avformat_free_context leaves a custom `pb` alone, so the I/O context and its buffer are freed
// here. Bytes still in the buffer are dropped, not written; `writeTrailer` is what flushes them.
MovieOutput::~MovieOutput() {
  if (format_) avformat_free_context(format_);
  if (io_) {
    av_freep(&io_->buffer);
    avio_context_free(&io_);
  }
}

AVStream* MovieOutput::addStream(const AVCodecParameters& parameters, AVRational timeBase,
                                 const AVStream* displayMatrixFrom) {
  AVStream* stream = avformat_new_stream(format_, nullptr);
  if (!stream) return nullptr;
  if (avcodec_parameters_copy(stream->codecpar, &parameters) < 0) return nullptr;
  // The tag of the source's container means nothing here; the muxer picks its own.
  stream->codecpar->codec_tag = 0;
  // Only a wish: the muxer may replace it when the header is written, so packets must be rescaled
  // to the stream's time base as it stands after that.
  stream->time_base = timeBase;
  if (displayMatrixFrom) {
    std::size_t size = 0;
    const std::uint8_t* matrix = av_stream_get_side_data(displayMatrixFrom, AV_PKT_DATA_DISPLAYMATRIX, &size);
    if (matrix && size > 0) {
      std::uint8_t* copy = av_stream_new_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, size);
      if (!copy) return nullptr;
      std::memcpy(copy, matrix, size);
    }
  }
  return stream;
}

// The I/O context is asked as well as the status, because a failed callback can show there while
// the call itself returned success.
std::optional<MediaFailure> MovieOutput::failure(int status) const {
  if (status >= 0 && io_->error >= 0 && !writeError_) return std::nullopt;
  if (writeError_) return MediaFailure::cannotWrite(writeError_);
  if (status == AVERROR(ENOMEM) || io_->error == AVERROR(ENOMEM)) return MediaFailure::cannotWrite(ENOMEM);
  return MediaFailure::cannotWrite(EIO);
}

std::optional<MediaFailure> MovieOutput::writeHeader() {
  return failure(avformat_write_header(format_, nullptr));
}

std::optional<MediaFailure> MovieOutput::write(AVPacket& packet) {
  return failure(av_interleaved_write_frame(format_, &packet));
}

std::optional<MediaFailure> MovieOutput::writeTrailer() {
  if (auto problem = failure(av_write_trailer(format_))) return problem;
  // The flush returns nothing, so an error in these last bytes is found only by asking `failure`
  // again.
  avio_flush(io_);
  return failure(0);
}

// pwrite may take only part of a block: of 1000 bytes, 600 may go first and the other 400 then go
// to `position_` + 600. `position_` moves only once the whole block is written.
int MovieOutput::writeToFile(void* opaque, std::uint8_t* data, int size) {
  auto* self = static_cast<MovieOutput*>(opaque);
  int done = 0;
  while (done < size) {
    const auto written =
        ::pwrite(self->descriptor_, data + done, static_cast<std::size_t>(size - done), self->position_ + done);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      // Writing 0 bytes sets no errno and would repeat forever, so it is taken for a full disk.
      self->writeError_ = written < 0 ? errno : ENOSPC;
      return AVERROR(self->writeError_);
    }
    done += static_cast<int>(written);
  }
  self->position_ += size;
  // The muxer seeks back to fill in earlier fields: 4 bytes written at 40 in a file of 5000 must
  // leave the size at 5000.
  self->size_ = std::max(self->size_, self->position_);
  return size;
}

std::int64_t MovieOutput::seekInFile(void* opaque, std::int64_t offset, int whence) {
  auto* self = static_cast<MovieOutput*>(opaque);
  switch (whence & ~AVSEEK_FORCE) {
    case AVSEEK_SIZE:
      return self->size_;
    case SEEK_SET:
      break;
    case SEEK_CUR:
      offset += self->position_;
      break;
    case SEEK_END:
      offset += self->size_;
      break;
    default:
      return AVERROR(EINVAL);
  }
  if (offset < 0) return AVERROR(EINVAL);
  self->position_ = offset;
  return offset;
}

}  // namespace VorellPlatform
