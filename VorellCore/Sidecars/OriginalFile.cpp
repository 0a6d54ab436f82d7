/*
 * Answers whether edits exist beside one media file, and whether a folder may hold any.
 * `difference` leaves the reading of sidecars to the reader passed in for the media's kind.
 * `folderHasEdits` opens no sidecar: it walks the folder tree and goes by the endings of names
 * alone.
 */
#include "VorellCore/Sidecars/OriginalFile.h"

#include "VorellCore/Files/FileDescriptor.h"
#include "VorellCore/Sidecars/CaptureStore.h"
#include "VorellCore/Sidecars/SidecarFile.h"
#include "VorellCore/Sidecars/SidecarStem.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string_view>

namespace Vorell::OriginalFile {

namespace {

bool endsWith(std::string_view name, std::string_view suffix) {
  return name.size() >= suffix.size() && name.substr(name.size() - suffix.size()) == suffix;
}

// Walks a folder and everything below it without following links; `count` is the number of
// entries seen so far. True as soon as the answer is surely true.
struct Walk {
  // The name endings that count as a sign of edits.
  std::vector<std::string> suffixes;
  long count = 0;
  bool failed = false;

  // Takes over the descriptor and calls itself for each inner folder, so one folder stays open per
  // level. False means no match was found; the caller must also look at `failed`.
  bool found(FileDescriptor folder) {
    std::unique_ptr<DIR, int (*)(DIR*)> directory(::fdopendir(folder.get()), ::closedir);
    if (!directory) {
      failed = true;
      return false;
    }
    // The listing closes it from here on.
    folder.release();
    for (;;) {
      errno = 0;
      struct dirent* entry = ::readdir(directory.get());
      if (entry == nullptr) {
        if (errno != 0) failed = true;
        return false;
      }
      std::string_view name = entry->d_name;
      if (name == "." || name == "..") continue;
      // The count runs across all levels, so the 20,001st entry ends the walk with true.
      if (++count > mostEntriesWalked) return true;
      for (const auto& suffix : suffixes) {
        if (endsWith(name, suffix)) return true;
      }
      bool folderEntry = entry->d_type == DT_DIR;
      // Some file systems do not give the type in the listing, so it has to be looked up.
      if (entry->d_type == DT_UNKNOWN) {
        struct ::stat status {};
        folderEntry = ::fstatat(::dirfd(directory.get()), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 &&
                      S_ISDIR(status.st_mode);
      }
      if (!folderEntry) continue;
      FileDescriptor inner(
          ::openat(::dirfd(directory.get()), entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
      if (!inner.isOpen()) {
        // The walk goes on, as a match elsewhere still settles the answer.
        failed = true;
        continue;
      }
      if (found(std::move(inner))) return true;
    }
  }
};

}  // namespace

std::vector<std::string> sidecarSuffixes() {
  std::vector<std::string> suffixes;
  for (const auto& word : SidecarStem::productWords()) {
    suffixes.push_back("." + word + ".json");
    suffixes.push_back("." + word + "-video.json");
  }
  return suffixes;
}

Difference difference(const std::filesystem::path& media, std::optional<CaptureItem::Kind> kind, bool isOpenWithEdits,
                      const EditsReaders& readers) {
  bool video = kind ? *kind == CaptureItem::Kind::video : CaptureStore::kindOf(media) == CaptureItem::Kind::video;
  std::optional<bool> stored = (video ? readers.video : readers.picture)(media);
  // Doubt comes first: an unreadable sidecar gives this answer even when the capture is open with
  // edits.
  if (!stored) return Difference::unknownToThisVersion;
  return *stored || isOpenWithEdits ? Difference::edited : Difference::none;
}

// A link given as the folder itself is followed, unlike links met below it. A path that is not a
// folder counts as having edits.
bool folderHasEdits(const std::filesystem::path& folder) {
  struct ::stat status {};
  if (::stat(folder.c_str(), &status) != 0) return !SidecarFile::meansAbsent(errno);
  if (!S_ISDIR(status.st_mode)) return true;
  FileDescriptor descriptor(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!descriptor.isOpen()) return true;
  Walk walk{sidecarSuffixes()};
  return walk.found(std::move(descriptor)) || walk.failed;
}

}  // namespace Vorell::OriginalFile
