#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>

namespace VorellPlatform {

// A file's identity and version: device, inode, size and modification time, looked at without
// following links. Linux reports no generation count to a program, so it is always absent here.
struct FileStamp {
  std::int64_t device = 0;
  std::uint64_t file = 0;
  std::int64_t size = 0;
  std::int64_t modifiedSeconds = 0;
  std::int64_t modifiedNanoseconds = 0;
  std::optional<std::uint32_t> generation;

  // None for a link, a folder, a missing path, or a file that changed while it was stamped.
  static std::optional<FileStamp> read(const std::filesystem::path& path);
  bool operator==(const FileStamp&) const = default;
};

// A finished movie moved from its staging folder onto its destination, proved by its stamp to
// be the file that was exported.
struct PublishedExport {
  // What the caller asked for, handed back unchanged.
  std::filesystem::path url;
  // Where the movie now is.
  std::filesystem::path destination;
  FileStamp published;

  // The file at the destination cannot be shown to be the exported one.
  struct Changed {
    std::string text() const;
    bool operator==(const Changed&) const = default;
  };
  // Why a publication failed: that, or the error number of the move.
  using Failure = std::variant<Changed, int>;

  // Moves `movie` onto `destination`, both in the folders whose descriptors are given (the
  // staging folder and the destination's folder, opened without following links), by one
  // rename that replaces a file already there.
  static std::variant<PublishedExport, Failure> publish(int movieFolder, const std::filesystem::path& movie,
                                                        int destinationFolder, const std::filesystem::path& destination,
                                                        const std::filesystem::path& url);
};

}  // namespace VorellPlatform
