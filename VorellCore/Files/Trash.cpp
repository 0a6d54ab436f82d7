/*
 * Moves a file to the Trash by renaming it, which works only within one file system, so the Trash
 * is chosen by the file's device. moveToTrash asks trashFor for that place, has claimName write
 * the information file, and only then renames the file to the claimed name. The information file
 * comes first because creating it exclusively is what reserves the name; it is removed again if
 * the rename fails. Failures travel back as a text reason, which the user can be shown.
 */
#include "VorellCore/Files/Trash.h"

#include "VorellCore/Files/FileDescriptor.h"

#include <QDateTime>
#include <QStandardPaths>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace Vorell::Trash {

namespace {

std::string reasonOf(int error) {
  return std::strerror(error);
}

// A folder of the Trash that is ours: made private when missing, refused when it is a link
// or someone else's.
bool ownFolder(const std::filesystem::path& folder) {
  // EEXIST is not yet a success: the name may belong to a link or a plain file. The lstat below
  // looks at the link itself, so even a link to a folder is refused.
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
  struct ::stat status {};
  return ::lstat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode) && status.st_uid == ::getuid();
}

bool trashFolders(const std::filesystem::path& trash) {
  // The Trash folder comes first, since mkdir makes one level at a time.
  return ownFolder(trash) && ownFolder(trash / "files") && ownFolder(trash / "info");
}

// The top folder of the disk that holds `folder`: the last one upwards on the same device.
std::filesystem::path topOfDisk(std::filesystem::path folder, dev_t device) {
  for (;;) {
    const std::filesystem::path parent = folder.parent_path();
    struct ::stat status {};
    // The root is its own parent, which ends the climb there. With a disk mounted at /media/disk,
    // a file's folder /media/disk/a/b climbs to /media/disk and stops, as /media is on another
    // device.
    if (parent == folder || ::stat(parent.c_str(), &status) != 0 || status.st_dev != device) return folder;
    folder = parent;
  }
}

struct Place {
  std::filesystem::path trash;
  // The folder the information file's path is relative to; empty for an absolute path.
  std::filesystem::path top;
};

std::optional<Place> trashFor(const std::filesystem::path& file, dev_t device, std::string& reason) {
  const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  if (data.isEmpty()) {
    reason = "no data folder for the Trash";
    return std::nullopt;
  }
  const std::filesystem::path dataFolder = data.toStdString();
  std::error_code error;
  // The error is not read here: the stat below tells whether the folder exists, however this call
  // went.
  std::filesystem::create_directories(dataFolder, error);
  struct ::stat dataStatus {};
  if (::stat(dataFolder.c_str(), &dataStatus) != 0) {
    reason = "no data folder for the Trash: " + reasonOf(errno);
    return std::nullopt;
  }
  // A file on the same disk as the data folder uses the Trash there or none; the places on other
  // disks are not tried for it.
  if (dataStatus.st_dev == device) {
    if (trashFolders(dataFolder / "Trash")) return Place{dataFolder / "Trash", {}};
    reason = "cannot make the Trash folder";
    return std::nullopt;
  }
  const std::filesystem::path top = topOfDisk(file.parent_path(), device);
  const std::string user = std::to_string(::getuid());
  // A shared .Trash counts only as a real, sticky folder; a link there could lead anywhere.
  struct ::stat shared {};
  // The tests run from left to right, so nothing is made inside a shared folder that does not
  // qualify. For user 1000 on /media/disk the choice is .Trash/1000, then .Trash-1000 when the
  // first cannot be used.
  if (::lstat((top / ".Trash").c_str(), &shared) == 0 && S_ISDIR(shared.st_mode) && (shared.st_mode & S_ISVTX) &&
      trashFolders(top / ".Trash" / user)) {
    return Place{top / ".Trash" / user, top};
  }
  if (trashFolders(top / (".Trash-" + user))) return Place{top / (".Trash-" + user), top};
  reason = "no Trash on the disk of " + file.parent_path().string();
  return std::nullopt;
}

// Makes the information file under a name free in both halves of the Trash; the name, or
// none with the reason.
std::optional<std::string> claimName(const Place& place, const std::string& name, const std::string& contents,
                                     std::string& reason) {
  const std::size_t dot = name.rfind('.');
  // A dot at the very start marks a hidden file, not an extension. On the second attempt a.txt
  // becomes a.2.txt, while .profile becomes .profile.2.
  const bool hasExtension = dot != std::string::npos && dot > 0;
  for (int attempt = 1; attempt < 10000; ++attempt) {
    std::string candidate = name;
    if (attempt > 1) {
      const std::string number = "." + std::to_string(attempt);
      candidate = hasExtension ? name.substr(0, dot) + number + name.substr(dot) : name + number;
    }
    struct ::stat status {};
    // A file can lie here without an information file, and the later rename would replace it. With
    // lstat a dangling link counts as taken too.
    if (::lstat((place.trash / "files" / candidate).c_str(), &status) == 0) continue;
    const std::filesystem::path info = place.trash / "info" / (candidate + ".trashinfo");
    // O_EXCL lets only one program create the name, so two that try the same one at once end up
    // with different numbers.
    FileDescriptor descriptor(::open(info.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (!descriptor.isOpen()) {
      if (errno == EEXIST) continue;
      reason = "cannot write the Trash's information: " + reasonOf(errno);
      return std::nullopt;
    }
    // The whole text must be written and flushed before the name counts as claimed; otherwise the
    // information file is removed again.
    const bool written =
        ::write(descriptor.get(), contents.data(), contents.size()) == static_cast<ssize_t>(contents.size()) &&
        ::fsync(descriptor.get()) == 0;
    if (written) return candidate;
    reason = "cannot write the Trash's information: " + reasonOf(errno);
    ::unlink(info.c_str());
    return std::nullopt;
  }
  reason = "no free name in the Trash";
  return std::nullopt;
}

}  // namespace

// Judges by the path alone, without looking at the disk. Only an entry directly in a files folder
// counts: .Trash-1000/files/a does for user 1000, .Trash-1000/files/a/b does not.
bool isInTrash(const std::filesystem::path& file) {
  const std::filesystem::path folder = file.lexically_normal().parent_path();
  if (folder.filename() != "files") return false;
  const std::filesystem::path trash = folder.parent_path();
  const std::string user = std::to_string(::getuid());
  if (trash.filename() == ".Trash-" + user) return true;
  if (trash.filename() == user && trash.parent_path().filename() == ".Trash") return true;
  const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  return !data.isEmpty() && trash == (std::filesystem::path(data.toStdString()) / "Trash").lexically_normal();
}

std::string encodedPath(const std::string& path) {
  static constexpr char digits[] = "0123456789ABCDEF";
  std::string encoded;
  // Taken as unsigned, so that a byte above 0x7F shifts to an index from 0 to 15. A space becomes
  // %20 and the two UTF-8 bytes of é become %C3%A9; slashes stay as they are.
  for (unsigned char byte : path) {
    const bool unreserved = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                            (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' || byte == '~' ||
                            byte == '/';
    if (unreserved) {
      encoded += static_cast<char>(byte);
    } else {
      encoded += '%';
      encoded += digits[byte >> 4];
      encoded += digits[byte & 0xF];
    }
  }
  return encoded;
}

// An empty result means the file was moved; a value is the reason it was not.
std::optional<std::string> moveToTrash(const std::filesystem::path& file) {
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(file, error).lexically_normal();
  // The root, or a path that ends in a slash, has no last name to file it under.
  if (error || !absolute.has_filename()) return "not a file: " + file.string();
  struct ::stat status {};
  // A link is not followed: it goes to the Trash itself, and the device is the one it lies on.
  if (::lstat(absolute.c_str(), &status) != 0) return reasonOf(errno);
  std::string reason;
  const auto place = trashFor(absolute, status.st_dev, reason);
  if (!place) return reason;

  // On another disk the path counts from its top folder, so it holds wherever the disk is mounted:
  // /media/disk/a/b.txt is noted as a/b.txt.
  const std::string original =
      place->top.empty() ? absolute.string() : absolute.lexically_relative(place->top).string();
  const std::string contents =
      "[Trash Info]\nPath=" + encodedPath(original) +
      "\nDeletionDate=" + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toStdString() +
      "\n";
  const auto name = claimName(*place, absolute.filename().string(), contents, reason);
  if (!name) return reason;
  if (::rename(absolute.c_str(), (place->trash / "files" / *name).c_str()) != 0) {
    // Kept before the unlink below, which may change errno.
    const int renameError = errno;
    ::unlink((place->trash / "info" / (*name + ".trashinfo")).c_str());
    return reasonOf(renameError);
  }
  return std::nullopt;
}

}  // namespace Vorell::Trash
