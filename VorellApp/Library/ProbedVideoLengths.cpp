#include "VorellApp/Library/ProbedVideoLengths.h"

#include "VorellPlatform/Media/MediaAsset.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <sys/stat.h>

#include <variant>

namespace Vorell {

namespace {

// Lengths kept at most; then forgotten all at once (the captures folder rarely holds so many).
constexpr std::size_t rememberedMost = 2000;

// The file's name with its size and change time, or none when it cannot be stamped.
std::optional<std::string> stampOf(const std::filesystem::path& video) {
  struct stat status {};
  if (::stat(video.c_str(), &status) != 0) return std::nullopt;
  return video.string() + '|' + std::to_string(status.st_size) + '|' + std::to_string(status.st_mtim.tv_sec) + '.' +
         std::to_string(status.st_mtim.tv_nsec) + '|' + std::to_string(status.st_ino);
}

}  // namespace

ProbedVideoLengths::ProbedVideoLengths() {
  readers_.setMaxThreadCount(2);
}

ProbedVideoLengths::~ProbedVideoLengths() {
  readers_.clear();
  readers_.waitForDone();
}

ProbedVideoLengths& ProbedVideoLengths::shared() {
  static ProbedVideoLengths lengths;
  return lengths;
}

std::optional<std::optional<double>> ProbedVideoLengths::remembered(const std::string& key) {
  std::lock_guard guard(lock_);
  const auto found = lengths_.find(key);
  if (found == lengths_.end()) return std::nullopt;
  return found->second;
}

void ProbedVideoLengths::remember(const std::string& key, std::optional<double> seconds) {
  std::lock_guard guard(lock_);
  if (lengths_.size() >= rememberedMost) lengths_.clear();
  lengths_[key] = seconds;
}

void ProbedVideoLengths::loadLength(const std::filesystem::path& video,
                                    std::function<void(std::optional<double>)> found) {
  readers_.start([this, video, found = std::move(found)] {
    std::optional<double> seconds;
    const auto stamp = stampOf(video);
    if (const auto known = stamp ? remembered(*stamp) : std::nullopt) {
      seconds = *known;
    } else {
      // The header's length is enough here; decoding a picture is the thumbnail's work.
      const auto opened = VorellPlatform::MediaAsset::open(video, VorellPlatform::MediaAsset::Check::header);
      if (const auto* asset = std::get_if<VorellPlatform::MediaAsset>(&opened)) seconds = asset->durationSeconds();
      if (stamp) remember(*stamp, seconds);
    }
    if (auto* application = QCoreApplication::instance()) {
      QMetaObject::invokeMethod(
          application, [found, seconds] { found(seconds); }, Qt::QueuedConnection);
    }
  });
}

}  // namespace Vorell
