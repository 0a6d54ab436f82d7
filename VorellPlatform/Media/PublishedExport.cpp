#include "VorellPlatform/Media/PublishedExport.h"

#include "VorellCore/Files/StagedFile.h"
#include "VorellCore/Phrases/PhraseChooser.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

namespace VorellPlatform {

using Vorell::FileStamp;

std::string PublishedExport::Changed::text() const {
  return Vorell::phrased("新檔案在存好之後馬上被取代、更改、移動或刪除了，所以不算存好。請再試一次。",
                         "the new file was replaced, changed, moved or deleted just after it was saved, so it is not "
                         "taken as saved. Try again.");
}

std::variant<PublishedExport, PublishedExport::Failure> PublishedExport::publish(
    int movieFolder, const std::filesystem::path& movie, int destinationFolder,
    const std::filesystem::path& destination, const std::filesystem::path& url, const Vorell::TransactionCalls& calls) {
  const auto staged = FileStamp::at(movieFolder, movie.filename().c_str());
  if (!staged) return Failure(Changed{});
  struct stat before {};
  const bool nameWasFree =
      fstatat(destinationFolder, destination.filename().c_str(), &before, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT;
  // One rename in the folders held open: a link swapped in on the way cannot redirect it, and a
  // file already at the destination is replaced at once, never left half written.
  if (calls.renameAt(movieFolder, movie.filename().c_str(), destinationFolder, destination.filename().c_str()) != 0) {
    return Failure(errno);
  }
  // The new name must reach the disk before the movie is called saved.
  if (const int error = Vorell::StagedFile::flushFolder(destinationFolder, calls)) {
    if (nameWasFree) {
      calls.renameAt(destinationFolder, destination.filename().c_str(), movieFolder, movie.filename().c_str());
    }
    return Failure(error);
  }
  const auto placed = FileStamp::at(destinationFolder, destination.filename().c_str());
  if (!placed || placed->size != staged->size) return Failure(Changed{});
  // No file system here reports a generation count, so a difference elsewhere in the stamp
  // (a copy across devices by another program) is taken as it stands, as on such volumes.
  return PublishedExport{url, destination, *placed};
}

}  // namespace VorellPlatform
