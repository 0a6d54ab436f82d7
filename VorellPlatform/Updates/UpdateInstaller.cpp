#include "VorellPlatform/Updates/UpdateInstaller.h"

#include "VorellCore/Base/Product.h"
#include "VorellCore/Files/FileDescriptor.h"
#include "VorellCore/Files/StagedFile.h"
#include "VorellCore/Updates/SignedFeed.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <deque>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string_view>
#include <variant>
#include <vector>

namespace VorellPlatform::UpdateInstaller {
namespace fs = std::filesystem;
using Vorell::FileDescriptor;
using Vorell::TransactionCalls;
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
  // A folder's name may end in "/".
  if (!normal.empty() && normal.filename().empty()) normal = normal.parent_path();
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

// One entry of the release, as its header gives it.
struct Planned {
  fs::path name;
  mode_t type = 0;
  std::string linkTarget;
  mode_t permissions = 0;
};

// Every entry of the archive, refused whole at the first name that would leave the tree, a kind
// other than file, folder and link, a name given twice or one under a file or link of the release.
std::variant<std::vector<Planned>, Failure> readPlan(const fs::path& path) {
  const Archive reader = openArchive(path);
  if (!reader) return failure(Failure::Kind::unsafe, "the archive cannot be opened");
  std::vector<Planned> plan;
  std::map<fs::path, mode_t> kinds;
  archive_entry* entry = nullptr;
  int status = ARCHIVE_OK;
  while ((status = archive_read_next_header(reader.get(), &entry)) == ARCHIVE_OK) {
    const char* rawName = archive_entry_pathname(entry);
    const mode_t type = archive_entry_filetype(entry);
    if (isTop(rawName ? rawName : "", type)) continue;
    const std::optional<fs::path> name = insideName(rawName ? rawName : "");
    if (!name)
      return failure(Failure::Kind::unsafe, std::string("a name leaves the folder: ") + (rawName ? rawName : ""));
    if (archive_entry_hardlink(entry)) return failure(Failure::Kind::unsafe, "a hard link: " + name->string());
    if (type != AE_IFREG && type != AE_IFDIR && type != AE_IFLNK)
      return failure(Failure::Kind::unsafe, "neither a file nor a folder: " + name->string());
    const char* target = type == AE_IFLNK ? archive_entry_symlink(entry) : nullptr;
    if (type == AE_IFLNK && (!target || target[0] == '\0' || target[0] == '/'))
      return failure(Failure::Kind::unsafe, "a link leaves the folder: " + name->string());
    if (!kinds.emplace(*name, type).second) return failure(Failure::Kind::unsafe, "a name twice: " + name->string());
    plan.push_back({*name, type, target ? target : "", static_cast<mode_t>(archive_entry_perm(entry))});
  }
  if (status != ARCHIVE_EOF) return failure(Failure::Kind::unsafe, archiveError(reader.get()));
  for (const Planned& item : plan) {
    for (fs::path above = item.name.parent_path(); !above.empty(); above = above.parent_path()) {
      const auto found = kinds.find(above);
      if (found != kinds.end() && found->second != AE_IFDIR)
        return failure(Failure::Kind::unsafe, "a name under a file or link: " + item.name.string());
    }
  }
  return plan;
}

enum class Kind { none, file, folder, link, other };

struct Found {
  Kind kind = Kind::none;
  std::string linkTarget;
};

// The prefix as it stands, walked folder by folder from its top without following a link, so
// that nothing an earlier release put there leads outside it.
class Prefix {
public:
  explicit Prefix(FileDescriptor top) : top_(std::move(top)) {}

  // The folder at a name inside the prefix ("" is its top), held open; -1 when the name is not
  // there or is no folder (a link to one included).
  int folder(const fs::path& name) {
    if (name.empty()) return top_.get();
    if (const auto found = opened_.find(name); found != opened_.end()) return found->second.get();
    const int above = folder(name.parent_path());
    if (above < 0) return -1;
    FileDescriptor opened(::openat(above, name.filename().c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!opened.isOpen()) return -1;
    return opened_.emplace(name, std::move(opened)).first->second.get();
  }

  Found look(const fs::path& name) {
    const int above = folder(name.parent_path());
    struct stat status {};
    if (above < 0 || ::fstatat(above, name.filename().c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) return {};
    if (S_ISDIR(status.st_mode)) return {Kind::folder, {}};
    if (S_ISREG(status.st_mode)) return {Kind::file, {}};
    if (!S_ISLNK(status.st_mode)) return {Kind::other, {}};
    std::string target(PATH_MAX, '\0');
    const ssize_t length = ::readlinkat(above, name.filename().c_str(), target.data(), target.size());
    target.resize(length > 0 ? static_cast<size_t>(length) : 0);
    return {Kind::link, target};
  }

private:
  FileDescriptor top_;
  std::map<fs::path, FileDescriptor> opened_;
};

// Follows a link of the release as the system would once the release is in place, against the
// release's own entries and what the prefix holds: refused when it leads out of the prefix at any
// step, or to a folder (a name under a linked folder is written where the link points). A name
// not there yet is walked as a folder that a later release may bring.
std::optional<Failure> checkLanding(const Planned& link, const std::function<Found(const fs::path&)>& held) {
  const Failure leaves = failure(Failure::Kind::unsafe, "a link leaves the folder: " + link.name.string());
  std::deque<std::string> pending;
  for (const fs::path& part : link.name.parent_path()) pending.push_back(part.string());
  for (const fs::path& part : fs::path(link.linkTarget)) pending.push_back(part.string());
  fs::path at;
  int hops = 0;
  while (!pending.empty()) {
    const std::string part = pending.front();
    pending.pop_front();
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (at.empty()) return leaves;
      at = at.parent_path();
      continue;
    }
    const Found found = held(at / part);
    if (found.kind == Kind::link) {
      if (++hops > 40 || found.linkTarget.empty() || found.linkTarget.front() == '/') return leaves;
      const fs::path further(found.linkTarget);
      pending.insert(pending.begin(), further.begin(), further.end());
      continue;
    }
    at /= part;
  }
  if (at.empty() || held(at).kind == Kind::folder)
    return failure(Failure::Kind::unsafe, "a link to a folder: " + link.name.string());
  return std::nullopt;
}

std::string stagedNameFor(const fs::path& name, const char* purpose) {
  return "." + name.filename().string() + ".vorell-" + purpose + "-" +
         std::to_string(QRandomGenerator::system()->generate());
}

// A folder its owner made read-only counts as such even for a user the system lets write anyway.
bool writableFolder(int folder) {
  struct stat status {};
  return folder >= 0 && ::fstat(folder, &status) == 0 && (status.st_mode & S_IWUSR) != 0 &&
         ::faccessat(folder, ".", W_OK | X_OK, 0) == 0;
}

// Puts a release in place over a prefix, all or nothing: every name is checked before the first
// change, folders are made, every file is staged beside its target and flushed, and only then are
// the targets renamed over, each old one kept aside until all are in. A failure on the way takes
// back every step, newest first.
class Installation {
public:
  Installation(const fs::path& prefix, FileDescriptor top, const TransactionCalls& calls)
      : prefixPath_(prefix), prefix_(std::move(top)), calls_(calls) {}

  std::optional<Failure> check(const std::vector<Planned>& plan) {
    std::map<fs::path, const Planned*> entries;
    for (const Planned& item : plan) entries[item.name] = &item;
    const auto held = [this, &entries](const fs::path& name) -> Found {
      if (const auto found = entries.find(name); found != entries.end()) {
        const Planned& item = *found->second;
        if (item.type == AE_IFDIR) return {Kind::folder, {}};
        if (item.type == AE_IFLNK) return {Kind::link, item.linkTarget};
        return {Kind::file, {}};
      }
      return prefix_.look(name);
    };
    for (const Planned& item : plan) {
      if (item.type != AE_IFLNK) continue;
      if (std::optional<Failure> refused = checkLanding(item, held)) return refused;
    }

    std::vector<fs::path> receiving;
    for (const Planned& item : plan) {
      // Every folder on the way is a folder now or comes with the release: a link there is never
      // followed, and a file there cannot hold names.
      fs::path deepest;
      bool reachable = true;
      for (const fs::path& part : item.name.parent_path()) {
        const fs::path name = deepest / part;
        const Found found = prefix_.look(name);
        if (found.kind == Kind::none) {
          reachable = false;
          break;
        }
        if (found.kind == Kind::link)
          return failure(Failure::Kind::unsafe, "a link where the release has a folder: " + name.string());
        if (found.kind != Kind::folder) return failure(Failure::Kind::cannotWrite, errnoText(shown(name), ENOTDIR));
        deepest = name;
      }
      const Found now = reachable ? prefix_.look(item.name) : Found{};
      if (item.type == AE_IFDIR) {
        if (now.kind == Kind::link)
          return failure(Failure::Kind::unsafe, "a link where the release has a folder: " + item.name.string());
        if (now.kind != Kind::none && now.kind != Kind::folder)
          return failure(Failure::Kind::cannotWrite, errnoText(shown(item.name), ENOTDIR));
        if (now.kind == Kind::folder) continue;
      } else if (now.kind == Kind::folder) {
        return failure(Failure::Kind::cannotWrite, errnoText(shown(item.name), EISDIR));
      } else if (now.kind == Kind::other) {
        return failure(Failure::Kind::cannotWrite, shown(item.name) + ": neither a file nor a link");
      }
      if (std::find(receiving.begin(), receiving.end(), deepest) == receiving.end()) receiving.push_back(deepest);
    }
    for (const fs::path& folder : receiving) {
      if (!writableFolder(prefix_.folder(folder)))
        return failure(Failure::Kind::cannotWrite, errnoText(shown(folder), EACCES));
    }
    return std::nullopt;
  }

  std::optional<Failure> makeFolders(const std::vector<Planned>& plan) {
    for (const Planned& item : plan) {
      fs::path name;
      const fs::path wanted = item.type == AE_IFDIR ? item.name : item.name.parent_path();
      for (const fs::path& part : wanted) {
        name /= part;
        if (prefix_.folder(name) >= 0) continue;
        const mode_t mode = name == item.name ? ((item.permissions & 0755) | 0700) : 0755;
        if (calls_.makeFolderAt(prefix_.folder(name.parent_path()), name.filename().c_str(), mode) != 0)
          return failure(Failure::Kind::cannotWrite, errnoText(shown(name), errno));
        made_.push_back(name);
        if (prefix_.folder(name) < 0) return failure(Failure::Kind::cannotWrite, errnoText(shown(name), errno));
      }
    }
    return std::nullopt;
  }

  // Writes an entry beside its target under a private name, flushed to disk.
  std::optional<Failure> stage(archive* reader, const Planned& item) {
    const int folder = prefix_.folder(item.name.parent_path());
    Placed placed{item.name, folder, stagedNameFor(item.name, "new"), {}, prefix_.look(item.name).kind != Kind::none};
    if (item.type == AE_IFLNK) {
      if (calls_.makeLinkAt(item.linkTarget.c_str(), folder, placed.staged.c_str()) != 0)
        return failure(Failure::Kind::cannotWrite, errnoText(shown(item.name), errno));
      placed_.push_back(std::move(placed));
      return std::nullopt;
    }
    const mode_t mode = (item.permissions & 0755) | 0600;
    FileDescriptor file(
        calls_.createAt(folder, placed.staged.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
    if (!file.isOpen()) return failure(Failure::Kind::cannotWrite, errnoText(shown(item.name), errno));
    placed_.push_back(std::move(placed));
    std::vector<char> buffer(1 << 16);
    for (;;) {
      // Holes of a sparse entry come as zeros.
      const la_ssize_t got = archive_read_data(reader, buffer.data(), buffer.size());
      if (got < 0) return failure(Failure::Kind::unsafe, archiveError(reader));
      if (got == 0) break;
      size_t written = 0;
      while (written < static_cast<size_t>(got)) {
        const long count = calls_.write(file.get(), buffer.data() + written, static_cast<size_t>(got) - written);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0)
          return failure(Failure::Kind::cannotWrite, errnoText(shown(item.name), count < 0 ? errno : EIO));
        written += static_cast<size_t>(count);
      }
    }
    // Some file systems tell a failed write only when the file is closed.
    if (calls_.fsync(file.get()) != 0 || calls_.close(file.release()) != 0)
      return failure(Failure::Kind::cannotWrite, errnoText(shown(item.name), errno));
    return std::nullopt;
  }

  // Renames every staged file over its target, the old one aside first, then lets the old go.
  std::optional<Failure> commit() {
    for (Placed& placed : placed_) {
      const std::string target = placed.name.filename().string();
      if (placed.hadOld) {
        std::string aside = stagedNameFor(placed.name, "old");
        if (calls_.renameAt(placed.folder, target.c_str(), placed.folder, aside.c_str()) != 0)
          return failure(Failure::Kind::cannotWrite, errnoText(shown(placed.name), errno));
        placed.aside = std::move(aside);
      }
      if (calls_.renameAt(placed.folder, placed.staged.c_str(), placed.folder, target.c_str()) != 0)
        return failure(Failure::Kind::cannotWrite, errnoText(shown(placed.name), errno));
      placed.staged.clear();
    }
    // The new names reach the disk before the old files go.
    std::vector<int> folders;
    const auto flushLater = [&folders](int folder) {
      if (std::find(folders.begin(), folders.end(), folder) == folders.end()) folders.push_back(folder);
    };
    for (const Placed& placed : placed_) flushLater(placed.folder);
    for (const fs::path& name : made_) flushLater(prefix_.folder(name.parent_path()));
    for (const int folder : folders) Vorell::StagedFile::flushFolder(folder, calls_);
    for (const Placed& placed : placed_) {
      if (!placed.aside.empty()) calls_.removeAt(placed.folder, placed.aside.c_str(), false);
    }
    placed_.clear();
    made_.clear();
    return std::nullopt;
  }

  // Takes back every step so far, newest first: the old files return to their names, new names
  // and staged files go, then the folders made. False when some step could not be taken back.
  bool undo() {
    bool whole = true;
    for (auto placed = placed_.rbegin(); placed != placed_.rend(); ++placed) {
      const std::string target = placed->name.filename().string();
      if (!placed->staged.empty() && calls_.removeAt(placed->folder, placed->staged.c_str(), false) != 0) {
        whole = false;
      }
      if (!placed->aside.empty()) {
        whole &= calls_.renameAt(placed->folder, placed->aside.c_str(), placed->folder, target.c_str()) == 0;
      } else if (placed->staged.empty()) {
        whole &= calls_.removeAt(placed->folder, target.c_str(), false) == 0;
      }
    }
    placed_.clear();
    for (auto name = made_.rbegin(); name != made_.rend(); ++name) {
      whole &= calls_.removeAt(prefix_.folder(name->parent_path()), name->filename().c_str(), true) == 0;
    }
    made_.clear();
    return whole;
  }

private:
  struct Placed {
    fs::path name;
    int folder = -1;
    // Cleared once the file has its name.
    std::string staged;
    // The old file's name while it is kept aside.
    std::string aside;
    bool hadOld = false;
  };

  std::string shown(const fs::path& name) const { return (prefixPath_ / name).string(); }

  fs::path prefixPath_;
  Prefix prefix_;
  const TransactionCalls& calls_;
  std::vector<fs::path> made_;
  std::vector<Placed> placed_;
};

// Whether dpkg's list of the files of the package named after the product (any architecture)
// holds the program, as dpkg records it: from the root it installed into.
bool installedByPackage(const fs::path& program, const fs::path& packageRoot) {
  std::error_code error;
  const fs::path root = fs::weakly_canonical(packageRoot, error);
  if (error) return false;
  const fs::path inside = program.lexically_relative(root);
  if (inside.empty() || *inside.begin() == "..") return false;
  const std::string listed = "/" + inside.string();
  const std::string package = Vorell::Product::lowercaseName;
  for (fs::directory_iterator entry(root / "var/lib/dpkg/info", error); !error && entry != fs::directory_iterator();
       entry.increment(error)) {
    const std::string name = entry->path().filename().string();
    if (name != package + ".list" && !(name.starts_with(package + ":") && name.ends_with(".list"))) continue;
    struct stat status {};
    if (::lstat(entry->path().c_str(), &status) != 0 || !S_ISREG(status.st_mode) ||
        static_cast<std::uintmax_t>(status.st_size) > listLimit)
      continue;
    std::ifstream in(entry->path());
    std::string line;
    while (std::getline(in, line)) {
      if (line == listed) return true;
    }
  }
  return false;
}

}  // namespace

InstalledCopy copyOf(const fs::path& program, const fs::path& packageRoot) {
  InstalledCopy copy;
  std::error_code error;
  const fs::path real = fs::weakly_canonical(program, error);
  if (error || real.parent_path().filename() != "bin") return copy;
  copy.prefix = real.parent_path().parent_path();
  // Root owns what the package manager put in place, so ownership alone would let a copy run as
  // root replace the package's files behind its back.
  if (installedByPackage(real, packageRoot)) return copy;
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
  const FileDescriptor file(::open(archivePath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  if (!file.isOpen()) return failure(Failure::Kind::cutShort, errnoText(archivePath.string(), errno));
  struct stat status {};
  if (::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode))
    return failure(Failure::Kind::cutShort, "the download is not a file");
  const auto size = static_cast<std::uint64_t>(status.st_size);
  if (size != length) {
    return failure(size < length ? Failure::Kind::cutShort : Failure::Kind::notSigned,
                   "the download has " + std::to_string(size) + " bytes, the feed names " + std::to_string(length));
  }
  if (size == 0) {
    return Vorell::SignedFeed::verify({}, signature, publicKey)
               ? std::nullopt
               : std::optional(failure(Failure::Kind::notSigned, "signature"));
  }
  // Mapped, not read: a release archive is checked without a copy of it in memory.
  void* mapping = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, file.get(), 0);
  if (mapping == MAP_FAILED) return failure(Failure::Kind::cutShort, errnoText("mapping the download", errno));
  ::madvise(mapping, size, MADV_SEQUENTIAL);
  const bool good = Vorell::SignedFeed::verify(
      QByteArrayView(static_cast<const char*>(mapping), static_cast<qsizetype>(size)), signature, publicKey);
  ::munmap(mapping, size);
  if (!good) return failure(Failure::Kind::notSigned, "the signature does not match");
  return std::nullopt;
}

std::optional<Failure> replaceFromArchive(const fs::path& archivePath, const fs::path& prefix,
                                          const TransactionCalls& calls) {
  auto read = readPlan(archivePath);
  if (const Failure* refused = std::get_if<Failure>(&read)) return *refused;
  const std::vector<Planned>& plan = std::get<std::vector<Planned>>(read);

  FileDescriptor top(::open(prefix.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!top.isOpen()) return failure(Failure::Kind::cannotWrite, errnoText(prefix.string(), errno));
  Installation installation(prefix, std::move(top), calls);
  if (std::optional<Failure> refused = installation.check(plan)) return refused;

  const auto putBack = [&installation](Failure fault) {
    if (!installation.undo()) fault.kind = Failure::Kind::partlyReplaced;
    return fault;
  };
  if (std::optional<Failure> fault = installation.makeFolders(plan)) return putBack(*fault);
  const Archive reader = openArchive(archivePath);
  if (!reader) return putBack(failure(Failure::Kind::unsafe, "the archive cannot be opened"));
  archive_entry* entry = nullptr;
  size_t index = 0;
  int status = ARCHIVE_OK;
  while ((status = archive_read_next_header(reader.get(), &entry)) == ARCHIVE_OK) {
    const char* rawName = archive_entry_pathname(entry);
    if (isTop(rawName ? rawName : "", archive_entry_filetype(entry))) continue;
    // The same bytes as read before; anything else is a file changed under us.
    if (index >= plan.size() || insideName(rawName ? rawName : "") != plan[index].name)
      return putBack(failure(Failure::Kind::unsafe, "the archive changed while it was read"));
    const Planned& item = plan[index++];
    if (item.type == AE_IFDIR) continue;
    if (std::optional<Failure> fault = installation.stage(reader.get(), item)) return putBack(*fault);
  }
  if (status != ARCHIVE_EOF || index != plan.size())
    return putBack(failure(Failure::Kind::unsafe, archiveError(reader.get())));
  if (std::optional<Failure> fault = installation.commit()) return putBack(*fault);
  return std::nullopt;
}

}  // namespace VorellPlatform::UpdateInstaller
