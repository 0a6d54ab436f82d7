#include "VorellCore/Sidecars/CaptureRemoval.h"

#include "VorellCore/Files/Trash.h"
#include "VorellCore/Log/Log.h"
#include "VorellCore/Sidecars/CaptureStore.h"
#include "VorellCore/Sidecars/SidecarFile.h"
#include "VorellCore/Sidecars/SidecarStem.h"
#include "VorellCore/Sidecars/UnicodeForms.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <memory>

namespace Vorell::CaptureRemoval {

namespace {

// The sidecar names of a media file whose name is not text: its stem's own bytes and the
// suffixes. No other spelling of the name can reach the same files, since a folder that keeps
// such a name keeps it as bytes.
std::vector<std::filesystem::path> byteSidecarURLs(const std::filesystem::path& media, CaptureItem::Kind kind) {
  const std::string stem = SidecarStem::stem(lastPathComponentBytes(media));
  std::vector<std::filesystem::path> urls;
  for (const auto& suffix : SidecarStem::suffixes(kind)) urls.push_back(SidecarStem::sidecarURL(media, stem, suffix));
  return urls;
}

// Whether another entry of the folder has the same stem bytes, and so may read the same
// sidecars; every such entry counts, whatever it holds.
CaptureSidecars::Answer<bool> stemBytesShared(const std::filesystem::path& media,
                                              const std::vector<std::filesystem::path>& sidecars) {
  const std::string name = lastPathComponentBytes(media);
  const std::string stem = SidecarStem::stem(name);
  std::filesystem::path folder = media.parent_path();
  if (folder.empty()) folder = ".";
  std::unique_ptr<DIR, int (*)(DIR*)> directory(::opendir(folder.c_str()), ::closedir);
  if (!directory) return CaptureSidecars::ScanFailure::temporarilyUnavailable();
  for (;;) {
    errno = 0;
    const struct dirent* entry = ::readdir(directory.get());
    if (entry == nullptr) {
      if (errno != 0) return CaptureSidecars::ScanFailure::temporarilyUnavailable();
      return false;
    }
    const std::string other = entry->d_name;
    if (other == name || other == "." || other == "..") continue;
    const bool isSidecar = std::any_of(sidecars.begin(), sidecars.end(), [&](const std::filesystem::path& url) {
      return lastPathComponentBytes(url) == other;
    });
    if (!isSidecar && SidecarStem::stem(other) == stem) return true;
  }
}

}  // namespace

std::variant<std::vector<std::filesystem::path>, CaptureSidecars::ScanFailure> removableFiles(
    const std::filesystem::path& media, const std::optional<std::filesystem::path>& present,
    const ExistenceCheck& exists) {
  std::vector<std::filesystem::path> files{media};
  struct ::stat status {};
  if (::stat(media.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) return files;
  auto kind = CaptureStore::kindOfFile(media);
  if (!kind) kind = CaptureStore::kindByNameOrType(media);
  if (!kind) return files;
  const bool nameIsText = UnicodeForms::isValidUtf8(lastPathComponentBytes(media));
  auto sidecars = nameIsText ? CaptureSidecars::sidecarURLs(media, *kind) : byteSidecarURLs(media, *kind);

  // A name that is not text cannot be compared as text, and the folder scan refuses it; its
  // sidecars can still be told apart by bytes, so such a capture can be trashed with them.
  auto shared = nameIsText ? CaptureSidecars::hasSidecars(media, *kind, present) : stemBytesShared(media, sidecars);
  if (auto* failure = std::get_if<CaptureSidecars::ScanFailure>(&shared)) {
    // A folder removed meanwhile holds no other capture; any other doubt stops the removal.
    struct ::stat folderStatus {};
    bool folderGone = ::stat(media.parent_path().c_str(), &folderStatus) != 0 && (errno == ENOENT || errno == ENOTDIR);
    if (!folderGone) return *failure;
  } else if (std::get<bool>(shared)) {
    return files;
  }
  for (const auto& sidecar : sidecars) {
    if (exists(sidecar)) files.push_back(sidecar);
  }
  return files;
}

std::variant<std::vector<std::filesystem::path>, Failure> filesToTrash(const std::filesystem::path& media,
                                                                       const ExistenceCheck& exists,
                                                                       const TrashAction& action) {
  auto listed = removableFiles(media, std::nullopt, exists);
  if (auto* failure = std::get_if<CaptureSidecars::ScanFailure>(&listed)) {
    return Failure{Failure::Case::scan, *failure, {}};
  }
  const auto& files = std::get<std::vector<std::filesystem::path>>(listed);
  if (auto reason = action(files.front())) return Failure{Failure::Case::mediaNotMoved, {}, *reason};
  std::vector<std::filesystem::path> moved{files.front()};
  for (std::size_t index = 1; index < files.size(); ++index) {
    if (auto reason = action(files[index])) {
      // The capture is gone either way; a sidecar left behind may come back to a later
      // capture of this name, so it is worth a line in the log.
      logError("removal: cannot move " + lastPathComponentBytes(files[index]) + " to the Trash: " + *reason);
      continue;
    }
    moved.push_back(files[index]);
  }
  return moved;
}

std::variant<std::vector<std::filesystem::path>, Failure> trashCapture(const std::filesystem::path& media) {
  auto result = filesToTrash(
      media, [](const std::filesystem::path& url) { return SidecarFile::pathMayExist(url); }, Trash::moveToTrash);
  if (auto* moved = std::get_if<std::vector<std::filesystem::path>>(&result)) {
    log("moved to the Trash: " + std::to_string(moved->size()) + " file(s)");
  }
  return result;
}

}  // namespace Vorell::CaptureRemoval
