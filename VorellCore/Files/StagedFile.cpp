#include "VorellCore/Files/StagedFile.h"

#include "VorellCore/Base/Product.h"
#include "VorellCore/Files/FileCopy.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <fstream>
#include <random>
#include <string>

namespace Vorell {

namespace {

// ".vorell-" and twelve random letters and digits: hidden, and never a name a user gave.
std::string stagedName() {
  static constexpr std::string_view characters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  thread_local std::mt19937_64 random{std::random_device{}()};
  std::uniform_int_distribution<std::size_t> pick(0, characters.size() - 1);
  std::string name = "." + std::string(Product::lowercaseName) + "-";
  for (int count = 0; count < 12; ++count) name += characters[pick(random)];
  return name + ".staged";
}

// Read from the process's status rather than set and set back, which would race other threads.
mode_t everydayMode() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("Umask:", 0) == 0) return 0666 & ~static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
  }
  return 0644;
}

}  // namespace

StagedFile::StagedFile(std::filesystem::path path, FileDescriptor descriptor, const TransactionCalls& calls)
    : path_(std::move(path)), descriptor_(std::move(descriptor)), calls_(&calls) {}

std::variant<StagedFile, int> StagedFile::create(std::filesystem::path path, const TransactionCalls& calls) {
  FileDescriptor descriptor(calls.create(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
  if (!descriptor.isOpen()) return errno;
  return StagedFile(std::move(path), std::move(descriptor), calls);
}

StagedFile StagedFile::adopt(std::filesystem::path path, const TransactionCalls& calls) {
  return StagedFile(std::move(path), FileDescriptor(), calls);
}

StagedFile::~StagedFile() {
  discard();
}

StagedFile::StagedFile(StagedFile&& other) noexcept
    : path_(std::move(other.path_)),
      descriptor_(std::move(other.descriptor_)),
      keptOpen_(std::move(other.keptOpen_)),
      staged_(std::exchange(other.staged_, false)),
      calls_(other.calls_) {}

StagedFile& StagedFile::operator=(StagedFile&& other) noexcept {
  if (this != &other) {
    discard();
    path_ = std::move(other.path_);
    descriptor_ = std::move(other.descriptor_);
    keptOpen_ = std::move(other.keptOpen_);
    staged_ = std::exchange(other.staged_, false);
    calls_ = other.calls_;
  }
  return *this;
}

void StagedFile::keepOpenWhileStaged() {
  if (descriptor_.isOpen()) keptOpen_.reset(::fcntl(descriptor_.get(), F_DUPFD_CLOEXEC, 0));
}

int StagedFile::flushAndClose() {
  // On disk before it can take the name, so that a power cut never leaves an empty file there.
  if (calls_->fsync(descriptor_.get()) != 0) return errno;
  // Some file systems (network ones) tell a failed write only when the file is closed.
  if (calls_->close(descriptor_.release()) != 0) return errno;
  return 0;
}

int StagedFile::write(std::string_view bytes) {
  if (!descriptor_.isOpen()) return EBADF;
  if (const int error = FileCopy::writeAll(descriptor_.get(), bytes.data(), bytes.size(), *calls_)) return error;
  return flushAndClose();
}

int StagedFile::append(std::string_view bytes) {
  if (!descriptor_.isOpen()) return EBADF;
  return FileCopy::writeAll(descriptor_.get(), bytes.data(), bytes.size(), *calls_);
}

int StagedFile::copyFrom(const std::filesystem::path& source) {
  if (!descriptor_.isOpen()) return EBADF;
  // Never blocks on a pipe put at the name; only a regular file is copied.
  FileDescriptor from(calls_->open(source.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!from.isOpen()) return errno;
  struct ::stat status {};
  if (calls_->fstat(from.get(), &status) != 0) return errno;
  if (!S_ISREG(status.st_mode)) return EINVAL;
  // As a copy made in the file manager: the source's permissions, none of its special bits.
  if (calls_->fchmod(descriptor_.get(), status.st_mode & 0777) != 0) return errno;

  if (const auto failed = FileCopy::copyAll(from.get(), descriptor_.get(), *calls_)) return failed->error;
  return flushAndClose();
}

StagedFile::Placement StagedFile::moveTo(const std::filesystem::path& target, Replacing replacing) {
  if (!staged_) return {ENOENT, 0};
  // Only a written file moves: one still open may not be on disk whole.
  if (descriptor_.isOpen()) return {EBADF, 0};
  const int moved = replacing == Replacing::allowed ? calls_->rename(path_.c_str(), target.c_str())
                                                    : calls_->renameWithoutReplacing(path_.c_str(), target.c_str());
  if (moved != 0) return {errno, 0};
  staged_ = false;
  keptOpen_.reset();

  // The rename itself must reach the disk, or a power cut could bring the old name back.
  auto folder = target.parent_path();
  if (folder.empty()) folder = ".";
  const int opened = calls_->create(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  if (opened < 0) return {0, errno};
  const int error = flushFolder(opened, *calls_);
  calls_->close(opened);
  return {0, error};
}

int StagedFile::flushFolder(int folder, const TransactionCalls& calls) {
  if (calls.fsync(folder) == 0 || errno == EINVAL) return 0;
  return errno;
}

void StagedFile::discard() {
  if (staged_) {
    descriptor_.reset();
    calls_->unlink(path_.c_str());
    staged_ = false;
  }
  keptOpen_.reset();
}

int StagedFile::replace(const std::filesystem::path& path, std::string_view bytes, const TransactionCalls& calls,
                        std::optional<mode_t> mode) {
  const auto target = linkTarget(path);
  struct ::stat before {};
  const bool taken = calls.lstat(target.c_str(), &before) == 0;
  if (!taken && errno != ENOENT) return errno;
  auto folder = target.parent_path();
  if (folder.empty()) folder = ".";
  auto created = create(folder / stagedName(), calls);
  // A name left by an earlier write is passed over, as a temporary-file maker does.
  for (int attempt = 0; attempt < 100 && std::holds_alternative<int>(created) && std::get<int>(created) == EEXIST;
       ++attempt) {
    created = create(folder / stagedName(), calls);
  }
  if (const int* error = std::get_if<int>(&created)) return *error;
  auto& staged = std::get<StagedFile>(created);
  if (!mode) mode = taken && S_ISREG(before.st_mode) ? (before.st_mode & 0777) : everydayMode();
  if (calls.fchmod(staged.descriptor(), *mode) != 0) return errno;
  if (const int error = staged.write(bytes)) return error;
  const Placement placed = staged.moveTo(target);
  if (!placed.moved()) return placed.moveError;
  if (placed.flushError != 0) {
    // The whole file, but a power cut could take its name: no file stands under a name the
    // user was told was not saved, unless it replaced one.
    if (!taken) calls.unlink(target.c_str());
    return placed.flushError;
  }
  return 0;
}

std::filesystem::path StagedFile::linkTarget(const std::filesystem::path& path) {
  auto current = path;
  for (int step = 0; step < 40; ++step) {
    std::error_code error;
    if (!std::filesystem::is_symlink(std::filesystem::symlink_status(current, error))) return current;
    auto next = std::filesystem::read_symlink(current, error);
    if (error) return current;
    current = next.is_absolute() ? next.lexically_normal() : (current.parent_path() / next).lexically_normal();
  }
  return current;
}

void StagedFile::leaveInPlace() {
  staged_ = false;
  keptOpen_.reset();
}

}  // namespace Vorell
