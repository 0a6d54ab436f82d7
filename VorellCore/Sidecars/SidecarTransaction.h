#pragma once

#include "VorellCore/Files/StagedFile.h"
#include "VorellCore/Files/TransactionCalls.h"
#include "VorellCore/Sidecars/CaptureSidecars.h"
#include "VorellCore/Sidecars/SidecarFile.h"
#include "VorellCore/Sidecars/SidecarOwner.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace Vorell::SidecarFile {

// A failed system call, with its errno.
struct PosixError {
  int code = 0;
  bool operator==(const PosixError&) const = default;
};

// "File exists": what writers report when their own re-read still finds a sidecar.
PosixError existsError();

// The transaction has already replaced or removed a file and cannot confirm the final state.
struct UnverifiedChange {
  std::variant<Refusal, PosixError, CaptureSidecars::ScanFailure> underlyingError;
  bool operator==(const UnverifiedChange&) const = default;
};

using Failure = std::variant<Refusal, UnverifiedChange, PosixError, CaptureSidecars::ScanFailure>;

// The one lock every commit of this process holds from start to end; a commit also holds the
// sidecar folder's lock (`FolderLock`) against other programs.
std::mutex& replaceLock();

// Unlinks the path: true when a file was removed, false when the name was already missing.
std::variant<bool, PosixError> removeFile(const std::filesystem::path& url,
                                          const TransactionCalls& calls = TransactionCalls::system());

// The permission bits and group the staged file copied from an existing sidecar.
struct Permissions {
  std::uint16_t sourceMode = 0;
  std::uint32_t sourceGroup = 0;
  std::uint16_t destinationMode = 0;
  std::uint32_t destinationGroup = 0;
  std::int64_t source = 0;
  bool operator==(const Permissions&) const = default;
};

// One replacement or removal of a capture's sidecars, made from the snapshot its edit began
// with. A replacement is staged in a private file beside the sidecar when it is made; commit
// moves it into place only while every candidate name still reads as the baseline says.
class Transaction {
public:
  // Makes the transaction and stages a replacement; a failure leaves no staged file.
  // The baseline must hold at least one URL.
  static std::variant<std::unique_ptr<Transaction>, PosixError> make(
      Snapshot baseline, std::optional<std::string> replacement, std::optional<Ownership> ownership,
      const TransactionCalls& calls = TransactionCalls::system());

  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;

  // Nothing when done. May be called once; a second call is refused with a conflict.
  std::optional<Failure> commit();
  // Removes the staged file, if any, ignoring errors.
  void discardStaged();

  const Snapshot& baseline() const { return baseline_; }
  std::optional<std::filesystem::path> staged() const;
  const std::optional<Permissions>& permissions() const { return permissions_; }
  bool replaced() const { return replaced_; }
  bool used() const { return used_; }

private:
  Transaction(Snapshot baseline, std::optional<std::string> replacement, std::optional<Ownership> ownership,
              const TransactionCalls& calls);
  std::optional<PosixError> stage();
  std::optional<Failure> verifyBaseline(const std::vector<Reading>& expected) const;
  std::optional<Failure> commitReplacement();
  std::optional<Failure> commitRemoval();

  Snapshot baseline_;
  std::optional<std::string> replacement_;
  std::optional<Ownership> ownership_;
  // Holds its lock while this transaction lives, so that a sweep of the folder tells it from
  // one left by a writer that was killed.
  std::optional<StagedFile> staged_;
  std::optional<Permissions> permissions_;
  bool replaced_ = false;
  bool used_ = false;
  const TransactionCalls& calls_;
};

// The staged file's name for a new transaction: ".vorell-" + upper-case UUID + ".json".
std::string stagedFileName();

}  // namespace Vorell::SidecarFile
