#include "VorellCore/Sidecars/CaptureRemoval.h"

#include "VorellCore/Log/Log.h"
#include "VorellCore/Sidecars/CaptureStore.h"
#include "VorellCore/Sidecars/SidecarFile.h"
#include "VorellCore/Sidecars/SidecarStem.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QString>

#include <sys/stat.h>

#include <cerrno>

namespace Vorell::CaptureRemoval {

std::variant<std::vector<std::filesystem::path>, CaptureSidecars::ScanFailure> removableFiles(
    const std::filesystem::path& media, const std::optional<std::filesystem::path>& present,
    const ExistenceCheck& exists) {
  std::vector<std::filesystem::path> files{media};
  struct ::stat status {};
  if (::stat(media.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) return files;
  auto kind = CaptureStore::kindOfFile(media);
  if (!kind) kind = CaptureStore::kindByNameOrType(media);
  if (!kind) return files;
  auto sidecars = CaptureSidecars::sidecarURLs(media, *kind);

  auto shared = CaptureSidecars::hasSidecars(media, *kind, present);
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

std::optional<std::string> moveToTrash(const std::filesystem::path& url) {
  // Without the user's data folder Qt's move to the Trash puts the file in a "files" folder
  // under the working folder; make it first, as a file manager would.
  QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  if (data.isEmpty() || !QDir().mkpath(data)) return "no data folder for the Trash";
  QFile file(QFile::decodeName(url.c_str()));
  if (file.moveToTrash()) return std::nullopt;
  return file.errorString().toStdString();
}

std::variant<std::vector<std::filesystem::path>, Failure> trashCapture(const std::filesystem::path& media) {
  auto result = filesToTrash(
      media, [](const std::filesystem::path& url) { return SidecarFile::pathMayExist(url); }, moveToTrash);
  if (auto* moved = std::get_if<std::vector<std::filesystem::path>>(&result)) {
    log("removal: moved " + std::to_string(moved->size()) + " files to the Trash");
  }
  return result;
}

}  // namespace Vorell::CaptureRemoval
