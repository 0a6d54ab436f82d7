#include "VorellCore/Files/StagedFile.h"

#include <fcntl.h>

#include <cerrno>

namespace Vorell {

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

int StagedFile::write(std::string_view bytes) {
  if (!descriptor_.isOpen()) return EBADF;
  std::size_t written = 0;
  while (written < bytes.size()) {
    const long count = calls_->write(descriptor_.get(), bytes.data() + written, bytes.size() - written);
    if (count < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (count == 0) return EIO;
    written += static_cast<std::size_t>(count);
  }
  // On disk before it can take the name, so that a power cut never leaves an empty file there.
  if (calls_->fsync(descriptor_.get()) != 0) return errno;
  // Some file systems (network ones) tell a failed write only when the file is closed.
  if (calls_->close(descriptor_.release()) != 0) return errno;
  return 0;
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
  const int synced = calls_->fsync(opened);
  const int error = errno;
  calls_->close(opened);
  if (synced != 0 && error != EINVAL) return {0, error};
  return {};
}

void StagedFile::discard() {
  if (staged_) {
    descriptor_.reset();
    calls_->unlink(path_.c_str());
    staged_ = false;
  }
  keptOpen_.reset();
}

}  // namespace Vorell
