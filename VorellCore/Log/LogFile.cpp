/*
 * Keeps the log file of this run and that of the run before. Constructing a LogFile moves the old
 * current file aside and creates an empty one, whose descriptor serves each writeLine. Writing
 * goes by its own record of where the last whole line ends, so a line that failed is overwritten
 * by the next one. previousLines reads back only the end of the earlier file.
 */
#include "VorellCore/Log/LogFile.h"

#include "VorellCore/Log/Logger.h"
#include "VorellCore/Base/Product.h"

#include <QStringDecoder>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

namespace Vorell {
namespace {

std::string currentFileName() {
  return std::string(Product::lowercaseName) + ".log";
}
std::string earlierFileName() {
  return std::string(Product::lowercaseName) + ".previous.log";
}

// Logs name the files a user works on: keep them to the user.
constexpr mode_t folderMode = 0700;
constexpr mode_t fileMode = 0600;

// Only the last folder gets the private mode: missing parents are made with the default one, and a
// folder that exists keeps its own. A trailing slash, as logFolderURL gives, is dropped first;
// otherwise parent_path would be the folder itself and create_directories would make it with the
// wider mode.
void makeFolder(std::filesystem::path folder) {
  folder = folder.lexically_normal();
  if (!folder.has_filename()) folder = folder.parent_path();
  std::error_code ignored;
  if (std::filesystem::is_directory(folder, ignored)) return;
  std::filesystem::create_directories(folder.parent_path(), ignored);
  ::mkdir(folder.c_str(), folderMode);
}

bool isUtf8(const std::string& bytes) {
  // Stateless makes a character cut off at the end of the bytes count as an error instead of being
  // held back for a next call.
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString ignored = decoder.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
  return !decoder.hasError();
}

// The whole file, or its last cap bytes from the first line that begins in them.
bool readTail(const std::filesystem::path& path, std::uintmax_t cap, std::string& bytes) {
  const FileDescriptor descriptor(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!descriptor.isOpen()) return false;
  struct stat status {};
  if (::fstat(descriptor.get(), &status) != 0 || !S_ISREG(status.st_mode)) return false;
  auto size = static_cast<std::uintmax_t>(status.st_size);
  off_t start = size > cap ? static_cast<off_t>(size - cap) : 0;
  bytes.assign(static_cast<std::size_t>(size - static_cast<std::uintmax_t>(start)), '\0');
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    ssize_t count =
        ::pread(descriptor.get(), bytes.data() + filled, bytes.size() - filled, start + static_cast<off_t>(filled));
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return false;
    if (count == 0) break;
    filled += static_cast<std::size_t>(count);
  }
  bytes.resize(filled);
  // The cut may fall inside a line or even inside a character, which isUtf8 would refuse, so
  // everything through the first newline goes. With a 10 MiB file and a cap of 8 MiB, reading
  // starts at 2 MiB; a tail without a newline leaves nothing.
  if (start > 0) {
    auto firstEnd = bytes.find('\n');
    bytes.erase(0, firstEnd == std::string::npos ? bytes.size() : firstEnd + 1);
  }
  return true;
}

}  // namespace

// handle_ is declared after both paths, so they are ready when rotateLogFiles uses them.
LogFile::LogFile(const std::filesystem::path& folder)
    : current_(folder / currentFileName()), earlier_(folder / earlierFileName()), handle_(rotateLogFiles(folder)) {}

FileDescriptor LogFile::rotateLogFiles(const std::filesystem::path& folder) const {
  makeFolder(folder);
  ::unlink(earlier_.c_str());
  ::rename(current_.c_str(), earlier_.c_str());
  ::unlink(current_.c_str());
  // O_EXCL makes the open fail if anything still stands at this name, so the run begins on an
  // empty file, as length_ starting at 0 requires.
  return FileDescriptor(::open(current_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, fileMode));
}

LogFile::~LogFile() = default;

LogFile* LogFile::shared() {
  return Logger::shared().logFile();
}

void LogFile::writeLine(const std::string& line) {
  // The count grows before the write and even without an open file, so it stops at lineCap
  // whatever reached the disk.
  if (written_ >= lineCap) return;
  ++written_;
  if (!handle_.isOpen()) return;

  std::string bytes = line + "\n";
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t count =
        ::pwrite(handle_.get(), bytes.data() + done, bytes.size() - done, length_ + static_cast<off_t>(done));
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) {
      // A full disk: take back the part of this line that got in, so that the file
      // keeps whole lines and the next line does not run on from a broken one.
      if (done > 0) (void)::ftruncate(handle_.get(), length_);
      return;
    }
    done += static_cast<std::size_t>(count);
  }
  length_ += static_cast<std::int64_t>(bytes.size());
}

std::vector<std::filesystem::path> LogFile::existingFiles() const {
  std::vector<std::filesystem::path> files;
  for (const auto* path : {&current_, &earlier_}) {
    std::error_code ignored;
    if (std::filesystem::exists(*path, ignored)) files.push_back(*path);
  }
  return files;
}

std::vector<std::string> LogFile::previousLines(std::size_t count) const {
  std::string bytes;
  if (!readTail(earlier_, previousReadCap, bytes) || !isUtf8(bytes)) return {};
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start <= bytes.size()) {
    auto end = bytes.find('\n', start);
    if (end == std::string::npos) end = bytes.size();
    if (end > start) lines.emplace_back(bytes, start, end - start);
    start = end + 1;
  }
  if (lines.size() > count) lines.erase(lines.begin(), lines.end() - static_cast<std::ptrdiff_t>(count));
  return lines;
}

std::filesystem::path logFolderURL() {
  const char* stateHome = std::getenv("XDG_STATE_HOME");
  std::filesystem::path base;
  if (stateHome && stateHome[0] == '/') {
    base = stateHome;
  } else {
    const char* home = std::getenv("HOME");
    base = std::filesystem::path(home && home[0] == '/' ? home : "/tmp") / ".local" / "state";
  }
  return base / Product::lowercaseName / "";
}

}  // namespace Vorell
