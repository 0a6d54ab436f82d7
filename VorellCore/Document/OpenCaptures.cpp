#include "VorellCore/Document/OpenCaptures.h"

#include <sys/stat.h>

#include <optional>
#include <utility>

namespace Vorell {

namespace {

std::optional<std::pair<dev_t, ino_t>> identityOf(const std::filesystem::path& url) {
  struct ::stat status {};
  if (::stat(url.c_str(), &status) != 0) return std::nullopt;
  return std::make_pair(status.st_dev, status.st_ino);
}

std::filesystem::path resolved(const std::filesystem::path& url) {
  std::error_code error;
  auto path = std::filesystem::weakly_canonical(url, error);
  return error ? url.lexically_normal() : path;
}

}  // namespace

OpenCaptures& OpenCaptures::shared() {
  static OpenCaptures registry;
  return registry;
}

std::shared_ptr<OpenCaptures::Place> OpenCaptures::add(Place place) {
  auto token = std::make_shared<Place>(std::move(place));
  std::lock_guard guard(lock_);
  places_.push_back(token);
  return token;
}

std::vector<OpenCapture> OpenCaptures::liveCaptures() const {
  std::lock_guard guard(lock_);
  std::vector<OpenCapture> captures;
  std::erase_if(places_, [](const std::weak_ptr<Place>& place) { return place.expired(); });
  for (const auto& weak : places_) {
    if (auto place = weak.lock()) {
      auto shown = (*place)();
      captures.insert(captures.end(), shown.begin(), shown.end());
    }
  }
  return captures;
}

std::vector<OpenCapture> OpenCaptures::forFile(const std::filesystem::path& url) const {
  auto identity = identityOf(url);
  auto path = resolved(url);
  std::vector<OpenCapture> found;
  for (auto& capture : liveCaptures()) {
    auto other = identityOf(capture.url);
    bool same = identity && other ? *identity == *other : resolved(capture.url) == path;
    if (same) found.push_back(std::move(capture));
  }
  return found;
}

bool OpenCaptures::anyEditedInFolder(const std::filesystem::path& folder) const {
  auto identity = identityOf(folder);
  if (!identity) return false;
  for (const auto& capture : liveCaptures()) {
    if (!capture.isEdited) continue;
    auto enclosing = resolved(capture.url);
    while (enclosing.has_relative_path()) {
      enclosing = enclosing.parent_path();
      if (identityOf(enclosing) == identity) return true;
    }
  }
  return false;
}

}  // namespace Vorell
