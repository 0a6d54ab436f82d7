#pragma once

#include "VorellCore/Files/FileIdentity.h"

#include <cstdint>
#include <filesystem>
#include <optional>

namespace Vorell {

// A file's identity and version: which file it is, its size and its modification time, looked
// at without following links. Linux reports no generation count to a program, so it is always
// absent here.
struct FileStamp {
  FileIdentity identity;
  std::int64_t size = 0;
  std::int64_t modifiedSeconds = 0;
  std::int64_t modifiedNanoseconds = 0;
  std::optional<std::uint32_t> generation;

  // None for a link, a folder, a missing path, or a file that changed while it was stamped.
  static std::optional<FileStamp> read(const std::filesystem::path& path);
  // Of the name in the open folder, the same way.
  static std::optional<FileStamp> at(int folder, const char* name);
  bool operator==(const FileStamp&) const = default;
};

}  // namespace Vorell
