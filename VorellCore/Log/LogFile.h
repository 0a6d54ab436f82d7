#pragma once

#include "VorellCore/Files/FileDescriptor.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace Vorell {

// The log files of this run and of the run before. Making one rotates them: the
// previous run's file is thrown away, this folder's current file becomes the previous
// one, and a new empty file is opened for this run. No failure stops anything: what
// cannot be done is passed over and the run writes what it can.
class LogFile {
public:
  static constexpr std::int64_t lineCap = 5000;
  // The previous file is read from its end at most this far.
  static constexpr std::uintmax_t previousReadCap = 8 * 1024 * 1024;

  explicit LogFile(const std::filesystem::path& folder);
  ~LogFile();
  LogFile(const LogFile&) = delete;
  LogFile& operator=(const LogFile&) = delete;

  // This run's file, made at its first use; none when this run keeps no log file.
  static LogFile* shared();

  const std::filesystem::path& current() const { return current_; }
  const std::filesystem::path& earlier() const { return earlier_; }
  bool isOpen() const { return handle_.isOpen(); }
  // Lines this run has tried to write, the dropped and the failed included.
  std::int64_t written() const { return written_; }

  // Not locked: the log holds its lock around every call.
  void writeLine(const std::string& line);

  // Those of current and earlier that exist, in that order.
  std::vector<std::filesystem::path> existingFiles() const;
  // The last count non-empty lines of the previous run's file; none when it is
  // missing or is not UTF-8.
  std::vector<std::string> previousLines(std::size_t count) const;

private:
  // Gives the open handle of the new current file, or none.
  FileDescriptor rotateLogFiles(const std::filesystem::path& folder) const;

  std::filesystem::path current_;
  std::filesystem::path earlier_;
  FileDescriptor handle_;
  std::int64_t written_ = 0;
  // The end of the last whole line in the file.
  std::int64_t length_ = 0;
};

// The log folder: "$XDG_STATE_HOME/vorell/", else "~/.local/state/vorell/".
std::filesystem::path logFolderURL();

}  // namespace Vorell
