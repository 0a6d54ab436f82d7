/*
 * Reads sidecars whole while other programs may be replacing them, and decides what a capture's
 * candidate names say together. A `Read` makes one attempt and compares the file's status before
 * and after; `readSettled` repeats it while the name keeps changing. `snapshot` reads every name
 * this way, then looks at them all again to see that none moved on meanwhile. `decide` works only
 * on readings already taken and touches no file.
 */
#include "VorellCore/Sidecars/SidecarFile.h"

#include "VorellCore/Base/JSONDocument.h"
#include "VorellCore/Sidecars/SidecarStem.h"
#include "VorellCore/Sidecars/UnicodeForms.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>

namespace Vorell::SidecarFile {

namespace {

// The change time is compared too, since it shows a rewrite that put the size and modification
// time back. The access time is left out, because reading may alter it.
bool sameStatus(const struct ::stat& a, const struct ::stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_mode == b.st_mode && a.st_size == b.st_size &&
         a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
         a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

bool acceptable(const struct ::stat& status, std::int64_t largest) {
  return S_ISREG(status.st_mode) && status.st_size <= largest;
}

// Re-serialised with sorted keys, or nothing when the bytes are not JSON (or nest too deep to
// handle safely). The bytes were read under their sidecar's cap.
std::optional<std::string> canonicalJson(const std::string& bytes) {
  const auto read = JSONDocument::read(bytes, JSONDocument::Limits{bytes.size()});
  const auto* document = std::get_if<JSONDocument>(&read);
  if (!document) return std::nullopt;
  return document->root().encoded();
}

// Bytes that differ may still agree as JSON: {"a":1,"b":2} and {"b":2,"a":1} encode alike once the
// keys are sorted. Two different contents that are not JSON never agree.
bool agree(const Reading& first, const Reading& second) {
  if (!first.isContents() || !second.isContents()) return false;
  if (first.bytes() == second.bytes()) return true;
  auto a = canonicalJson(first.bytes());
  auto b = canonicalJson(second.bytes());
  return a && b && *a == *b;
}

std::string fileName(const std::filesystem::path& url) {
  return UnicodeForms::repairedUtf8(lastPathComponentBytes(url));
}

}  // namespace

bool meansAbsent(int errorNumber) {
  return errorNumber == ENOENT || errorNumber == ENOTDIR || errorNumber == ENAMETOOLONG;
}

// Sets `initial_` only when an acceptable file was opened. Otherwise `perform` returns `failure_`,
// which stays unreadable unless the name proved absent.
Read::Read(std::filesystem::path fileUrl, std::int64_t cap, const FileCalls& calls)
    : url(std::move(fileUrl)), largest(cap), calls_(calls) {
  struct ::stat status {};
  if (calls_.stat(url.c_str(), &status) != 0) {
    if (meansAbsent(errno)) failure_ = Reading::absent();
    return;
  }
  seen_ = status;
  if (!acceptable(status, largest)) return;
  // O_NONBLOCK keeps the open from hanging if a pipe has taken the file's place since the status
  // call.
  descriptor_.reset(calls_.open(url.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (!descriptor_.isOpen()) {
    // Only a file that vanished since the status call is absent; anything else is doubt.
    if (errno == ENOENT) failure_ = Reading::absent();
    return;
  }
  // Checked again on the descriptor, because the name may have been given to another file between
  // the two calls.
  struct ::stat opened {};
  if (calls_.fstat(descriptor_.get(), &opened) != 0 || !acceptable(opened, largest)) return;
  initial_ = opened;
}

Reading Read::perform() {
  if (!initial_) return failure_;
  const auto cap = static_cast<std::size_t>(largest);
  std::string bytes;
  // Sized from the file's status, never beyond the cap; the last byte shows a file that grew.
  bytes.resize(static_cast<std::size_t>(initial_->st_size) + 1);
  std::size_t total = 0;
  for (;;) {
    if (total == bytes.size()) {
      if (total > cap) break;
      // For a file of 100 bytes the buffer starts at 101. If the file grew and filled it, the next
      // size is 203, or one more than the cap if that is less. That one byte over is enough to
      // show that the cap was passed.
      bytes.resize(std::min(cap + 1, total * 2 + 1));
    }
    long count =
        calls_.pread(descriptor_.get(), bytes.data() + total, bytes.size() - total, static_cast<std::int64_t>(total));
    if (count < 0) {
      if (errno == EINTR) continue;
      return Reading::unreadable();
    }
    if (count == 0) break;
    total += static_cast<std::size_t>(count);
  }
  if (total > cap) return Reading::unreadable();
  struct ::stat afterDescriptor {};
  struct ::stat afterPath {};
  if (calls_.fstat(descriptor_.get(), &afterDescriptor) != 0) return Reading::unreadable();
  if (calls_.stat(url.c_str(), &afterPath) != 0) {
    seen_.reset();
    return Reading::unreadable();
  }
  seen_ = afterPath;
  // The descriptor shows a file rewritten in place, the path one replaced by a rename. `seen_` is
  // already updated, so that `readSettled` can tell a name in motion from one that stays
  // unreadable.
  if (!sameStatus(afterDescriptor, *initial_) || !sameStatus(afterPath, *initial_)) return Reading::unreadable();
  if (total != static_cast<std::size_t>(initial_->st_size)) return Reading::unreadable();
  bytes.resize(total);
  return Reading::contents(std::move(bytes));
}

namespace {

// Another writer renames a staged file over a name in a moment, so a few more reads find it
// settled; a name that never settles is unreadable after these.
constexpr int readAttempts = 16;
constexpr int snapshotAttempts = 8;

using Seen = std::optional<struct ::stat>;

// Two names that could not be looked at count as the same state.
bool sameSeen(const Seen& a, const Seen& b) {
  if (!a || !b) return !a && !b;
  return sameStatus(*a, *b);
}

// A reading with the name's status as the read last saw it.
struct Attempt {
  Reading reading;
  Seen seen;
};

Attempt readOnce(const std::filesystem::path& url, std::int64_t largest, const FileCalls& calls) {
  Read reading(url, largest, calls);
  Reading result = reading.perform();
  return {std::move(result), reading.seen()};
}

// Contents and absence are returned at once. A folder under the name is unreadable twice with the
// same status, so it ends after two reads and not sixteen.
Attempt readSettled(const std::filesystem::path& url, std::int64_t largest, const FileCalls& calls) {
  Attempt last = readOnce(url, largest, calls);
  for (int attempt = 1; attempt < readAttempts && last.reading.kind() == Reading::Case::unreadable; ++attempt) {
    Attempt next = readOnce(url, largest, calls);
    if (next.reading.kind() == Reading::Case::unreadable && sameSeen(next.seen, last.seen)) return next;
    last = std::move(next);
  }
  return last;
}

// Whether every name still has the status its reading saw.
bool unchangedSince(const std::vector<std::filesystem::path>& urls, const std::vector<Seen>& seen,
                    const FileCalls& calls) {
  // Only statuses are compared here. A file that vanished between its status call and its opening
  // has a status in `seen` but none now, so the snapshot is taken again.
  for (std::size_t index = 0; index < urls.size(); ++index) {
    struct ::stat now {};
    const Seen current = calls.stat(urls[index].c_str(), &now) == 0 ? Seen(now) : std::nullopt;
    if (!sameSeen(current, seen[index])) return false;
  }
  return true;
}

}  // namespace

Reading read(const std::filesystem::path& url, std::int64_t largest, const FileCalls& calls) {
  return readSettled(url, largest, calls).reading;
}

Snapshot snapshot(const std::vector<std::filesystem::path>& urls, std::int64_t largest, const FileCalls& calls) {
  for (int attempt = 1;; ++attempt) {
    Snapshot result{urls, {}, largest};
    result.readings.reserve(urls.size());
    std::vector<Seen> seen;
    seen.reserve(urls.size());
    for (const auto& url : urls) {
      Attempt read = readSettled(url, largest, calls);
      result.readings.push_back(std::move(read.reading));
      seen.push_back(read.seen);
    }
    // The eighth attempt is returned even if names are still changing, so that the loop ends.
    if (attempt == snapshotAttempts || unchangedSince(urls, seen, calls)) return result;
  }
}

std::variant<Snapshot, Refusal> Snapshot::confirmUnchanged(const Snapshot& other) const {
  // The cap matters as well, since one file can be contents under a large cap and unreadable under
  // a smaller one.
  if (largest == other.largest && readings == other.readings) return *this;
  return Refusal::conflict;
}

bool Snapshot::allAbsent() const {
  return std::all_of(readings.begin(), readings.end(),
                     [](const Reading& reading) { return reading.kind() == Reading::Case::absent; });
}

// A link whose target is missing still counts as existing, because `lstat` looks at the link
// itself.
bool pathMayExist(const std::filesystem::path& url, const FileCalls& calls) {
  struct ::stat status {};
  if (calls.lstat(url.c_str(), &status) == 0) return true;
  return !meansAbsent(errno);
}

// The first name in each group that is not absent speaks for it, and later ones in that group are
// not looked at. With groups of two and the readings absent, A, B, absent, the representatives are
// indexes 1 and 2, and A is compared with B.
Decided decide(int groupSize, const std::vector<std::filesystem::path>& urls, const std::vector<Reading>& readings) {
  const std::size_t size = groupSize < 2 ? 1 : static_cast<std::size_t>(groupSize);
  // Guards against lists of unequal length; a last group that is cut short is still looked at.
  const std::size_t count = std::min(urls.size(), readings.size());
  std::vector<std::size_t> representatives;
  for (std::size_t start = 0; start < count; start += size) {
    for (std::size_t index = start; index < std::min(start + size, count); ++index) {
      if (readings[index].kind() != Reading::Case::absent) {
        representatives.push_back(index);
        break;
      }
    }
  }
  if (representatives.empty()) return Decided::absent();
  const Reading& first = readings[representatives.front()];
  if (representatives.size() == 1) {
    return first.isContents() ? Decided::contents(first.bytes()) : Decided::unreadable();
  }
  bool allUnreadable = std::all_of(representatives.begin(), representatives.end(), [&](std::size_t index) {
    return readings[index].kind() == Reading::Case::unreadable;
  });
  if (allUnreadable) return Decided::unreadable();
  for (std::size_t position = 1; position < representatives.size(); ++position) {
    // An unreadable reading agrees with nothing, so one beside readable contents gives `differ`,
    // naming both files.
    if (!agree(first, readings[representatives[position]])) {
      return Decided::differ(fileName(urls[representatives.front()]), fileName(urls[representatives[position]]));
    }
  }
  // When they agree only as JSON, the first group's bytes are returned as they were written.
  return Decided::contents(first.bytes());
}

}  // namespace Vorell::SidecarFile
