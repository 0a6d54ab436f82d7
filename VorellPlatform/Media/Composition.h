#pragma once

#include "VorellCore/Video/KeptSpans.h"
#include "VorellCore/Video/VideoEdit.h"
#include "VorellPlatform/Media/MediaAsset.h"

#include <QTransform>

#include <filesystem>
#include <optional>
#include <vector>

namespace VorellPlatform {

// The edited video as a value: the stretches its edit keeps, placed end to end with their bounds
// at 1/600 s, taken from the original file's picture track and every sound track (none when the
// sound is left out), shown through the picture's transform. The player, the frame generator
// and the export all read it, so each shows what the others show. Made anew for every edit.
struct Composition {
  // How an export writes it.
  enum class Writing {
    // Nothing cut and the sound kept: the original file, byte for byte.
    copy,
    // Nothing cut, the sound left out: the picture's packets copied as they are.
    pictureOnly,
    // Stretches cut out: decoded and encoded again.
    encoded,
  };

  std::filesystem::path source;
  std::optional<MediaAsset::Picture> picture;
  std::vector<MediaAsset::Sound> sounds;
  QTransform transform;
  Vorell::KeptSpans spans;
  Writing writing = Writing::copy;

  // Empty (no picture, no spans) when the asset has no picture track.
  static Composition make(const MediaAsset& asset, const Vorell::VideoEdit& edit);

  double durationSeconds() const { return spans.lengthSeconds(); }
  bool operator==(const Composition&) const = default;
};

}  // namespace VorellPlatform
