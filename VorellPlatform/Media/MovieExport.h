#pragma once

#include "VorellCore/Video/MediaFailure.h"
#include "VorellPlatform/Media/Composition.h"

#include <filesystem>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <variant>

namespace VorellPlatform {

// Writes a composition into a new MPEG-4 file: the original byte for byte when nothing is cut
// and the sound is kept; the picture's packets alone, untouched, when only the sound is left
// out; otherwise every kept stretch decoded and encoded again, frame-exact (the frame on show
// at a stretch's start begins it) with each sound track trimmed to the sample. A recording of
// our own has only the head of each stretch encoded, up to its next key frame; the whole groups
// of pictures after it are copied as they are. Reading,
// decoding, encoding and writing run on threads of their own; only the destination is written,
// and a failed or cancelled export removes it.
class MovieExport {
public:
  // The video encoder's preset for cuts, chosen by benchmark, and its constant quality.
  static constexpr const char* defaultPreset = "superfast";
  static constexpr int qualityFactor = 18;
  // A key frame at least this often, so that the edited file seeks well when opened again.
  static constexpr double keyFrameSeconds = 2;

  struct Settings {
    Composition composition;
    // A new file: an export never writes over one.
    std::filesystem::path destination;
    std::string preset = defaultPreset;
    // Called from the export's threads with the share written so far, rising from 0 to 1.
    std::function<void(double)> onProgress;
    // Whether the pictures of a recording whose stream joins with the encoder's may be copied
    // rather than encoded again.
    bool joinsRecordings = true;
  };

  // The file is whole and closed.
  struct Written {
    Composition::Writing writing = Composition::Writing::copy;
    // Of an encoded export, the picture packets copied from the source as they were.
    std::int64_t copiedPictures = 0;
    bool operator==(const Written&) const = default;
  };
  using Outcome = std::variant<Written, Vorell::MediaFailure>;

  explicit MovieExport(Settings settings);
  ~MovieExport();
  MovieExport(const MovieExport&) = delete;
  MovieExport& operator=(const MovieExport&) = delete;

  // Blocks until the file is written, has failed or was cancelled; once.
  Outcome run();
  // From any thread: the export ends soon with `cancelled`.
  void cancel();
  // The share written so far, 0...1; from any thread.
  double progress() const;

  struct Control;

private:
  Settings settings_;
  std::unique_ptr<Control> control_;
};

}  // namespace VorellPlatform
