#include "VorellPlatform/Updates/UpdateInstaller.h"

#include "VorellCore/Updates/SignedFeed.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>
#include <string_view>
#include <vector>

namespace VorellPlatform::UpdateInstaller {
namespace fs = std::filesystem;
namespace {

constexpr std::uintmax_t listLimit = 1 << 20;

Failure failure(Failure::Kind kind, std::string detail) {
  return Failure{kind, std::move(detail)};
}

std::string errnoText(const std::string& what, int number) {
  return what + ": " + std::strerror(number);
}

// The tree's own folder, as "tar -C prefix ." writes it first.
bool isTop(std::string_view name, mode_t type) {
  while (name.starts_with("./")) name.remove_prefix(2);
  return type == AE_IFDIR && (name.empty() || name == ".");
}

// A name inside the tree: relative, without "..", "./" at the start allowed.
std::optional<fs::path> insideName(std::string_view name) {
  while (name.starts_with("./")) name.remove_prefix(2);
  if (name.empty() || name.starts_with('/')) return std::nullopt;
  const fs::path path(name);
  for (const fs::path& part : path) {
    if (part == "..") return std::nullopt;
  }
  fs::path normal = path.lexically_normal();
  if (normal.empty() || normal == ".") return std::nullopt;
  return normal;
}

bool ownedByMe(const fs::path& path, bool directory) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0 || status.st_uid != ::getuid()) return false;
  return directory ? S_ISDIR(status.st_mode) : (S_ISREG(status.st_mode) || S_ISLNK(status.st_mode));
}

// A folder its owner made read-only counts as such even for a user the system lets write anyway.
bool writable(const fs::path& folder) {
  struct stat status {};
  return ::stat(folder.c_str(), &status) == 0 && (status.st_mode & S_IWUSR) != 0 &&
         ::access(folder.c_str(), W_OK | X_OK) == 0;
}

using Archive = std::unique_ptr<archive, decltype(&archive_read_free)>;

Archive openArchive(const fs::path& path) {
  Archive reader(archive_read_new(), &archive_read_free);
  archive_read_support_filter_gzip(reader.get());
  archive_read_support_filter_xz(reader.get());
  archive_read_support_filter_zstd(reader.get());
  archive_read_support_format_tar(reader.get());
  archive_read_support_format_gnutar(reader.get());
  if (archive_read_open_filename(reader.get(), path.c_str(), 1 << 16) != ARCHIVE_OK)
    return {nullptr, &archive_read_free};
  return reader;
}

std::string archiveError(archive* reader) {
  const char* text = archive_error_string(reader);
  return text ? text : "the archive cannot be read";
}

// Every name of the archive, refused whole at the first that would leave the tree.
std::optional<Failure> checkNames(const fs::path& path) {
  const Archive reader = openArchive(path);
  if (!reader) return failure(Failure::Kind::unsafe, "the archive cannot be opened");
  archive_entry* entry = nullptr;
  int status = ARCHIVE_OK;
  while ((status = archive_read_next_header(reader.get(), &entry)) == ARCHIVE_OK) {
    const char* rawName = archive_entry_pathname(entry);
    if (isTop(rawName ? rawName : "", archive_entry_filetype(entry))) continue;
    const std::optional<fs::path> name = insideName(rawName ? rawName : "");
    if (!name)
      return failure(Failure::Kind::unsafe, std::string("a name leaves the folder: ") + (rawName ? rawName : ""));
    if (archive_entry_hardlink(entry)) return failure(Failure::Kind::unsafe, "a hard link: " + name->string());
    const mode_t type = archive_entry_filetype(entry);
    if (type == AE_IFLNK) {
      const char* target = archive_entry_symlink(entry);
      if (!target || target[0] == '/')
        return failure(Failure::Kind::unsafe, "a link leaves the folder: " + name->string());
      const fs::path landing = (name->parent_path() / target).lexically_normal();
      if (landing.empty() || *landing.begin() == "..") {
        return failure(Failure::Kind::unsafe, "a link leaves the folder: " + name->string());
      }
    } else if (type != AE_IFREG && type != AE_IFDIR) {
      return failure(Failure::Kind::unsafe, "neither a file nor a folder: " + name->string());
    }
  }
  if (status != ARCHIVE_EOF) return failure(Failure::Kind::unsafe, archiveError(reader.get()));
  return std::nullopt;
}

struct Staged {
  fs::path staged;
  fs::path target;
};

void removeStaged(const std::vector<Staged>& files) {
  for (const Staged& file : files) ::unlink(file.staged.c_str());
}

fs::path stagedNameFor(const fs::path& target) {
  return target.parent_path() /
         ("." + target.filename().string() + ".vorell-new-" + std::to_string(QRandomGenerator::system()->generate()));
}

std::optional<Failure> writeStaged(archive* reader, archive_entry* entry, const fs::path& staged) {
  const mode_t mode = (archive_entry_perm(entry) & 0755) | 0600;
  const int descriptor = ::open(staged.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
  if (descriptor < 0) return failure(Failure::Kind::cannotWrite, errnoText(staged.string(), errno));
  const void* block = nullptr;
  size_t size = 0;
  la_int64_t offset = 0;
  off_t written = 0;
  int status = ARCHIVE_OK;
  std::optional<Failure> fault;
  while ((status = archive_read_data_block(reader, &block, &size, &offset)) == ARCHIVE_OK) {
    // Sparse entries leave holes; the file is written at the offsets given.
    const char* bytes = static_cast<const char*>(block);
    size_t left = size;
    off_t at = static_cast<off_t>(offset);
    while (left > 0) {
      const ssize_t done = ::pwrite(descriptor, bytes, left, at);
      if (done < 0 && errno == EINTR) continue;
      if (done <= 0) {
        fault = failure(Failure::Kind::cannotWrite, errnoText(staged.string(), errno));
        break;
      }
      bytes += done;
      left -= static_cast<size_t>(done);
      at += done;
    }
    if (fault) break;
    written = std::max(written, at);
  }
  if (!fault && status != ARCHIVE_EOF) fault = failure(Failure::Kind::unsafe, archiveError(reader));
  if (!fault && ::ftruncate(descriptor, std::max<off_t>(written, archive_entry_size(entry))) != 0) {
    fault = failure(Failure::Kind::cannotWrite, errnoText(staged.string(), errno));
  }
  if (!fault && ::fsync(descriptor) != 0)
    fault = failure(Failure::Kind::cannotWrite, errnoText(staged.string(), errno));
  ::close(descriptor);
  return fault;
}

void syncFolder(const fs::path& folder) {
  const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor < 0) return;
  ::fsync(descriptor);
  ::close(descriptor);
}

}  // namespace

InstalledCopy copyOf(const fs::path& program) {
  InstalledCopy copy;
  std::error_code error;
  const fs::path real = fs::weakly_canonical(program, error);
  if (error || real.parent_path().filename() != "bin") return copy;
  copy.prefix = real.parent_path().parent_path();
  const fs::path list = copy.prefix / installedFilesList;
  if (!ownedByMe(copy.prefix, true) || !writable(copy.prefix) || !ownedByMe(list, false)) return copy;
  if (fs::file_size(list, error) > listLimit || error) return copy;
  std::ifstream in(list);
  std::string line;
  bool any = false;
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    const std::optional<fs::path> name = insideName(line);
    if (!name) return copy;
    const fs::path file = copy.prefix / *name;
    if (!ownedByMe(file, false) || !writable(file.parent_path())) return copy;
    any = true;
  }
  copy.ownPrefix = any;
  return copy;
}

std::optional<fs::path> makeDownloadFolder(const fs::path& prefix) {
  std::string pattern = (prefix / ".vorell-update-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) return std::nullopt;
  return fs::path(pattern);
}

std::optional<Failure> checkArchive(const fs::path& archivePath, std::uint64_t length, QByteArrayView signature,
                                    QByteArrayView publicKey) {
  const int descriptor = ::open(archivePath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (descriptor < 0) return failure(Failure::Kind::cutShort, errnoText(archivePath.string(), errno));
  struct stat status {};
  if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
    ::close(descriptor);
    return failure(Failure::Kind::cutShort, "the download is not a file");
  }
  const auto size = static_cast<std::uint64_t>(status.st_size);
  if (size != length) {
    ::close(descriptor);
    return failure(size < length ? Failure::Kind::cutShort : Failure::Kind::notSigned,
                   "the download has " + std::to_string(size) + " bytes, the feed names " + std::to_string(length));
  }
  if (size == 0) {
    ::close(descriptor);
    return Vorell::SignedFeed::verify({}, signature, publicKey)
               ? std::nullopt
               : std::optional(failure(Failure::Kind::notSigned, "signature"));
  }
  // Mapped, not read: a release archive is checked without a copy of it in memory.
  void* mapping = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, descriptor, 0);
  ::close(descriptor);
  if (mapping == MAP_FAILED) return failure(Failure::Kind::cutShort, errnoText("mapping the download", errno));
  ::madvise(mapping, size, MADV_SEQUENTIAL);
  const bool good = Vorell::SignedFeed::verify(
      QByteArrayView(static_cast<const char*>(mapping), static_cast<qsizetype>(size)), signature, publicKey);
  ::munmap(mapping, size);
  if (!good) return failure(Failure::Kind::notSigned, "the signature does not match");
  return std::nullopt;
}

std::optional<Failure> replaceFromArchive(const fs::path& archivePath, const fs::path& prefix) {
  if (std::optional<Failure> refused = checkNames(archivePath)) return refused;

  const Archive reader = openArchive(archivePath);
  if (!reader) return failure(Failure::Kind::unsafe, "the archive cannot be opened");
  std::vector<Staged> staged;
  archive_entry* entry = nullptr;
  int status = ARCHIVE_OK;
  while ((status = archive_read_next_header(reader.get(), &entry)) == ARCHIVE_OK) {
    if (isTop(archive_entry_pathname(entry), archive_entry_filetype(entry))) continue;
    const fs::path name = *insideName(archive_entry_pathname(entry));
    const fs::path target = prefix / name;
    const mode_t type = archive_entry_filetype(entry);
    std::error_code error;
    if (type == AE_IFDIR) {
      fs::create_directories(target, error);
      if (error) {
        removeStaged(staged);
        return failure(Failure::Kind::cannotWrite, target.string() + ": " + error.message());
      }
      continue;
    }
    fs::create_directories(target.parent_path(), error);
    if (error) {
      removeStaged(staged);
      return failure(Failure::Kind::cannotWrite, target.parent_path().string() + ": " + error.message());
    }
    const fs::path stagedPath = stagedNameFor(target);
    std::optional<Failure> fault;
    if (type == AE_IFLNK) {
      if (::symlink(archive_entry_symlink(entry), stagedPath.c_str()) != 0) {
        fault = failure(Failure::Kind::cannotWrite, errnoText(stagedPath.string(), errno));
      }
    } else {
      fault = writeStaged(reader.get(), entry, stagedPath);
    }
    if (fault) {
      ::unlink(stagedPath.c_str());
      removeStaged(staged);
      return fault;
    }
    staged.push_back({stagedPath, target});
  }
  if (status != ARCHIVE_EOF) {
    removeStaged(staged);
    return failure(Failure::Kind::unsafe, archiveError(reader.get()));
  }

  for (size_t index = 0; index < staged.size(); ++index) {
    if (::rename(staged[index].staged.c_str(), staged[index].target.c_str()) != 0) {
      const int number = errno;
      removeStaged({staged.begin() + static_cast<std::ptrdiff_t>(index), staged.end()});
      return failure(Failure::Kind::cannotWrite, errnoText(staged[index].target.string(), number));
    }
  }
  std::vector<fs::path> folders;
  for (const Staged& file : staged) {
    if (std::find(folders.begin(), folders.end(), file.target.parent_path()) == folders.end()) {
      folders.push_back(file.target.parent_path());
    }
  }
  for (const fs::path& folder : folders) syncFolder(folder);
  return std::nullopt;
}

}  // namespace VorellPlatform::UpdateInstaller
