/*
 * Builds an identity from statx, whose returned mask tells which fields were filled in: without an
 * inode there is no identity, without a birth time those two fields stay empty.
 */
#include "VorellCore/Files/FileIdentity.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace Vorell {

const unsigned int FileIdentity::statusMask = STATX_BASIC_STATS | STATX_BTIME;

std::optional<FileIdentity> FileIdentity::of(const std::filesystem::path& url) {
  struct ::statx status {};
  if (::statx(AT_FDCWD, url.c_str(), 0, statusMask, &status) != 0) return std::nullopt;
  return of(status);
}

std::optional<FileIdentity> FileIdentity::of(const struct ::statx& status) {
  if ((status.stx_mask & STATX_INO) == 0) return std::nullopt;
  FileIdentity identity;
  // Major above minor in one number: 8 and 1 give 0x800000001.
  identity.device = (static_cast<std::uint64_t>(status.stx_dev_major) << 32) | status.stx_dev_minor;
  identity.inode = status.stx_ino;
  if ((status.stx_mask & STATX_BTIME) != 0) {
    identity.birthSeconds = status.stx_btime.tv_sec;
    identity.birthNanoseconds = status.stx_btime.tv_nsec;
  }
  return identity;
}

}  // namespace Vorell
