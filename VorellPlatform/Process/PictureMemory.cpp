#include "VorellPlatform/Process/PictureMemory.h"

#include "VorellPlatform/Process/PageFaults.h"

#include <sys/mman.h>

#include <cstdint>

namespace VorellPlatform {

namespace {

// Huge pages are this large on the machines we run on; a mapping aligned to them can be
// backed by them from its first byte.
constexpr std::size_t hugePage = std::size_t{2} << 20;
constexpr int preparingThreads = 2;

}  // namespace

std::unique_ptr<PictureMemory> PictureMemory::make(std::size_t size) {
  if (size == 0 || size > SIZE_MAX - hugePage) return nullptr;
  const std::size_t mappingSize = size + hugePage;
  void* mapping = mmap(nullptr, mappingSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapping == MAP_FAILED) return nullptr;
  const auto start = (reinterpret_cast<std::uintptr_t>(mapping) + hugePage - 1) / hugePage * hugePage;
  auto* data = reinterpret_cast<std::uint8_t*>(start);
  // Refused where huge pages are switched off; the memory then comes in ordinary pages.
  madvise(data, size, MADV_HUGEPAGE);
  return std::unique_ptr<PictureMemory>(new PictureMemory(mapping, mappingSize, data, size));
}

PictureMemory::PictureMemory(void* mapping, std::size_t mappingSize, std::uint8_t* data, std::size_t size)
    : mapping_(mapping),
      mappingSize_(mappingSize),
      data_(data),
      size_(size),
      preparation_(std::make_unique<PagePreparation>(data, size, preparingThreads)) {}

PictureMemory::~PictureMemory() {
  preparation_.reset();
  munmap(mapping_, mappingSize_);
}

}  // namespace VorellPlatform
