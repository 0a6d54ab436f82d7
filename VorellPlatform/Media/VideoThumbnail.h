#pragma once

#include <QImage>

#include <filesystem>
#include <functional>
#include <optional>

namespace VorellPlatform {

// The thumbnail of a video capture: the first frame of the video as its cuts sidecar cuts it,
// from a session of its own, never from an open window. Nothing when anything is in doubt:
// the files are fingerprinted before, during and after, and must stand as held throughout.
// Runs on the calling thread (a thumbnail worker).
namespace VideoThumbnail {

// `afterFrame` runs once the frame is made, before the last checks; a seam for tests.
std::optional<QImage> render(const std::filesystem::path& media, double size, double scale,
                             const std::function<void()>& afterFrame = {});

}  // namespace VideoThumbnail
}  // namespace VorellPlatform
