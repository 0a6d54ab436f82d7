/*
 * Turns inotify events from a set of folders into batches of changed names per folder. One inotify
 * descriptor serves all folders, and a map from watch id to path ties each event to its folder. A
 * socket notifier triggers the reading when the descriptor has data, and the same reading can be
 * called directly. If inotify cannot be started, the object stays inert and each method returns
 * early or empty.
 */
#include "VorellPlatform/Desktop/FolderWatch.h"

#include <QSocketNotifier>

#include <sys/inotify.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <utility>

namespace VorellPlatform {

namespace {

// A file closed after writing (a new one included: it is told once it is whole), renamed in or
// out, or removed.
constexpr std::uint32_t watchedEvents = IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE;

}  // namespace

FolderWatch::FolderWatch(Handler handler) : handler_(std::move(handler)) {
  // Non-blocking, so that the read loop ends once the queue is empty instead of hanging the main
  // loop.
  descriptor_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (descriptor_ < 0) return;
  notifier_ = std::make_unique<QSocketNotifier>(descriptor_, QSocketNotifier::Read);
  connect(notifier_.get(), &QSocketNotifier::activated, this, [this] { readEvents(); });
}

FolderWatch::~FolderWatch() {
  // The notifier goes first, so that it never watches a closed descriptor, whose number the system
  // may give out again.
  notifier_.reset();
  if (descriptor_ >= 0) ::close(descriptor_);
}

void FolderWatch::watch(const std::set<std::filesystem::path>& folders) {
  if (descriptor_ < 0) return;
  for (auto it = folders_.begin(); it != folders_.end();) {
    if (folders.count(it->second) == 0) {
      // Events already queued for this id may still be read later; with the map entry gone they
      // are skipped.
      inotify_rm_watch(descriptor_, it->first);
      it = folders_.erase(it);
    } else {
      ++it;
    }
  }
  const auto current = watched();
  for (const auto& folder : folders) {
    if (current.count(folder) != 0) continue;
    // IN_ONLYDIR makes the call fail for anything but a folder. A folder that fails is not
    // recorded, so the next call with it tries again.
    const int id = inotify_add_watch(descriptor_, folder.c_str(), watchedEvents | IN_ONLYDIR);
    if (id >= 0) folders_[id] = folder;
  }
}

std::set<std::filesystem::path> FolderWatch::watched() const {
  std::set<std::filesystem::path> folders;
  for (const auto& [id, folder] : folders_) folders.insert(folder);
  return folders;
}

void FolderWatch::readEvents() {
  if (descriptor_ < 0) return;
  std::map<std::filesystem::path, std::set<std::string>> changed;
  alignas(inotify_event) std::array<char, 16384> buffer{};
  for (;;) {
    const ssize_t length = ::read(descriptor_, buffer.data(), buffer.size());
    if (length < 0 && errno == EINTR) continue;
    if (length <= 0) break;
    for (ssize_t offset = 0; offset + static_cast<ssize_t>(sizeof(inotify_event)) <= length;) {
      inotify_event event{};
      std::memcpy(&event, buffer.data() + offset, sizeof event);
      const char* name = buffer.data() + offset + sizeof(inotify_event);
      // Records vary in length, as len counts the name with its zero padding: a 16-byte header
      // with a len of 16 moves the offset by 32.
      offset += static_cast<ssize_t>(sizeof(inotify_event) + event.len);
      if (event.mask & IN_IGNORED) {
        // The kernel sends IN_IGNORED when a watch ends, also when the folder itself is deleted.
        // Dropping the entry lets a later watch() add the folder anew.
        folders_.erase(event.wd);
        continue;
      }
      const auto folder = folders_.find(event.wd);
      if (folder == folders_.end() || event.len == 0) continue;
      changed[folder->second].insert(std::string(name, strnlen(name, event.len)));
    }
  }
  // Called only after reading is done and from a local map, so a handler may call watch() without
  // disturbing the loop.
  for (const auto& [folder, names] : changed) handler_(folder, names);
}

}  // namespace VorellPlatform
