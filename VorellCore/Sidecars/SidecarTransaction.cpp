/*
 * Replaces or removes a capture's sidecars only while the disk still matches the snapshot the edit
 * began with. Making a replacement stages its bytes beside the first sidecar, with group and mode
 * taken from an existing one. Commit takes the process lock, then the folder lock, and checks the
 * baseline again around each change, while a list of expected readings follows what it has done so
 * far. Failures before the first change are returned as they are; later ones are wrapped as
 * UnverifiedChange.
 */
#include "VorellCore/Sidecars/SidecarTransaction.h"

#include "VorellCore/Sidecars/FolderLock.h"
#include "VorellCore/Sidecars/SidecarStem.h"
#include "VorellCore/Sidecars/StagedLeftovers.h"

#include <QUuid>

#include <sys/stat.h>

#include <cerrno>

namespace Vorell::SidecarFile {

namespace {

Failure toFailure(const std::variant<Refusal, CaptureSidecars::ScanFailure>& failure) {
  if (const auto* refusal = std::get_if<Refusal>(&failure)) return *refusal;
  return std::get<CaptureSidecars::ScanFailure>(failure);
}

// A cause that is already an UnverifiedChange is returned unchanged, so the wrapper never nests.
UnverifiedChange unverified(const Failure& cause) {
  if (const auto* refusal = std::get_if<Refusal>(&cause)) return {*refusal};
  if (const auto* posix = std::get_if<PosixError>(&cause)) return {*posix};
  if (const auto* scan = std::get_if<CaptureSidecars::ScanFailure>(&cause)) return {*scan};
  return std::get<UnverifiedChange>(cause);
}

// Bytes count only when contents are expected; two readings of any other kind match by kind alone.
bool sameReading(const Reading& now, const Reading& expected) {
  if (expected.kind() != now.kind()) return false;
  return !expected.isContents() || expected.bytes() == now.bytes();
}

}  // namespace

PosixError existsError() {
  return PosixError{EEXIST};
}

// The mutex is not recursive, so a thread that already holds it must not call commit().
std::mutex& replaceLock() {
  static std::mutex lock;
  return lock;
}

std::variant<bool, PosixError> removeFile(const std::filesystem::path& url, const TransactionCalls& calls) {
  if (calls.unlink(url.c_str()) == 0) return true;
  const int error = errno;
  if (meansAbsent(error)) return false;
  return PosixError{error};
}

std::string stagedFileName() {
  const QString uuid = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
  return "." + SidecarStem::productWords().front() + "-" + uuid.toStdString() + ".json";
}

// The calls are kept by reference and must outlive the transaction.
Transaction::Transaction(Snapshot baseline, std::optional<std::string> replacement, std::optional<Ownership> ownership,
                         const TransactionCalls& calls)
    : baseline_(std::move(baseline)),
      replacement_(std::move(replacement)),
      ownership_(std::move(ownership)),
      calls_(calls) {}

std::variant<std::unique_ptr<Transaction>, PosixError> Transaction::make(Snapshot baseline,
                                                                         std::optional<std::string> replacement,
                                                                         std::optional<Ownership> ownership,
                                                                         const TransactionCalls& calls) {
  // Later loops use one index for both lists, so every URL needs a reading. This runs before the
  // baseline is moved from.
  if (baseline.urls.empty() || baseline.readings.size() < baseline.urls.size()) return PosixError{EINVAL};
  std::unique_ptr<Transaction> transaction(
      new Transaction(std::move(baseline), std::move(replacement), std::move(ownership), calls));
  if (transaction->replacement_) {
    if (auto failure = transaction->stage()) return *failure;
  }
  return transaction;
}

Transaction::~Transaction() {
  discardStaged();
}

std::optional<PosixError> Transaction::stage() {
  // The staged file shares the first sidecar's folder because a rename cannot cross file systems.
  auto created = StagedFile::create(baseline_.urls.front().parent_path() / stagedFileName(), calls_);
  if (const auto* error = std::get_if<int>(&created)) return PosixError{*error};
  auto& staged = std::get<StagedFile>(created);
  if (StagedLeftovers::holdWhileWriting(staged.descriptor())) staged.keepOpenWhileStaged();
  const int descriptor = staged.descriptor();

  std::optional<Permissions> copied;
  for (std::size_t index = 0; index < baseline_.urls.size(); ++index) {
    // Only the first name that read as contents is considered. The loop ends there even if stat
    // fails or finds no regular file; then no permissions are copied and later checks skip them.
    if (!baseline_.readings[index].isContents()) continue;
    struct ::stat old {};
    if (calls_.stat(baseline_.urls[index].c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
      struct ::stat own {};
      if (calls_.fstat(descriptor, &own) != 0) return PosixError{errno};
      if (own.st_gid != old.st_gid) {
        // The uid of -1 leaves the owner alone. A refusal for lack of rights is tolerated, and the
        // second fstat shows which group the file really ended up with.
        if (calls_.fchown(descriptor, static_cast<uid_t>(-1), old.st_gid) != 0 && errno != EPERM && errno != EACCES) {
          return PosixError{errno};
        }
        if (calls_.fstat(descriptor, &own) != 0) return PosixError{errno};
      }
      // A group the file could not be given gets no more than anybody.
      const mode_t mode =
          own.st_gid == old.st_gid ? (old.st_mode & 0777) : ((old.st_mode & 0707) | ((old.st_mode & 07) << 3));
      // When the group could not be set, the group bits become a copy of the bits for others: 0664
      // turns into 0604 | 0040 = 0644, and 0660 into 0600.
      if (calls_.fchmod(descriptor, mode) != 0) return PosixError{errno};
      copied = Permissions{static_cast<std::uint16_t>(old.st_mode & 0777), old.st_gid, static_cast<std::uint16_t>(mode),
                           own.st_gid, static_cast<std::int64_t>(index)};
    }
    break;
  }

  // Both members are set only after the write succeeds, so a failed stage leaves them empty.
  if (const int error = staged.write(*replacement_)) return PosixError{error};
  staged_ = std::move(staged);
  permissions_ = copied;
  return std::nullopt;
}

std::optional<std::filesystem::path> Transaction::staged() const {
  if (!staged_) return std::nullopt;
  return staged_->path();
}

void Transaction::discardStaged() {
  staged_.reset();
}

std::optional<Failure> Transaction::verifyBaseline(const std::vector<Reading>& expected) const {
  if (ownership_) {
    if (auto failure = ownership_->verify(baseline_.urls)) return toFailure(*failure);
  }
  if (permissions_) {
    std::vector<std::size_t> positions;
    // After the move the first name carries the staged file's mode and group, while the source
    // keeps its old ones until it is removed. If the source is itself the first name, it is
    // checked against the destination values from then on.
    if (replaced_) positions.push_back(0);
    const auto source = static_cast<std::size_t>(permissions_->source);
    if (source < expected.size() && expected[source].kind() != Reading::Case::absent) positions.push_back(source);
    for (std::size_t position : positions) {
      struct ::stat status {};
      if (calls_.stat(baseline_.urls[position].c_str(), &status) != 0) return Refusal::conflict;
      const bool destination = replaced_ && position == 0;
      const auto mode = destination ? permissions_->destinationMode : permissions_->sourceMode;
      const auto group = destination ? permissions_->destinationGroup : permissions_->sourceGroup;
      if (static_cast<std::uint16_t>(status.st_mode & 0777) != mode || status.st_gid != group) return Refusal::conflict;
    }
  }
  // Going from last to first makes the first name's reading the freshest one when this returns.
  for (std::size_t index = baseline_.urls.size(); index-- > 0;) {
    if (!sameReading(read(baseline_.urls[index], baseline_.largest, calls_), expected[index])) {
      return Refusal::conflict;
    }
  }
  return std::nullopt;
}

std::optional<Failure> Transaction::commit() {
  std::lock_guard<std::mutex> hold(replaceLock());
  if (used_) return Refusal::conflict;
  // Set before any work, so a commit that fails cannot be tried again on the same transaction.
  used_ = true;
  // Another program's commit into this folder waits for this one, from the re-read of every
  // name to the last check, so that neither replaces what the other just verified.
  auto folder = baseline_.urls.front().parent_path();
  const FolderLock folderLock(folder.empty() ? std::filesystem::path(".") : folder, calls_.folderLockPatience());
  if (!folderLock.held()) {
    discardStaged();
    return PosixError{folderLock.error()};
  }
  auto outcome = replacement_ ? commitReplacement() : commitRemoval();
  discardStaged();
  return outcome;
}

std::optional<Failure> Transaction::commitReplacement() {
  if (auto failure = verifyBaseline(baseline_.readings)) return failure;
  // The staged file is gone if discardStaged() was called before the commit.
  if (!staged_) return PosixError{ENOENT};
  const auto& target = baseline_.urls.front();
  const auto placed = staged_->moveTo(target);
  if (!placed.moved()) return PosixError{placed.moveError};
  staged_.reset();
  replaced_ = true;

  // From here on this list describes the disk as this commit has left it, so the checks accept its
  // own changes and still catch anyone else's.
  std::vector<Reading> expected = baseline_.readings;
  expected[0] = Reading::contents(*replacement_);
  auto confirm = [&]() -> std::optional<Failure> {
    // A rename that may not reach the disk could give the old sidecar back after a power cut.
    if (placed.flushError != 0) return PosixError{placed.flushError};

    for (std::size_t index = 1; index < baseline_.urls.size(); ++index) {
      if (!expected[index].isContents()) continue;
      struct ::stat other {};
      struct ::stat first {};
      // Where a file system ignores case or Unicode form, another candidate name can reach the
      // very file just moved into place. Unlinking it would delete the new sidecar, so it is
      // expected to hold the replacement instead. lstat compares a symbolic link as itself, not as
      // its target.
      if (calls_.lstat(baseline_.urls[index].c_str(), &other) == 0 && calls_.lstat(target.c_str(), &first) == 0 &&
          other.st_dev == first.st_dev && other.st_ino == first.st_ino) {
        expected[index] = Reading::contents(*replacement_);
        continue;
      }
      // Everything is checked again before each unlink, so a change made since the last step stops
      // the commit before another file is lost.
      if (auto failure = verifyBaseline(expected)) return failure;
      auto removed = removeFile(baseline_.urls[index], calls_);
      if (auto* posix = std::get_if<PosixError>(&removed)) return *posix;
      expected[index] = Reading::absent();
    }
    return verifyBaseline(expected);
  };
  if (auto failure = confirm()) return unverified(*failure);
  return std::nullopt;
}

std::optional<Failure> Transaction::commitRemoval() {
  // An unreadable sidecar refuses the whole removal before anything is unlinked.
  for (const Reading& reading : baseline_.readings) {
    if (reading.kind() == Reading::Case::unreadable) return Refusal::conflict;
  }
  std::vector<Reading> expected = baseline_.readings;
  bool removedAny = false;
  auto stop = [&](const Failure& failure) -> Failure { return removedAny ? Failure(unverified(failure)) : failure; };
  const std::size_t count = baseline_.urls.size();
  for (std::size_t step = 1; step <= count; ++step) {
    // Taking the first name last means that a stop partway leaves it untouched. With a single
    // name, 1 % 1 is 0 and the loop runs once.
    const std::size_t index = step % count;  // 1, 2, ..., last, then 0
    if (auto failure = verifyBaseline(expected)) return stop(*failure);
    if (!baseline_.readings[index].isContents()) continue;
    auto removed = removeFile(baseline_.urls[index], calls_);
    if (auto* posix = std::get_if<PosixError>(&removed)) return stop(*posix);
    // A name that was already missing does not count as a change, so a later failure stays a plain
    // one if nothing was really removed.
    removedAny = removedAny || std::get<bool>(removed);
    expected[index] = Reading::absent();
  }
  if (auto failure = verifyBaseline(expected)) return stop(*failure);
  return std::nullopt;
}

}  // namespace Vorell::SidecarFile
