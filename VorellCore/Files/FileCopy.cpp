/*
 * Copies between two open files, first in the kernel through copyRange and, where that is not
 * supported, through a buffer with pread and writeAll. Both loops share one count of the bytes
 * copied, so the second takes up where the first stopped.
 */
#include "VorellCore/Files/FileCopy.h"

#include <cerrno>
#include <vector>

namespace Vorell::FileCopy {

int writeAll(int descriptor, const char* bytes, std::size_t size, const TransactionCalls& calls) {
  std::size_t written = 0;
  while (written < size) {
    const long count = calls.write(descriptor, bytes + written, size - written);
    if (count < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    // Without this, a write that takes nothing would be repeated without end.
    if (count == 0) return EIO;
    written += static_cast<std::size_t>(count);
  }
  return 0;
}

std::optional<Failure> copyAll(int from, int to, const TransactionCalls& calls,
                               const std::function<bool(std::int64_t)>& goOn) {
  constexpr std::size_t piece = 8 << 20;
  std::int64_t copied = 0;
  for (;;) {
    if (goOn && !goOn(copied)) return Failure{ECANCELED, false};
    // The kernel copies without the bytes passing through this process.
    const long moved = calls.copyRange(from, to, piece);
    if (moved > 0) {
      copied += moved;
      continue;
    }
    if (moved == 0) return std::nullopt;
    if (errno == EINTR) continue;
    // Only errors that say the kernel cannot copy between these two files lead on to the second
    // loop; a full disk, for one, ends the copy.
    if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return Failure{errno, false};
    break;
  }
  // Across file systems, by reading and writing.
  std::vector<char> buffer(1 << 20);
  for (;;) {
    if (goOn && !goOn(copied)) return Failure{ECANCELED, false};
    // Reads at the count rather than at the file's own offset, while writeAll goes on at the
    // offset of the copy.
    const long got = calls.pread(from, buffer.data(), buffer.size(), copied);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return Failure{errno, true};
    if (got == 0) return std::nullopt;
    if (const int error = writeAll(to, buffer.data(), static_cast<std::size_t>(got), calls))
      return Failure{error, false};
    copied += got;
  }
}

}  // namespace Vorell::FileCopy
