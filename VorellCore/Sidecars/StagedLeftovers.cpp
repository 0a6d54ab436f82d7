#include "VorellCore/Sidecars/StagedLeftovers.h"

#include "VorellCore/Files/FileDescriptor.h"
#include "VorellCore/Sidecars/SidecarStem.h"

#include <QRandomGenerator>
#include <QThreadPool>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <memory>
#include <mutex>

namespace Vorell::StagedLeftovers {

namespace {

bool isUpperHex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

bool isUpperUuid(std::string_view text) {
  if (text.size() != 36) return false;
  for (std::size_t index = 0; index < text.size(); ++index) {
    const bool hyphen = index == 8 || index == 13 || index == 18 || index == 23;
    if (hyphen ? text[index] != '-' : !isUpperHex(text[index])) return false;
  }
  return true;
}

bool isTemporaryFileTail(std::string_view text) {
  return text.size() == 6 && std::all_of(text.begin(), text.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
         });
}

std::chrono::system_clock::time_point modified(const struct ::stat& status) {
  return std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(
      std::chrono::seconds(status.st_mtim.tv_sec) + std::chrono::nanoseconds(status.st_mtim.tv_nsec)));
}

// Whether the staged file's writer is gone. A write lease is granted only while no other
// descriptor is open on the file, so a writer that still has its file open keeps it, even
// before it takes its lock, and one that was killed has let it go: such a file goes at once.
// Where the file system gives no leases (or the file is another user's), a free lock on a file
// older than `oldest` tells the same, later. A granted lease is given back by the caller.
enum class Writer { gone, goneLeased, living };

Writer writerOf(int descriptor, const struct ::stat& status, std::chrono::system_clock::time_point now) {
  if (::fcntl(descriptor, F_SETLEASE, F_WRLCK) == 0) return Writer::goneLeased;
  if (errno == EAGAIN || errno == EBUSY) return Writer::living;
  if (now - modified(status) > oldest && ::flock(descriptor, LOCK_EX | LOCK_NB) == 0) return Writer::gone;
  return Writer::living;
}

// Removes one staged file when its writer is gone; true when it was removed.
bool removeIfLeft(int folder, const std::string& name, std::chrono::system_clock::time_point now) {
  // Without blocking: another sweeper's lease on the file must not hold this one up.
  const FileDescriptor descriptor(::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!descriptor.isOpen()) return false;
  struct ::stat status {};
  if (::fstat(descriptor.get(), &status) != 0 || !S_ISREG(status.st_mode)) return false;
  const Writer writer = writerOf(descriptor.get(), status, now);
  bool removed = false;
  if (writer != Writer::living) {
    // Only the file that was checked: a new one under the name is not touched.
    struct ::stat named {};
    if (::fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == status.st_dev &&
        named.st_ino == status.st_ino) {
      removed = ::unlinkat(folder, name.c_str(), 0) == 0;
    }
  }
  if (writer == Writer::goneLeased) ::fcntl(descriptor.get(), F_SETLEASE, F_UNLCK);
  return removed;
}

}  // namespace

bool isStagedName(std::string_view name) {
  // Asked for every name of a folder listing.
  static const std::string head = "." + SidecarStem::productWords().front() + "-";
  if (!name.starts_with(head)) return false;
  name.remove_prefix(head.size());
  static constexpr std::string_view capture = "capture-";
  static constexpr std::string_view json = ".json";
  if (name.starts_with(capture)) return isTemporaryFileTail(name.substr(capture.size()));
  return name.ends_with(json) && isUpperUuid(name.substr(0, name.size() - json.size()));
}

std::string newCaptureName() {
  static constexpr std::string_view characters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::string name = "." + SidecarStem::productWords().front() + "-capture-";
  for (int count = 0; count < 6; ++count) {
    name += characters[QRandomGenerator::global()->bounded(static_cast<quint32>(characters.size()))];
  }
  return name;
}

bool holdWhileWriting(int descriptor) {
  // A sweeper of an earlier version may hold the lock for a moment; the writer keeps its file
  // open all the same, which is what tells any sweeper that it lives.
  return ::flock(descriptor, LOCK_EX | LOCK_NB) == 0 || errno == EWOULDBLOCK;
}

std::vector<std::string> sweepNames(const std::filesystem::path& folder, const std::vector<std::string>& names,
                                    std::chrono::system_clock::time_point now) {
  std::vector<std::string> removed;
  if (std::none_of(names.begin(), names.end(), [](const std::string& name) { return isStagedName(name); })) {
    return removed;
  }
  const FileDescriptor descriptor(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!descriptor.isOpen()) return removed;
  for (const auto& name : names) {
    if (isStagedName(name) && removeIfLeft(descriptor.get(), name, now)) removed.push_back(name);
  }
  return removed;
}

bool sweepNamesNowAndThen(const std::filesystem::path& folder, const std::vector<std::string>& names,
                          std::chrono::system_clock::time_point now) {
  if (std::none_of(names.begin(), names.end(), [](const std::string& name) { return isStagedName(name); })) {
    return false;
  }
  {
    static std::mutex mutex;
    static std::map<std::string, std::chrono::system_clock::time_point> swept;
    const std::lock_guard lock(mutex);
    std::erase_if(swept, [now](const auto& entry) { return now - entry.second > oldest || entry.second > now; });
    if (!swept.try_emplace(folder.native(), now).second) return false;
  }
  QThreadPool::globalInstance()->start([folder, names, now] { sweepNames(folder, names, now); });
  return true;
}

std::vector<std::string> sweep(const std::filesystem::path& folder, std::chrono::system_clock::time_point now) {
  std::vector<std::string> names;
  std::unique_ptr<DIR, int (*)(DIR*)> directory(::opendir(folder.c_str()), ::closedir);
  if (!directory) return {};
  while (const struct dirent* entry = ::readdir(directory.get())) {
    if (isStagedName(entry->d_name)) names.emplace_back(entry->d_name);
  }
  return sweepNames(folder, names, now);
}

}  // namespace Vorell::StagedLeftovers
