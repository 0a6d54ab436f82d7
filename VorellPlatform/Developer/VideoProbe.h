#pragma once

#include "VorellPlatform/Media/MovieProbe.h"

#include <QImage>
#include <QSize>

#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace VorellPlatform {

// A video as the checks read it back: its length, its tracks by media type with their sizes and
// time ranges, and its picture at a moment.
class VideoProbe {
public:
  struct Track {
    // "vide", "soun", or "" for anything else.
    std::string mediaType;
    QSize naturalSize;
    double startSeconds = 0;
    double endSeconds = 0;
  };

  // Why not, when the file is no movie that can be read.
  static std::variant<VideoProbe, std::string> open(const std::filesystem::path& path);

  double durationSeconds() const { return duration_; }
  const std::vector<Track>& tracks() const { return tracks_; }
  // The picture shown at that moment: the last frame at or before it, never a later one.
  std::optional<QImage> frameAt(double seconds);

private:
  VideoProbe(MovieProbe probe, double duration);
  MovieProbe probe_;
  double duration_ = 0;
  std::vector<Track> tracks_;
};

}  // namespace VorellPlatform
