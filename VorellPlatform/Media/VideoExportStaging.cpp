/*
 * Makes, checks and removes the folder an export writes its movie into, and counts the exports
 * under way. make() opens the destination's folder, clears stale stagings there, then creates and
 * locks a new folder and marker, whose descriptors the Lease keeps. Removal, by discard() or a
 * later make(), goes ahead only while names, inodes and the marker's text still fit; otherwise the
 * folder stays on disk. Activity stands apart: tickets raise and lower a count, and idle callbacks
 * pass through the main loop, where the count and an epoch are checked again.
 */
#include "VorellPlatform/Media/VideoExportStaging.h"

#include "VorellCore/Base/Product.h"
#include "VorellCore/Files/FileDescriptor.h"
#include "VorellPlatform/Media/VideoSessionWork.h"

#include <QUuid>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <set>

namespace VorellPlatform {

using Vorell::FileDescriptor;
namespace fs = std::filesystem;

namespace {

// Includes the set-id and sticky bits, so a folder with mode 02700 does not pass as 0700.
constexpr mode_t permissionBits = 07777;
const char* const accessACL = "system.posix_acl_access";
const char* const defaultACL = "system.posix_acl_default";

// Asks only for the attribute's length, so no buffer is needed. An error other than a missing or
// unsupported attribute counts as present, since absence was not shown.
bool aclAbsent(int descriptor, const char* name) {
  if (fgetxattr(descriptor, name, nullptr, 0) >= 0) return false;
  return errno == ENODATA || errno == ENOTSUP;
}

// Linux keeps a file's extended access-control entries as extended attributes; removing them
// leaves the mode alone. A file system without them has nothing to remove.
bool clearACL(int descriptor, bool folder) {
  bool cleared = true;
  for (const char* name : {accessACL, defaultACL}) {
    if (!folder && name == defaultACL) continue;
    if (fremovexattr(descriptor, name) != 0 && errno != ENODATA && errno != ENOTSUP) cleared = false;
  }
  return cleared;
}

bool noACL(int descriptor, bool folder) {
  return aclAbsent(descriptor, accessACL) && (!folder || aclAbsent(descriptor, defaultACL));
}

bool isPrivateFolder(int descriptor) {
  struct stat status {};
  if (fstat(descriptor, &status) != 0) return false;
  return status.st_uid == geteuid() && S_ISDIR(status.st_mode) && (status.st_mode & permissionBits) == 0700 &&
         noACL(descriptor, true);
}

bool isPrivateFile(int descriptor) {
  struct stat status {};
  if (fstat(descriptor, &status) != 0) return false;
  return status.st_uid == geteuid() && S_ISREG(status.st_mode) && status.st_nlink == 1 &&
         (status.st_mode & permissionBits) == 0600 && noACL(descriptor, false);
}

// Whether `name` in the folder `parent` is the open file `descriptor`, looked at without
// following links.
bool sameFile(int parent, const char* name, int descriptor) {
  struct stat named {
  }, opened{};
  if (fstatat(parent, name, &named, AT_SYMLINK_NOFOLLOW) != 0 || fstat(descriptor, &opened) != 0) return false;
  return named.st_dev == opened.st_dev && named.st_ino == opened.st_ino;
}

// Compares the whole file with the marker's text. Without requirePrivate, used for stagings whose
// privacy steps failed, owner and mode are not looked at.
bool markerMatches(int descriptor, const std::string& marker, bool requirePrivate) {
  struct stat status {};
  if (fstat(descriptor, &status) != 0) return false;
  if (requirePrivate ? !isPrivateFile(descriptor) : !(S_ISREG(status.st_mode) && status.st_nlink == 1)) return false;
  if (status.st_size != static_cast<off_t>(marker.size())) return false;
  // One byte more than the text is asked for: if the file grew after fstat, a 60-byte marker would
  // read as 61 bytes and be refused.
  std::string read(marker.size() + 1, '\0');
  const auto got = pread(descriptor, read.data(), read.size(), 0);
  return got == static_cast<ssize_t>(marker.size()) && read.compare(0, marker.size(), marker) == 0;
}

// The folder's names, or none when it cannot be read whole or a name is not valid UTF-8.
std::optional<std::set<std::string>> listNames(int folder) {
  // Gives the listing its own offset and a descriptor that closedir may close, while the caller's,
  // which may carry a lock, stays open.
  const int copy = openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (copy < 0) return std::nullopt;
  DIR* listing = fdopendir(copy);
  if (!listing) {
    close(copy);
    return std::nullopt;
  }
  std::set<std::string> names;
  // readdir returns null both at the end and on an error; only errno tells them apart, so it is
  // cleared first and after each stored name.
  errno = 0;
  bool valid = true;
  while (const dirent* entry = readdir(listing)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    if (QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())).toUtf8().toStdString() != name) {
      valid = false;
    }
    names.insert(name);
    errno = 0;
  }
  const bool failed = errno != 0;
  closedir(listing);
  if (failed || !valid) return std::nullopt;
  return names;
}

// A movie left in a staging folder: owned by us when asked, a regular file with one link, the
// same when looked at twice.
bool movieMayGo(int folder, bool requireOwner) {
  struct stat first {
  }, second{};
  if (fstatat(folder, VideoExportStaging::movieName, &first, AT_SYMLINK_NOFOLLOW) != 0) return false;
  if (fstatat(folder, VideoExportStaging::movieName, &second, AT_SYMLINK_NOFOLLOW) != 0) return false;
  if (!S_ISREG(first.st_mode) || first.st_nlink != 1 || (requireOwner && first.st_uid != geteuid())) return false;
  return first.st_dev == second.st_dev && first.st_ino == second.st_ino && first.st_mode == second.st_mode &&
         first.st_uid == second.st_uid && second.st_nlink == 1;
}

bool holdsOnlyStagedNames(int folder, bool& hasMovie) {
  const auto names = listNames(folder);
  if (!names) return false;
  const std::set<std::string> markerOnly{VideoExportStaging::markerName};
  const std::set<std::string> withMovie{VideoExportStaging::markerName, VideoExportStaging::movieName};
  hasMovie = *names == withMovie;
  return *names == markerOnly || hasMovie;
}

// Unlinks the marker and the folder, each only while they are still what was opened and the
// folder holds nothing else.
void removeMarkerAndFolder(int parent, const std::string& name, int folder, int marker) {
  bool hasMovie = false;
  if (!sameFile(folder, VideoExportStaging::markerName, marker) || !holdsOnlyStagedNames(folder, hasMovie) ||
      hasMovie) {
    return;
  }
  if (unlinkat(folder, VideoExportStaging::markerName, 0) != 0) return;
  const auto left = listNames(folder);
  if (!left || !left->empty() || !sameFile(parent, name.c_str(), folder)) return;
  unlinkat(parent, name.c_str(), AT_REMOVEDIR);
}

// The prefix has 15 characters and a UUID without braces 36, so a name is 51 long. Writing the
// parsed UUID out again in upper case refuses lower-case spellings.
bool isStagingName(const std::string& name) {
  const std::string prefix = VideoExportStaging::namePrefix;
  if (name.size() != prefix.size() + 36 || name.compare(0, prefix.size(), prefix) != 0) return false;
  const auto rest = QString::fromStdString(name.substr(prefix.size()));
  const QUuid uuid = QUuid::fromString(rest);
  return !uuid.isNull() && uuid.toString(QUuid::WithoutBraces).toUpper() == rest;
}

void removeStale(int parent) {
  const auto names = listNames(parent);
  if (!names) return;
  const std::string marker = VideoExportStaging::recoverableMarker();
  for (const auto& name : *names) {
    if (!isStagingName(name)) continue;
    // Opened anew, so the flock below belongs to a separate open file and conflicts even with an
    // export in this same process.
    FileDescriptor folder(openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder.isOpen() || !isPrivateFolder(folder.get())) continue;
    FileDescriptor lock(
        openat(folder.get(), VideoExportStaging::markerName, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!lock.isOpen() || !markerMatches(lock.get(), marker, true)) continue;
    // A running export, here or in another process, holds both locks; age plays no part.
    if (flock(folder.get(), LOCK_EX | LOCK_NB) != 0 || flock(lock.get(), LOCK_EX | LOCK_NB) != 0) continue;
    // The first checks ran without the locks, and the folder or marker may have been replaced
    // before they were taken, so everything is checked again under them.
    if (!isPrivateFolder(folder.get()) || !sameFile(parent, name.c_str(), folder.get()) ||
        !markerMatches(lock.get(), marker, true) ||
        !sameFile(folder.get(), VideoExportStaging::markerName, lock.get())) {
      continue;
    }
    bool hasMovie = false;
    if (!holdsOnlyStagedNames(folder.get(), hasMovie)) continue;
    // The movie must go before the marker, because removeMarkerAndFolder gives up while it is
    // there.
    if (hasMovie) {
      if (!movieMayGo(folder.get(), true) || unlinkat(folder.get(), VideoExportStaging::movieName, 0) != 0) continue;
    }
    removeMarkerAndFolder(parent, name, folder.get(), lock.get());
  }
}

// The destination's folder, opened one component at a time from "/" without following links.
std::variant<FileDescriptor, int> openFolder(const fs::path& destination) {
  // For /srv/media/clip.mp4 the walk opens /, srv and media, each relative to the one before, so
  // replacing a part already passed does not redirect it.
  const fs::path folder = destination.parent_path();
  const std::string text = folder.string();
  if (text.empty() || text.front() != '/' || text.find('\0') != std::string::npos) return EINVAL;
  for (const auto& part : folder.relative_path()) {
    if (part == "." || part == "..") return EINVAL;
  }
  FileDescriptor current(open("/", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!current.isOpen()) return errno;
  for (const auto& part : folder.relative_path()) {
    if (part.empty()) continue;
    FileDescriptor next(openat(current.get(), part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    // O_NOFOLLOW on a link gives ELOOP; a link to a folder with O_DIRECTORY may give ENOTDIR.
    if (!next.isOpen()) {
      // Saved before fstatat can overwrite errno. The look tells links apart, so they give ELOOP
      // whichever error openat reported.
      const int error = errno;
      struct stat status {};
      if (fstatat(current.get(), part.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(status.st_mode)) {
        return ELOOP;
      }
      return error;
    }
    current = std::move(next);
  }
  return current;
}

}  // namespace

// What one staging holds open. flock locks last only while the open file does, so this must live
// as long as the export or a later run may take the folder for stale.
struct VideoExportStaging::Lease {
  FileDescriptor parent;
  std::string name;
  FileDescriptor directory;
  FileDescriptor marker;
  bool recoverable = false;

  // Removes what was made while it is still what was made; the folder only when empty.
  void release() {
    // The marker's text is not compared, unlike in discard(), because make() also calls this when
    // writing that text broke off halfway.
    if (marker.isOpen() && directory.isOpen() && sameFile(directory.get(), markerName, marker.get())) {
      unlinkat(directory.get(), markerName, 0);
    }
    if (directory.isOpen() && sameFile(parent.get(), name.c_str(), directory.get())) {
      unlinkat(parent.get(), name.c_str(), AT_REMOVEDIR);
    }
  }
};

std::string VideoExportStaging::recoverableMarker() {
  return Vorell::Product::bundleIdentifier() + " video export staging\nversion=1\n";
}

// Differs from the recoverable text, so removeStale passes such a folder by: its privacy could not
// be established.
std::string VideoExportStaging::ownerOnlyMarker() {
  return Vorell::Product::bundleIdentifier() + " owner-only video export staging\nversion=1\n";
}

std::variant<std::unique_ptr<VideoExportStaging>, int> VideoExportStaging::make(const fs::path& destination) {
  auto opened = openFolder(destination);
  if (const int* error = std::get_if<int>(&opened)) return *error;
  auto lease = std::make_unique<Lease>();
  lease->parent = std::get<FileDescriptor>(std::move(opened));
  removeStale(lease->parent.get());

  lease->name = namePrefix + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toStdString();
  if (mkdirat(lease->parent.get(), lease->name.c_str(), 0700) != 0) return errno;
  lease->directory.reset(
      openat(lease->parent.get(), lease->name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!lease->directory.isOpen()) return errno;
  const int folder = lease->directory.get();
  // The umask narrows the mode given to mkdirat, and a set-group bit may be inherited, so the mode
  // is set again. Each call stands left of && so that it runs even after an earlier step failed.
  bool steps = fchmod(folder, 0700) == 0;
  steps = clearACL(folder, true) && steps;
  steps = flock(folder, LOCK_EX | LOCK_NB) == 0 && steps;

  lease->marker.reset(openat(folder, markerName, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!lease->marker.isOpen()) {
    const int error = errno;
    lease->release();
    return error;
  }
  const int marker = lease->marker.get();
  steps = fchmod(marker, 0600) == 0 && steps;
  steps = clearACL(marker, false) && steps;
  steps = flock(marker, LOCK_EX | LOCK_NB) == 0 && steps;
  // A failed privacy step does not end the export, for instance on a file system without modes; it
  // only marks the folder as one that later runs leave alone.
  lease->recoverable = steps && isPrivateFolder(folder) && isPrivateFile(marker);

  const std::string text = lease->recoverable ? recoverableMarker() : ownerOnlyMarker();
  std::size_t written = 0;
  // A write may be cut short: after 20 of 70 bytes the next starts at offset 20. Zero bytes become
  // EIO, so the loop cannot spin.
  while (written < text.size()) {
    const auto wrote = pwrite(marker, text.data() + written, text.size() - written, static_cast<off_t>(written));
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) {
      const int error = wrote == 0 ? EIO : errno;
      lease->release();
      return error;
    }
    written += static_cast<std::size_t>(wrote);
  }
  struct stat status {};
  // The paths handed out below go by name, so the names must still lead to the folder and marker
  // held open.
  if (fstat(folder, &status) != 0 || !S_ISDIR(status.st_mode) ||
      !sameFile(lease->parent.get(), lease->name.c_str(), folder) || !sameFile(folder, markerName, marker)) {
    lease->release();
    return EINVAL;
  }

  std::unique_ptr<VideoExportStaging> staging(new VideoExportStaging());
  staging->folder_ = destination.parent_path() / lease->name;
  staging->movie_ = staging->folder_ / movieName;
  staging->recoverable_ = lease->recoverable;
  staging->lease_ = std::move(lease);
  return staging;
}

VideoExportStaging::~VideoExportStaging() {
  discard();
}

bool VideoExportStaging::isRecoverable() const {
  return recoverable_;
}

int VideoExportStaging::parentDescriptor() const {
  return lease_ ? lease_->parent.get() : -1;
}

int VideoExportStaging::folderDescriptor() const {
  return lease_ ? lease_->directory.get() : -1;
}

void VideoExportStaging::discard() {
  std::lock_guard hold(gate_);
  if (!lease_) return;
  // Taken before the checks, so the staging counts as discarded even when one of them fails and
  // the folder stays on disk.
  const auto lease = std::move(lease_);
  const int parent = lease->parent.get(), folder = lease->directory.get(), marker = lease->marker.get();
  struct stat status {};
  // An owner-only staging may never have had the right owner or mode, so just its type is asked
  // for; inode and marker checks still apply.
  const bool folderFits =
      lease->recoverable ? isPrivateFolder(folder) : fstat(folder, &status) == 0 && S_ISDIR(status.st_mode);
  if (!folderFits || !sameFile(parent, lease->name.c_str(), folder) ||
      !markerMatches(marker, lease->recoverable ? recoverableMarker() : ownerOnlyMarker(), lease->recoverable) ||
      !sameFile(folder, markerName, marker)) {
    return;
  }
  bool hasMovie = false;
  if (!holdsOnlyStagedNames(folder, hasMovie)) return;
  if (hasMovie && (!movieMayGo(folder, lease->recoverable) || unlinkat(folder, movieName, 0) != 0)) return;
  removeMarkerAndFolder(parent, lease->name, folder, marker);
}

// Activity.

VideoExportStaging::Activity& VideoExportStaging::Activity::shared() {
  static Activity activity;
  return activity;
}

std::shared_ptr<VideoExportStaging::Activity::Ticket> VideoExportStaging::Activity::begin() {
  std::lock_guard hold(lock_);
  ++active_;
  return std::make_shared<Ticket>(this);
}

void VideoExportStaging::Activity::Ticket::finish() {
  Activity* owner = nullptr;
  {
    std::lock_guard hold(lock_);
    // Whoever swaps the pointer out first ends the export; a second call gets null, so each ticket
    // lowers the count once.
    owner = std::exchange(owner_, nullptr);
  }
  if (owner) owner->end();
}

bool VideoExportStaging::Activity::Ticket::isOwnedBy(const Activity& activity) const {
  std::lock_guard hold(lock_);
  return owner_ == &activity;
}

void VideoExportStaging::Activity::end() {
  std::vector<std::pair<std::uint64_t, std::function<void()>>> taken;
  {
    std::lock_guard hold(lock_);
    // Of three exports, the ends that bring the count to 2 and 1 leave the waiters; the one
    // reaching 0 takes them all. They are posted after the lock is released, since deliver() takes
    // the same mutex.
    if (--active_ == 0) taken.swap(waiting_);
  }
  for (auto& [epoch, callback] : taken) callBackOnMainLoop(this, epoch, std::move(callback));
}

bool VideoExportStaging::Activity::isBusy() const {
  std::lock_guard hold(lock_);
  return active_ > 0;
}

int VideoExportStaging::Activity::active() const {
  std::lock_guard hold(lock_);
  return active_;
}

void VideoExportStaging::Activity::whenIdle(std::function<void()> callback) {
  std::uint64_t epoch = 0;
  {
    std::lock_guard hold(lock_);
    // Read under the same lock as the count, so a later forgetWaiters() reaches this callback
    // whether it waits or is already posted.
    epoch = epoch_;
    if (active_ != 0) {
      waiting_.emplace_back(epoch, std::move(callback));
      return;
    }
  }
  callBackOnMainLoop(this, epoch, std::move(callback));
}

void VideoExportStaging::Activity::forgetWaiters() {
  std::lock_guard hold(lock_);
  // Clearing reaches only callbacks still in the list; those already posted carry the old epoch,
  // say 4, and deliver() drops them on finding 5.
  ++epoch_;
  waiting_.clear();
}

void VideoExportStaging::Activity::callBackOnMainLoop(Activity* activity, std::uint64_t epoch,
                                                      std::function<void()> callback) {
  SessionWork::onMain(
      [activity, epoch, callback = std::move(callback)]() mutable { activity->deliver(epoch, std::move(callback)); });
}

void VideoExportStaging::Activity::deliver(std::uint64_t epoch, std::function<void()> callback) {
  {
    std::unique_lock hold(lock_);
    if (epoch != epoch_) return;
    // An export may have begun after the count reached zero; the callback then waits for the next
    // zero, keeping its old epoch so it can still be forgotten.
    if (active_ != 0) {
      waiting_.emplace_back(epoch, std::move(callback));
      return;
    }
  }
  // The lock is released by now, so the callback may itself call begin() or whenIdle().
  callback();
}

}  // namespace VorellPlatform
