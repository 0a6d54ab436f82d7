/*
 * Gives libavformat a demuxer context whose bytes come through callbacks on a descriptor held
 * here. `open` makes the descriptor, the I/O context and the format context in that order, and
 * `Private` ends up holding all three. Both callbacks and the interrupt check receive the address
 * of `Private`, which lives on the heap so that moving a MediaInput leaves that address valid. A
 * failed read leaves its errno in `error`, which tells an unreadable file from a damaged one.
 */
#include "VorellPlatform/Media/MediaInput.h"

#include "VorellPlatform/Media/FFmpegHandles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace VorellPlatform {

namespace {

constexpr int inputBufferBytes = 1 << 16;

}  // namespace

struct MediaInput::Private {
  int descriptor = -1;
  std::int64_t size = 0;
  std::int64_t position = 0;
  int error = 0;
  const std::atomic<bool>* cancelled = nullptr;
  AVIOContext* io = nullptr;
  AVFormatContext* format = nullptr;

  // The format context goes first, as it still refers to `io`; with AVFMT_FLAG_CUSTOM_IO, closing
  // it leaves `io` alone. The buffer is freed through `io->buffer` because libavformat may have
  // replaced the one first allocated, and avio_context_free does not free it.
  ~Private() {
    if (format) avformat_close_input(&format);
    if (io) {
      av_freep(&io->buffer);
      avio_context_free(&io);
    }
    if (descriptor >= 0) ::close(descriptor);
  }

  bool isCancelled() const { return cancelled && cancelled->load(std::memory_order_relaxed); }

  // Reads at `position` with pread, so the descriptor's own offset plays no part. A short read is
  // passed on as it is; the end must be AVERROR_EOF, since 0 does not mean the end to libavformat.
  static int read(void* opaque, std::uint8_t* buffer, int size) {
    auto* self = static_cast<Private*>(opaque);
    if (self->isCancelled()) return AVERROR_EXIT;
    for (;;) {
      const auto got = ::pread(self->descriptor, buffer, static_cast<std::size_t>(size), self->position);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) {
        self->error = errno;
        return AVERROR(errno);
      }
      if (got == 0) return AVERROR_EOF;
      self->position += got;
      return static_cast<int>(got);
    }
  }

  // Only moves `position`; the next read goes there. With a size of 1000, SEEK_END and -8 give
  // 992. AVSEEK_SIZE asks for the size and moves nothing.
  static std::int64_t seek(void* opaque, std::int64_t offset, int whence) {
    auto* self = static_cast<Private*>(opaque);
    switch (whence & ~AVSEEK_FORCE) {
      case AVSEEK_SIZE:
        return self->size;
      case SEEK_SET:
        break;
      case SEEK_CUR:
        offset += self->position;
        break;
      case SEEK_END:
        offset += self->size;
        break;
      default:
        return AVERROR(EINVAL);
    }
    if (offset < 0) return AVERROR(EINVAL);
    self->position = offset;
    return offset;
  }

  static int interrupted(void* opaque) { return static_cast<Private*>(opaque)->isCancelled() ? 1 : 0; }
};

MediaInput::MediaInput(std::unique_ptr<Private> d) : d_(std::move(d)) {}
MediaInput::~MediaInput() = default;
MediaInput::MediaInput(MediaInput&&) noexcept = default;
MediaInput& MediaInput::operator=(MediaInput&&) noexcept = default;

std::variant<MediaInput, Vorell::MediaFailure> MediaInput::open(const std::filesystem::path& path,
                                                                const std::atomic<bool>* cancelled) {
  using Vorell::MediaFailure;
  FFmpeg::quietLibraries();
  // The log names the library that is missing.
  if (FFmpeg::loadLibraries()) return MediaFailure::cannotRead(ELIBACC);
  auto d = std::make_unique<Private>();
  d->cancelled = cancelled;
  // Without waiting: opening a pipe for reading would wait for a writer.
  d->descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (d->descriptor < 0) return MediaFailure::cannotRead(errno);
  struct stat status {};
  if (::fstat(d->descriptor, &status) != 0) return MediaFailure::cannotRead(errno);
  if (!S_ISREG(status.st_mode)) return MediaFailure::damaged();
  d->size = status.st_size;

  auto* buffer = static_cast<unsigned char*>(av_malloc(inputBufferBytes));
  if (!buffer) return MediaFailure::cannotRead(ENOMEM);
  d->io = avio_alloc_context(buffer, inputBufferBytes, 0, d.get(), &Private::read, nullptr, &Private::seek);
  if (!d->io) {
    // No context has taken the buffer over yet, so `~Private` would not free it.
    av_free(buffer);
    return MediaFailure::cannotRead(ENOMEM);
  }
  AVFormatContext* format = avformat_alloc_context();
  if (!format) return MediaFailure::cannotRead(ENOMEM);
  format->pb = d->io;
  format->flags |= AVFMT_FLAG_CUSTOM_IO;
  format->interrupt_callback = {&Private::interrupted, d.get()};
  // The MPEG-4 family only: a file of another kind is no capture of this program's, and the
  // readers of playlists and the like would reach other files.
  const AVInputFormat* mpeg4 = av_find_input_format("mov");
  // On failure the library frees the context it was given.
  if (avformat_open_input(&format, nullptr, mpeg4, nullptr) < 0) {
    // Asked before the other causes: a cancelled read leaves `error` at 0 and would pass for
    // damage.
    if (d->isCancelled()) return MediaFailure::cancelled();
    if (d->error) return MediaFailure::cannotRead(d->error);
    return MediaFailure::damaged();
  }
  d->format = format;
  return MediaInput(std::move(d));
}

AVFormatContext* MediaInput::format() const {
  return d_->format;
}

std::int64_t MediaInput::fileSize() const {
  return d_->size;
}

int MediaInput::readError() const {
  return d_->error;
}

}  // namespace VorellPlatform
