/*
 * Applies simulated naming rules on top of real file system calls, so that lookups can behave as
 * on another kind of folder. A lookup first meets the forced failure and the name limit, then the
 * real folder, and falls back to comparing folded names with the folder's entries. Errors are
 * reported as the system calls do, through -1 and errno.
 */
#include "tests/VorellCore/Sidecars/SimulatedFolder.h"

#include "VorellCore/Sidecars/UnicodeForms.h"

#include <dirent.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace VorellTest {

namespace {

std::string withoutMarks(std::string text) {
  const std::string mark = "\xEF\xBB\xBF";
  // The search restarts at the beginning after each erase, so a mark formed by the bytes that the
  // erase brought together is removed too.
  for (auto at = text.find(mark); at != std::string::npos; at = text.find(mark)) text.erase(at, mark.size());
  return text;
}

std::string folderPath(int descriptor) {
  std::error_code error;
  return std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(descriptor), error).native();
}

}  // namespace

std::string SimulatedFolder::folded(const std::string& name) const {
  std::string out = ignoresByteOrderMarks ? withoutMarks(name) : name;
  // Decomposing comes before lowering case: an accented capital split into an ASCII letter and its
  // accent can then be lowered, which the ASCII range below could not do to the composed bytes.
  if (ignoresNormalForm) {
    if (auto form = Vorell::UnicodeForms::decomposed(out)) out = *form;
  }
  if (ignoresCase) {
    for (char& c : out) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    }
  }
  return out;
}

int SimulatedFolder::statAt(int folder, const char* name, struct ::stat* status) const {
  if (statAtFailure != 0) {
    errno = statAtFailure;
    return -1;
  }
  if (std::strlen(name) > longestName) {
    errno = ENAMETOOLONG;
    return -1;
  }
  if (FolderAccess::statAt(folder, name, status) == 0) return 0;
  // The folder is scanned just for a missing name under a loosened rule; other errors keep the
  // errno of the real call.
  if (errno != ENOENT || (!ignoresCase && !ignoresNormalForm && !ignoresByteOrderMarks)) return -1;
  std::string wanted = folded(name);
  // Listing takes a path while the caller holds a descriptor, so the path is read back from /proc.
  std::string path = folderPath(folder);
  bool found = false;
  FolderAccess::list(path.c_str(), [&](std::string_view entry, unsigned char, std::uint64_t) {
    std::string each(entry);
    if (!found && each != "." && each != ".." && folded(each) == wanted) {
      found = FolderAccess::statAt(folder, each.c_str(), status) == 0;
    }
  });
  if (found) return 0;
  // The scan may have changed errno, so the result for a missing name is set again.
  errno = ENOENT;
  return -1;
}

int SimulatedFolder::openAt(int folder, const char* name, int flags) const {
  if (openAtFailure != 0) {
    errno = openAtFailure;
    return -1;
  }
  return FolderAccess::openAt(folder, name, flags);
}

int SimulatedFolder::lstat(const char* path, struct ::stat* status) const {
  if (ignoresByteOrderMarks) return FolderAccess::lstat(withoutMarks(path).c_str(), status);
  return FolderAccess::lstat(path, status);
}

bool SimulatedFolder::list(const char* path, const Visit& visit) const {
  if (beforeListing) beforeListing();
  return FolderAccess::list(path, visit);
}

}  // namespace VorellTest
