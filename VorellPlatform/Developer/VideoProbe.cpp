/*
 * Joins two readers of one file: `MediaAsset` checks the header and gives the length, `MovieProbe`
 * gives the tracks and the pictures. `open` is the only way in and returns the first reader's
 * failure as text. The track list is built once, while frames are fetched from the kept probe on
 * demand.
 */
#include "VorellPlatform/Developer/VideoProbe.h"

#include "VorellPlatform/Media/MediaAsset.h"

#include <utility>

namespace VorellPlatform {

VideoProbe::VideoProbe(MovieProbe probe, double duration) : probe_(std::move(probe)), duration_(duration) {
  // Reads the member, not the parameter, which has been moved from by now. The tracks keep the
  // probe's order.
  for (const auto& each : probe_.tracks()) {
    Track track;
    track.mediaType = each.kind == MovieProbe::Track::Kind::video   ? "vide"
                      : each.kind == MovieProbe::Track::Kind::sound ? "soun"
                                                                    : "";
    track.naturalSize = QSize(each.width, each.height);
    track.startSeconds = each.startSeconds;
    track.endSeconds = each.endSeconds;
    tracks_.push_back(std::move(track));
  }
}

std::variant<VideoProbe, std::string> VideoProbe::open(const std::filesystem::path& path) {
  auto asset = MediaAsset::open(path, MediaAsset::Check::header);
  if (auto* failure = std::get_if<Vorell::MediaFailure>(&asset)) return failure->logText();
  auto probe = MovieProbe::open(path);
  if (auto* failure = std::get_if<std::string>(&probe)) return *failure;
  // The asset is needed only for its length and ends here; the probe is moved out of its variant
  // and lives on in the result.
  return VideoProbe(std::move(std::get<MovieProbe>(probe)), std::get<MediaAsset>(asset).durationSeconds());
}

std::optional<QImage> VideoProbe::frameAt(double seconds) {
  return probe_.frameAt(seconds);
}

}  // namespace VorellPlatform
