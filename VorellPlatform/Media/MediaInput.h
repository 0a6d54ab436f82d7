#pragma once

#include "VorellCore/Video/MediaFailure.h"

#include "VorellPlatform/Media/FFmpegLibraries.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <variant>

namespace VorellPlatform {

// A movie file opened for the libraries to read: a regular file only (a pipe, a device or a
// folder is refused before anything is read), read through its own descriptor so that the file
// checked is the file read, by the MPEG-4 reader alone, which reaches no other file or address.
// A reading in progress stops when `cancelled` turns true.
class MediaInput {
public:
  static std::variant<MediaInput, Vorell::MediaFailure> open(const std::filesystem::path& path,
                                                             const std::atomic<bool>* cancelled = nullptr);
  ~MediaInput();
  MediaInput(MediaInput&&) noexcept;
  MediaInput& operator=(MediaInput&&) noexcept;

  AVFormatContext* format() const;
  // The file's size when it was opened.
  std::int64_t fileSize() const;
  // Whether a reading ended because the file could not be read (as opposed to its end or a
  // damaged box), and the error number then.
  int readError() const;

private:
  struct Private;
  explicit MediaInput(std::unique_ptr<Private> d);
  std::unique_ptr<Private> d_;
};

}  // namespace VorellPlatform
