/*
 * Stamps a regular file from statx: read hands its path to at, which takes two looks, turns both
 * into stamps and compares them.
 */
#include "VorellCore/Files/FileStamp.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace Vorell {

namespace {

std::optional<FileStamp> stampOf(const struct ::statx& status) {
  // The status was read without following links, so a link fails here just as a folder does.
  if (!S_ISREG(status.stx_mode)) return std::nullopt;
  const auto identity = FileIdentity::of(status);
  if (!identity) return std::nullopt;
  return FileStamp{*identity, static_cast<std::int64_t>(status.stx_size), status.stx_mtime.tv_sec,
                   status.stx_mtime.tv_nsec, std::nullopt};
}

}  // namespace

std::optional<FileStamp> FileStamp::read(const std::filesystem::path& path) {
  if (path.empty() || !path.is_absolute()) return std::nullopt;
  // The path is absolute here, so the kernel ignores AT_FDCWD.
  return at(AT_FDCWD, path.c_str());
}

std::optional<FileStamp> FileStamp::at(int folder, const char* name) {
  // Looked at twice: a file being written between the two is not taken as one version.
  struct ::statx first {
  }, second{};
  if (::statx(folder, name, AT_SYMLINK_NOFOLLOW, FileIdentity::statusMask, &first) != 0) return std::nullopt;
  if (::statx(folder, name, AT_SYMLINK_NOFOLLOW, FileIdentity::statusMask, &second) != 0) return std::nullopt;
  const auto stamp = stampOf(first);
  // A second look that gives no stamp also differs from the first.
  if (!stamp || stampOf(second) != stamp) return std::nullopt;
  return stamp;
}

}  // namespace Vorell
