#pragma once

#include "VorellCore/Video/MediaFailure.h"

#include "VorellPlatform/Media/FFmpegLibraries.h"

#include <memory>
#include <cstdint>
#include <optional>
#include <variant>

namespace VorellPlatform {

// An MPEG-4 file written by the libraries' muxer into a descriptor the caller made; the muxer
// reaches no other file. Streams are added, then the header, the packets and the trailer are
// written; a failed write gives the file's own error.
class MovieOutput {
public:
  // The descriptor stays the caller's to close.
  static std::variant<std::unique_ptr<MovieOutput>, Vorell::MediaFailure> make(int descriptor);
  ~MovieOutput();
  MovieOutput(const MovieOutput&) = delete;
  MovieOutput& operator=(const MovieOutput&) = delete;

  AVFormatContext* format() const { return format_; }
  // A stream with the parameters given and the picture's display matrix when there is one.
  AVStream* addStream(const AVCodecParameters& parameters, AVRational timeBase,
                      const AVStream* displayMatrixFrom = nullptr);

  std::optional<Vorell::MediaFailure> writeHeader();
  // Packets in their stream's time base; the muxer interleaves them.
  std::optional<Vorell::MediaFailure> write(AVPacket& packet);
  std::optional<Vorell::MediaFailure> writeTrailer();

private:
  MovieOutput() = default;
  std::optional<Vorell::MediaFailure> failure(int status) const;
  static int writeToFile(void* opaque, std::uint8_t* data, int size);
  static std::int64_t seekInFile(void* opaque, std::int64_t offset, int whence);

  int descriptor_ = -1;
  std::int64_t position_ = 0;
  std::int64_t size_ = 0;
  int writeError_ = 0;
  AVIOContext* io_ = nullptr;
  AVFormatContext* format_ = nullptr;
};

}  // namespace VorellPlatform
