#include "VorellCore/Library/ScaledPNGReader.h"
#include "tests/Fuzz/ReadPeak.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

// Any bytes in a picture file's place, read into a thumbnail: no crash, no hang, and a reading
// that holds at most ten times the file beyond what the picture it claims to be needs: a few
// rows of its width (the decoder's and the averager's) and the thumbnail with its sums.
namespace {

constexpr int thumbnailSide = 256;

int fileOf(const std::uint8_t* data, std::size_t size) {
  const int file = ::memfd_create("picture", MFD_CLOEXEC);
  if (file < 0) std::abort();
  for (std::size_t written = 0; written < size;) {
    const ssize_t count = ::write(file, data + written, size - written);
    if (count <= 0) std::abort();
    written += static_cast<std::size_t>(count);
  }
  return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const int file = fileOf(data, size);
  const std::string path = "/proc/self/fd/" + std::to_string(file);
  {
    auto reader = Vorell::ScaledPNGReader::open(path);
    if (reader) {
      const QSize pixels = reader->pixelSize();
      const QSize wanted = pixels.boundedTo(QSize(thumbnailSide, thumbnailSide)).expandedTo(QSize(1, 1));
      const VorellFuzz::ReadPeak peak;
      (void)reader->read(wanted);
      const std::size_t rows = 4 * 8 * static_cast<std::size_t>(std::max(pixels.width(), 0));
      const auto columns = static_cast<std::size_t>(wanted.width());
      const std::size_t thumbnail = 4 * columns * static_cast<std::size_t>(wanted.height()) + 64 * columns;
      const std::size_t held = peak.bytes();
      VorellFuzz::requireWithin(held - std::min(held, rows + thumbnail), size, 10);
    }
  }
  ::close(file);
  return 0;
}
