#pragma once

#include "VorellCore/Document/CaptureSourceState.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>

namespace Vorell {

// Identifies a capture's media file by its bytes: the SHA-256 of the file size, the chunk size
// and the SHA-256 of every 4 MiB chunk in order. Made only while the file is provably the same,
// unchanged file from before the first byte is read until after the last; otherwise none.
struct CaptureContentProof {
  static constexpr std::int64_t chunkSize = 4'194'304;
  static constexpr int mostReaders = 6;

  using Digest = std::array<unsigned char, 32>;
  Digest digest{};

  struct Options {
    // Readers including the calling thread; none chooses from the processors this process
    // may run on (two left free, at most six, at most one per chunk, at least one).
    std::optional<int> readers;
    // Stops the reading; the extra readers finish their current chunk.
    std::stop_token stop;
    // Called by a reader after it has read and hashed a chunk; lets tests change the file
    // between chunks.
    std::function<void(std::int64_t chunk)> afterChunk;
  };

  // The proof of the media file, checked against the state taken when it was opened.
  static std::optional<CaptureContentProof> make(const std::filesystem::path& media,
                                                 const std::optional<CaptureSourceState>& expected,
                                                 const Options& options = {});
  // The combined digest of an open file of the given size; blocks until every chunk is read.
  static std::optional<Digest> digestOf(int descriptor, std::int64_t size, const Options& options = {});

  static std::int64_t chunkCount(std::int64_t size) { return (size + chunkSize - 1) / chunkSize; }
  static int readerCount(std::int64_t chunks, int processors);
  // The processors this process may run on.
  static int availableProcessors();

  std::string hex() const;
  bool operator==(const CaptureContentProof&) const = default;
};

}  // namespace Vorell
