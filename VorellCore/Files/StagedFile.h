#pragma once

#include "VorellCore/Files/FileDescriptor.h"
#include "VorellCore/Files/TransactionCalls.h"

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string_view>
#include <variant>

namespace Vorell {

// The one way this program writes a file that others must only ever see whole: the contents go
// into a private file in the same folder, are flushed to disk and only then take the final name,
// and the folder is flushed so that the name stays after a power cut. A staged file dropped
// before its move is removed, so a failure leaves whatever had the name as it was.
//
// Only files nobody reads as a whole are written in place: the log (`LogFile`, appended line by
// line), the lock files (`FolderLock`, `InstanceLock`, the settings' lock), a recording (its
// fragments must outlast a crash part way through a take), a Trash entry's information (a new
// name claimed exclusively, then flushed), and an edited video, written by the encoder into a
// private staging folder and moved into place from there (`PublishedExport`).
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
  // Writes the bytes whole and keeps the file open for more, for a file that arrives in pieces
  // too large to hold at once; `write` ends it: 0, else the errno.
  int append(std::string_view bytes);
  // Writes a copy of the regular file at `source` with its permissions, flushed and closed as by
  // `write`: 0, else the errno.
  int copyFrom(const std::filesystem::path& source);
  // Moves the written file to `target`, in the same folder, then flushes the folder. Without
  // replacing, a name taken meanwhile stays as it is and the move fails with EEXIST.
  Placement moveTo(const std::filesystem::path& target, Replacing replacing = Replacing::allowed);
  // Removes the staged file now; does nothing once it was moved.
  void discard();
  // The written file stays at its staged name and is no longer removed here: for a file that
  // its folder's own staging moves into place and cleans up.
  void leaveInPlace();

  // Flushes an open folder, so that a name just given in it survives a power cut: 0, else the
  // errno. A file system that cannot flush folders (EINVAL) counts as flushed.
  static int flushFolder(int folder, const TransactionCalls& calls = TransactionCalls::system());

  // Puts the bytes in place of what `path` names, in one step, through a file staged beside it.
  // A link stays as the user made it: the file it names is replaced. The new file keeps the
  // permissions of the one it replaces, else it gets the everyday ones (0666 within the umask).
  // 0 once the file has the name and its folder is flushed, else the errno of the step that
  // failed; then the name holds what it held, or the whole new file when only the folder's flush
  // failed over an old one. A name that was free is given back when its folder cannot be flushed.
  // With `mode` the new file has those permissions whatever it replaces: a private one stays so.
  static int replace(const std::filesystem::path& path, std::string_view bytes,
                     const TransactionCalls& calls = TransactionCalls::system(),
                     std::optional<mode_t> mode = std::nullopt);
  // The file a path finally names after following its links (a dotfiles folder keeps the real
  // file elsewhere); the path itself when it is no link. Relative links count from the link's
  // own folder. A loop of links ends after a bounded number of steps.
  static std::filesystem::path linkTarget(const std::filesystem::path& path);

private:
  StagedFile(std::filesystem::path path, FileDescriptor descriptor, const TransactionCalls& calls);
  int flushAndClose();

  std::filesystem::path path_;
  FileDescriptor descriptor_;
  FileDescriptor keptOpen_;
  bool staged_ = true;
  const TransactionCalls* calls_;
};

}  // namespace Vorell
