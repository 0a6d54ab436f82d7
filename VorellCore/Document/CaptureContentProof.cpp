#include "VorellCore/Document/CaptureContentProof.h"

#include "VorellCore/Files/FileDescriptor.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace Vorell {

namespace {

using Digest = CaptureContentProof::Digest;

bool sha256(const void* bytes, std::size_t count, Digest& out) {
  unsigned int length = 0;
  return EVP_Digest(bytes, count, out.data(), &length, EVP_sha256(), nullptr) == 1 && length == out.size();
}

// The state the readers of one digest share, guarded by one lock.
struct ProofWork {
  std::mutex lock;
  std::condition_variable condition;
  std::int64_t next = 0;
  bool stopped = false;
  bool failed = false;
  bool finished = false;
  int reading = 0;
  std::vector<Digest> found;
  std::vector<bool> done;
};

struct AlignedFree {
  void operator()(unsigned char* buffer) const { std::free(buffer); }
};

void readChunks(int descriptor, std::int64_t size, bool checksStop, ProofWork& work,
                const CaptureContentProof::Options& options) {
  constexpr std::size_t alignment = 16'384;
  std::unique_ptr<unsigned char, AlignedFree> buffer(
      static_cast<unsigned char*>(std::aligned_alloc(alignment, CaptureContentProof::chunkSize)));
  std::unique_lock hold(work.lock);
  if (!buffer) {
    work.failed = true;
    return;
  }
  if (checksStop && options.stop.stop_requested()) {
    work.stopped = true;
    return;
  }
  const std::int64_t chunks = CaptureContentProof::chunkCount(size);
  while (!work.stopped && !work.failed) {
    const std::int64_t chunk = work.next;
    if (chunk >= chunks) break;
    ++work.next;
    hold.unlock();

    const std::int64_t offset = chunk * CaptureContentProof::chunkSize;
    const auto length = static_cast<std::size_t>(std::min(CaptureContentProof::chunkSize, size - offset));
    std::size_t total = 0;
    bool readWhole = true;
    while (total < length) {
      const auto count = ::pread(descriptor, buffer.get() + total, length - total, offset + static_cast<off_t>(total));
      if (count < 0 && errno == EINTR) continue;
      if (count <= 0) {
        readWhole = false;
        break;
      }
      total += static_cast<std::size_t>(count);
    }
    Digest chunkDigest{};
    const bool hashed = readWhole && sha256(buffer.get(), length, chunkDigest);
    if (hashed && options.afterChunk) options.afterChunk(chunk);

    hold.lock();
    if (!hashed) {
      work.failed = true;
      break;
    }
    work.found[static_cast<std::size_t>(chunk)] = chunkDigest;
    work.done[static_cast<std::size_t>(chunk)] = true;
    if (checksStop && options.stop.stop_requested()) {
      work.stopped = true;
      break;
    }
  }
}

void helpRead(int descriptor, std::int64_t size, ProofWork& work, const CaptureContentProof::Options& options) {
  {
    std::lock_guard hold(work.lock);
    // Every chunk has been claimed once the caller finished; a late reader has nothing to do.
    if (work.finished) return;
    ++work.reading;
  }
  readChunks(descriptor, size, false, work, options);
  std::lock_guard hold(work.lock);
  --work.reading;
  work.condition.notify_all();
}

void appendLittleEndian(std::vector<unsigned char>& bytes, std::int64_t value) {
  auto raw = static_cast<std::uint64_t>(value);
  for (int index = 0; index < 8; ++index) {
    bytes.push_back(static_cast<unsigned char>(raw & 0xff));
    raw >>= 8;
  }
}

bool sameFile(const struct ::stat& a, const struct ::stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

int CaptureContentProof::availableProcessors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof(set), &set) == 0) return std::max(1, CPU_COUNT(&set));
  return std::max(1u, std::thread::hardware_concurrency());
}

int CaptureContentProof::readerCount(std::int64_t chunks, int processors) {
  std::int64_t readers = std::min<std::int64_t>(processors - 2, mostReaders);
  readers = std::min(readers, chunks);
  return static_cast<int>(std::max<std::int64_t>(readers, 1));
}

std::optional<Digest> CaptureContentProof::digestOf(int descriptor, std::int64_t size, const Options& options) {
  const std::int64_t chunks = chunkCount(size);
  ProofWork work;
  work.found.resize(static_cast<std::size_t>(chunks));
  work.done.resize(static_cast<std::size_t>(chunks), false);

  const int readers =
      options.readers
          ? static_cast<int>(std::clamp<std::int64_t>(*options.readers, 1, std::max<std::int64_t>(chunks, 1)))
          : readerCount(chunks, availableProcessors());
  std::vector<std::thread> extra;
  extra.reserve(static_cast<std::size_t>(readers - 1));
  for (int index = 1; index < readers; ++index) {
    extra.emplace_back([&] { helpRead(descriptor, size, work, options); });
  }
  readChunks(descriptor, size, true, work, options);
  {
    std::unique_lock hold(work.lock);
    work.finished = true;
    work.condition.wait(hold, [&] { return work.reading == 0; });
  }
  for (auto& thread : extra) thread.join();

  if (options.stop.stop_requested()) return std::nullopt;
  std::vector<unsigned char> combined;
  {
    std::lock_guard hold(work.lock);
    if (work.failed || work.stopped) return std::nullopt;
    if (!std::all_of(work.done.begin(), work.done.end(), [](bool done) { return done; })) return std::nullopt;
    combined.reserve(16 + work.found.size() * 32);
    appendLittleEndian(combined, size);
    appendLittleEndian(combined, chunkSize);
    for (const auto& chunk : work.found) combined.insert(combined.end(), chunk.begin(), chunk.end());
  }
  Digest result{};
  if (!sha256(combined.data(), combined.size(), result)) return std::nullopt;
  return result;
}

std::optional<CaptureContentProof> CaptureContentProof::make(const std::filesystem::path& media,
                                                             const std::optional<CaptureSourceState>& expected,
                                                             const Options& options) {
  if (!expected) return std::nullopt;
  const auto stillExpected = [&] {
    const auto now = CaptureSourceState::read(media, {}, 0);
    return now && now->media == expected->media && now->edits == expected->edits;
  };
  if (!stillExpected()) return std::nullopt;

  // Non-blocking, so a pipe put at the path cannot hold the reader.
  const FileDescriptor descriptor(::open(media.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (!descriptor.isOpen()) return std::nullopt;
  struct ::stat opened {};
  if (::fstat(descriptor.get(), &opened) != 0 || !S_ISREG(opened.st_mode)) return std::nullopt;
  struct ::stat named {};
  if (::stat(media.c_str(), &named) != 0 || !sameFile(opened, named)) return std::nullopt;
  if (opened.st_size < 0) return std::nullopt;

  const auto digest = digestOf(descriptor.get(), opened.st_size, options);
  if (!digest) return std::nullopt;

  struct ::stat after {};
  if (::fstat(descriptor.get(), &after) != 0 || !sameFile(opened, after) || after.st_size != opened.st_size ||
      after.st_mtim.tv_sec != opened.st_mtim.tv_sec || after.st_mtim.tv_nsec != opened.st_mtim.tv_nsec) {
    return std::nullopt;
  }
  if (!stillExpected()) return std::nullopt;
  return CaptureContentProof{*digest};
}

std::string CaptureContentProof::hex() const {
  static constexpr char digits[] = "0123456789abcdef";
  std::string text;
  text.reserve(digest.size() * 2);
  for (const unsigned char byte : digest) {
    text.push_back(digits[byte >> 4]);
    text.push_back(digits[byte & 0x0f]);
  }
  return text;
}

}  // namespace Vorell
