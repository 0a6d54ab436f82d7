#include "VorellPlatform/Media/PublishedExport.h"

#include "VorellCore/Phrases/PhraseChooser.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>

namespace VorellPlatform {

namespace {

std::optional<FileStamp> stampAt(int folder, const char* name) {
  struct stat first {
  }, second{};
  if (fstatat(folder, name, &first, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(first.st_mode)) return std::nullopt;
  if (fstatat(folder, name, &second, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
  if (first.st_dev != second.st_dev || first.st_ino != second.st_ino || first.st_size != second.st_size ||
      first.st_mtim.tv_sec != second.st_mtim.tv_sec || first.st_mtim.tv_nsec != second.st_mtim.tv_nsec) {
    return std::nullopt;
  }
  return FileStamp{static_cast<std::int64_t>(first.st_dev),
                   static_cast<std::uint64_t>(first.st_ino),
                   first.st_size,
                   first.st_mtim.tv_sec,
                   first.st_mtim.tv_nsec,
                   std::nullopt};
}

}  // namespace

std::optional<FileStamp> FileStamp::read(const std::filesystem::path& path) {
  if (path.empty() || !path.is_absolute()) return std::nullopt;
  return stampAt(AT_FDCWD, path.c_str());
}

std::string PublishedExport::Changed::text() const {
  return Vorell::phrased("新檔案在存好之後馬上被取代、更改、移動或刪除了，所以不算存好。請再試一次。",
                         "the new file was replaced, changed, moved or deleted just after it was saved, so it is not "
                         "taken as saved. Try again.");
}

std::variant<PublishedExport, PublishedExport::Failure> PublishedExport::publish(
    int movieFolder, const std::filesystem::path& movie, int destinationFolder,
    const std::filesystem::path& destination, const std::filesystem::path& url) {
  const auto staged = stampAt(movieFolder, movie.filename().c_str());
  if (!staged) return Failure(Changed{});
  // One rename in the folders held open: a link swapped in on the way cannot redirect it, and a
  // file already at the destination is replaced at once, never left half written.
  if (renameat(movieFolder, movie.filename().c_str(), destinationFolder, destination.filename().c_str()) != 0) {
    return Failure(errno);
  }
  const auto placed = stampAt(destinationFolder, destination.filename().c_str());
  if (!placed || placed->size != staged->size) return Failure(Changed{});
  // No file system here reports a generation count, so a difference elsewhere in the stamp
  // (a copy across devices by another program) is taken as it stands, as on such volumes.
  return PublishedExport{url, destination, *placed};
}

}  // namespace VorellPlatform
