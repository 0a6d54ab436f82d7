#pragma once

#include "VorellCore/Video/MediaFailure.h"

#include <QSize>
#include <QSizeF>
#include <QTransform>

#include <cstddef>
#include <filesystem>
#include <optional>
#include <variant>
#include <vector>

namespace VorellPlatform {

// What a movie file holds, as the video editor uses it: the first picture track, every sound
// track, how long the movie plays, how its picture is turned for showing (the display matrix)
// and the picture's size as shown. A movie that a crash cut off, or that was copied only in
// part, plays as far as its samples are in the file.
class MediaAsset {
public:
  struct Picture {
    // The track's place among the file's streams.
    std::size_t stream = 0;
    // Pixels as stored, before turning.
    QSize size;
    // Frames a second as the track gives them; 0 when it cannot tell.
    double frameRate = 0;
    bool operator==(const Picture&) const = default;
  };
  struct Sound {
    std::size_t stream = 0;
    int sampleRate = 0;
    int channels = 0;
    bool operator==(const Sound&) const = default;
  };

  // How far to look before answering. A movie whose first picture cannot be decoded is damaged,
  // which only decoding tells.
  enum class Check { header, firstPicture };

  static std::variant<MediaAsset, Vorell::MediaFailure> open(const std::filesystem::path& path,
                                                             Check check = Check::firstPicture);

  const std::filesystem::path& path() const { return path_; }
  // From the start of the movie to the end of its longest track that is in the file.
  double durationSeconds() const { return duration_; }
  const std::optional<Picture>& picture() const { return picture_; }
  const std::vector<Sound>& sounds() const { return sounds_; }
  // The picture track's display matrix as an affine transform of points (x, y) as rows:
  // identity for a picture shown as stored.
  const QTransform& transform() const { return transform_; }
  // The picture's size turned by the transform; empty without a picture.
  QSizeF displayedSize() const;
  // The length of one frame: 1/30 s when the frame rate is not known.
  double frameSeconds() const;

  // Pictures larger than this on a side, or with more pixels than this, are not decoded.
  static constexpr int largestSide = 16384;
  static constexpr long long mostPixels = 8192LL * 8192LL;

private:
  std::filesystem::path path_;
  double duration_ = 0;
  std::optional<Picture> picture_;
  std::vector<Sound> sounds_;
  QTransform transform_;
};

}  // namespace VorellPlatform
