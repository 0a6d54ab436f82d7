#pragma once

#include "VorellCore/Files/FileDescriptor.h"
#include "VorellCore/Files/TransactionCalls.h"

#include <filesystem>
#include <string_view>
#include <variant>

namespace Vorell {

// The one way this program writes a file that others must only ever see whole: the contents go
// into a private file in the same folder, are flushed to disk and only then take the final name,
// and the folder is flushed so that the name stays after a power cut. A staged file dropped
// before its move is removed, so a failure leaves whatever had the name as it was.
class StagedFile {
public:
  // How a move into place went.
  struct Placement {
    // The move's errno; 0 once the file has its new name, else it is still staged.
    int moveError = 0;
    // After a move, the folder flush's errno: the new name may not survive a power cut. A file
    // system that cannot flush folders (EINVAL) counts as flushed.
    int flushError = 0;
    bool moved() const { return moveError == 0; }
  };
  enum class Replacing { allowed, never };

  // Creates `path` for writing: exclusively, never through a link or over another file, and
  // private (0600 within the umask) until the caller gives it other modes. The errno on failure.
  static std::variant<StagedFile, int> create(std::filesystem::path path,
                                              const TransactionCalls& calls = TransactionCalls::system());
  // A file written and flushed elsewhere, in the folder it is to be moved into place in.
  static StagedFile adopt(std::filesystem::path path, const TransactionCalls& calls = TransactionCalls::system());

  ~StagedFile();
  StagedFile(StagedFile&& other) noexcept;
  StagedFile& operator=(StagedFile&& other) noexcept;
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // The open file until it is written, for its modes, its group and its locks; -1 after.
  int descriptor() const { return descriptor_.get(); }
  // Keeps the file open until it is moved or removed, so that a lock taken on it lasts while
  // the file is staged.
  void keepOpenWhileStaged();

  // Writes the bytes whole, flushes them to disk and closes the file: 0, else the errno.
  int write(std::string_view bytes);
  // Moves the written file to `target`, in the same folder, then flushes the folder. Without
  // replacing, a name taken meanwhile stays as it is and the move fails with EEXIST.
  Placement moveTo(const std::filesystem::path& target, Replacing replacing = Replacing::allowed);
  // Removes the staged file now; does nothing once it was moved.
  void discard();

private:
  StagedFile(std::filesystem::path path, FileDescriptor descriptor, const TransactionCalls& calls);

  std::filesystem::path path_;
  FileDescriptor descriptor_;
  FileDescriptor keptOpen_;
  bool staged_ = true;
  const TransactionCalls* calls_;
};

}  // namespace Vorell
