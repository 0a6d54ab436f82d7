/*
 * Keeps one folder's listing in memory for the whole process and brings it up to date from inotify
 * notices whenever it is asked for. `keep` records which folder is wanted and builds a `Kept`,
 * which watches the folder and lists it once; `now` then drains the queued notices into that
 * listing and hands it out with its generation. When the notices can't be followed any further,
 * the `Kept` is dropped and a later `now` builds a fresh one from the recorded wish. The single
 * `Keeping` is shared by all callers under its lock.
 */
#include "VorellCore/Sidecars/KeptListing.h"

#include "VorellCore/Files/FileDescriptor.h"
#include "VorellCore/Sidecars/StagedLeftovers.h"

#include <dirent.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace Vorell::KeptListing {

namespace {

using CaptureSidecars::Listing;

// File systems whose notices tell every change to a folder, whoever makes it.
bool noticesTellEveryChange(const std::string& type) {
  static const std::set<std::string> local{"ext4", "btrfs", "xfs", "tmpfs", "vfat", "exfat"};
  return local.contains(type);
}

// With a null buffer `realpath` allocates the result, which is why it is freed here. An empty path
// means the folder could not be resolved.
std::filesystem::path resolved(const std::filesystem::path& folder) {
  char* path = ::realpath(folder.c_str(), nullptr);
  if (path == nullptr) return {};
  std::filesystem::path out(path);
  std::free(path);
  return out;
}

// Changes to a file's contents are not asked for, since the listing holds only names, types and
// inodes. IN_ONLYDIR makes adding the watch fail when the path is not a folder.
constexpr std::uint32_t noticesAsked =
    IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
// The kernel sends IN_UNMOUNT and IN_IGNORED without being asked, so they are tested for here but
// missing from the mask above.
constexpr std::uint32_t folderGone = IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT | IN_IGNORED;

// Runs on across the folders kept in turn, so that no two listings share a generation.
std::uint64_t nextGeneration() {
  static std::atomic<std::uint64_t> generations{0};
  return ++generations;
}

struct Change {
  std::string name;
  bool made = false;
};

class Kept {
public:
  // Null when any step fails. A change made between the watch and the listing may show up both in
  // the listing and as a notice; that does no harm, because `apply` sets a name to its state
  // instead of counting changes.
  static std::unique_ptr<Kept> make(const std::filesystem::path& folder, const FolderAccess& access) {
    auto kept = std::unique_ptr<Kept>(new Kept(access));
    kept->folder_ = resolved(folder);
    if (kept->folder_.empty()) return nullptr;
    kept->directory_.reset(access.openFolder(kept->folder_.c_str()));
    if (!kept->directory_.isOpen() || !noticesTellEveryChange(access.fileSystemType(kept->directory_.get()))) {
      return nullptr;
    }
    // Non-blocking, because `catchUp` reads until nothing is left and would otherwise hang there.
    kept->notices_.reset(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    if (!kept->notices_.isOpen()) return nullptr;
    // Watched before it is listed, so that nothing done meanwhile is missed.
    if (::inotify_add_watch(kept->notices_.get(), kept->folder_.c_str(), noticesAsked) < 0) return nullptr;
    if (!kept->listAgain()) return nullptr;
    return kept;
  }

  const std::filesystem::path& folder() const { return folder_; }
  const FolderAccess& access() const { return access_; }
  std::uint64_t generation() const { return generation_; }
  std::shared_ptr<const Listing> listing() const { return listing_; }

  // Applies every notice queued so far; false when the folder can no longer be kept.
  bool catchUp() {
    std::vector<Change> changes;
    bool overflowed = false;
    alignas(inotify_event) char buffer[16384];
    for (;;) {
      const ssize_t count = ::read(notices_.get(), buffer, sizeof buffer);
      if (count < 0 && errno == EINTR) continue;
      if (count < 0 && errno == EAGAIN) break;
      if (count <= 0) return false;
      for (const char* at = buffer; at < buffer + count;) {
        const auto* notice = reinterpret_cast<const inotify_event*>(at);
        // `len` counts the null padding after the name as well, so it leads to the next notice but
        // is not the name's length.
        at += sizeof(inotify_event) + notice->len;
        if ((notice->mask & folderGone) != 0) return false;
        if ((notice->mask & IN_Q_OVERFLOW) != 0) {
          overflowed = true;
        } else if (notice->len > 0) {
          changes.push_back({std::string(notice->name), (notice->mask & (IN_CREATE | IN_MOVED_TO)) != 0});
        }
      }
    }
    // After an overflow some notices are lost, so the collected changes are dropped and the folder
    // is read afresh. Whatever changes during that reading is queued for the next call.
    if (overflowed) return listAgain();
    return apply(changes);
  }

private:
  explicit Kept(const FolderAccess& access) : access_(access) {}

  // Builds the new listing aside and puts it in place only when the folder was read to its end. It
  // always takes a new generation, even if the names turn out the same.
  bool listAgain() {
    auto listing = std::make_shared<Listing>();
    std::unordered_map<std::string, std::size_t> positions;
    const bool complete =
        access_.list(folder_.c_str(), [&](std::string_view name, unsigned char type, std::uint64_t inode) {
          if (name.empty() || name == "." || name == "..") return;
          // The position is the count before the name is added, so the first name gets 0. Staged
          // names get none, as `apply` handles them through `staged`.
          if (!StagedLeftovers::isStagedName(name)) positions.emplace(name, listing->count());
          listing->add(name, type, inode);
        });
    if (!complete) return false;
    listing->order();
    listing_ = std::move(listing);
    positions_ = std::move(positions);
    generation_ = nextGeneration();
    return true;
  }

  // A scan may still read the listing given out; it is copied before it changes.
  Listing& writable() {
    if (listing_.use_count() > 1) listing_ = std::make_shared<Listing>(*listing_);
    return *listing_;
  }

  // Each name is set as its last notice left it: a name made is looked up for its entry now,
  // which a later notice of the same batch corrects.
  bool apply(const std::vector<Change>& changes) {
    if (changes.empty()) return true;
    Listing& listing = writable();
    std::unordered_set<std::string> removed;
    bool changed = false;
    for (const auto& change : changes) {
      if (StagedLeftovers::isStagedName(change.name)) {
        // Erased before it is added, so that a repeated notice does not list the name twice. The
        // generation is left alone.
        std::erase(listing.staged, change.name);
        if (change.made) listing.staged.push_back(change.name);
        continue;
      }
      bool present = change.made;
      struct ::stat status {};
      if (present && access_.statAt(directory_.get(), change.name.c_str(), &status) != 0) {
        // The name may be gone again by the time its notice is read, which counts as removed. With
        // any other error its state is unknown; the batch is then left half applied, and `now`
        // must drop this object.
        if (errno != ENOENT && errno != ENOTDIR) return false;
        present = false;
      }
      const auto position = positions_.find(change.name);
      if (present) {
        removed.erase(change.name);
        const auto type = static_cast<unsigned char>(IFTODT(status.st_mode));
        const auto inode = static_cast<std::uint64_t>(status.st_ino);
        if (position != positions_.end()) {
          listing.types[position->second] = type;
          listing.inodes[position->second] = inode;
        } else {
          positions_.emplace(change.name, listing.count());
          listing.add(change.name, type, inode);
        }
        changed = true;
      } else if (position != positions_.end()) {
        // Only noted for now, so the positions stay valid for the rest of the batch. A name
        // removed and then made again is taken out of `removed` and has its old entry updated; one
        // made and removed before this runs was never added and changes nothing.
        removed.insert(change.name);
        changed = true;
      }
    }
    // This replaces `listing_`, so the `listing` reference above must not be used after it.
    if (!removed.empty()) withoutRemoved(removed);
    if (changed) generation_ = nextGeneration();
    return true;
  }

  // Copies what remains into a new listing, because removing an entry shifts the later ones: with
  // index 1 of three gone, index 2 becomes 1. This takes time in proportion to the folder, so it
  // is done once for a whole batch.
  void withoutRemoved(const std::unordered_set<std::string>& removed) {
    auto listing = std::make_shared<Listing>();
    std::unordered_map<std::string, std::size_t> positions;
    listing->staged = listing_->staged;
    for (std::size_t index = 0; index < listing_->count(); ++index) {
      const std::string_view name = listing_->name(index);
      if (removed.contains(std::string(name))) continue;
      positions.emplace(name, listing->count());
      listing->add(name, listing_->types[index], listing_->inodes[index]);
    }
    listing->order();
    listing_ = std::move(listing);
    positions_ = std::move(positions);
  }

  const FolderAccess& access_;
  std::filesystem::path folder_;
  // Names are looked up relative to this descriptor.
  FileDescriptor directory_;
  FileDescriptor notices_;
  std::shared_ptr<Listing> listing_;
  // Where each name that is not staged stands in the listing's `types` and `inodes`.
  std::unordered_map<std::string, std::size_t> positions_;
  std::uint64_t generation_ = 0;
};

struct Keeping {
  std::mutex lock;
  // What the program asked to keep; kept again after the folder went and came back.
  std::optional<std::filesystem::path> wanted;
  // Compared by address: a caller with another access object gets no snapshot.
  const FolderAccess* access = nullptr;
  std::unique_ptr<Kept> kept;
};

Keeping& keeping() {
  static Keeping shared;
  return shared;
}

}  // namespace

// The wish is recorded even when the folder can't be kept now, so `now` tries again later.
bool keep(const std::filesystem::path& folder, const FolderAccess& access) {
  // Listed before the lock is taken: scans meanwhile list the folder themselves.
  auto kept = Kept::make(folder, access);
  Keeping& state = keeping();
  const std::lock_guard hold(state.lock);
  state.wanted = folder;
  state.access = &access;
  state.kept = std::move(kept);
  return state.kept != nullptr;
}

// Snapshots already given out stay usable, since they share ownership of their listing.
void stopKeeping() {
  Keeping& state = keeping();
  const std::lock_guard hold(state.lock);
  state.wanted.reset();
  state.access = nullptr;
  state.kept.reset();
}

std::optional<Snapshot> now(const std::filesystem::path& folder, const FolderAccess& access) {
  Keeping& state = keeping();
  const std::lock_guard hold(state.lock);
  if (!state.wanted || state.access != &access) return std::nullopt;
  // Unlike in `keep`, the folder is listed here with the lock held, so other callers wait for it.
  if (!state.kept) state.kept = Kept::make(*state.wanted, access);
  // `folder()` has its links resolved, so asking by a path that goes through a link finds nothing.
  if (!state.kept || state.kept->folder() != folder) return std::nullopt;
  if (!state.kept->catchUp()) {
    state.kept.reset();
    return std::nullopt;
  }
  return Snapshot{state.kept->listing(), state.kept->generation()};
}

}  // namespace Vorell::KeptListing
