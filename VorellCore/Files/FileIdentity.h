#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

struct statx;

namespace Vorell {

// Which file a path names: device and inode, and the birth time where the file system keeps
// one, so that a new file reusing the inode is told apart. It stays with the file across
// renames and moves within one file system.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::optional<std::int64_t> birthSeconds;
  std::optional<std::uint32_t> birthNanoseconds;
  bool operator==(const FileIdentity&) const = default;

  // The mask a status must be read with for `of(status)`.
  static const unsigned int statusMask;
  // Of the file the path names now (links followed); none when it cannot be told.
  static std::optional<FileIdentity> of(const std::filesystem::path& url);
  // Of a status read with `statusMask`; none when it holds no inode.
  static std::optional<FileIdentity> of(const struct ::statx& status);
};

}  // namespace Vorell
