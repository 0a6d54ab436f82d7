/*
 * Answers questions about open captures by polling the places that show them. Queries start in
 * livingPlaces(), which takes strong pointers under the lock and releases it before a place is
 * called. The folder and same-file queries filter what current() gathers, while heldThumbnail()
 * merges the places' answers itself.
 */
#include "VorellCore/Document/OpenCaptures.h"

#include "VorellCore/Document/SameFile.h"

#include <algorithm>
#include <utility>

namespace Vorell {

namespace {

class FunctionPlace final : public ShowsCaptures {
public:
  explicit FunctionPlace(OpenCaptures::Place place) : place_(std::move(place)) {}
  std::vector<OpenCapture> openCaptures() const override { return place_(); }
  // None means the capture is not shown here, so such a place neither offers a picture nor blocks
  // another's.
  std::optional<HeldThumbnail> heldThumbnail(const std::filesystem::path&) const override { return std::nullopt; }

private:
  OpenCaptures::Place place_;
};

}  // namespace

OpenCaptures& OpenCaptures::shared() {
  static OpenCaptures registry;
  return registry;
}

void OpenCaptures::registerPlace(const std::shared_ptr<ShowsCaptures>& place) {
  std::lock_guard guard(lock_);
  // Released places are swept out here; queries merely skip them.
  std::erase_if(places_, [](const std::weak_ptr<ShowsCaptures>& entry) { return entry.expired(); });
  places_.push_back(place);
}

std::shared_ptr<ShowsCaptures> OpenCaptures::add(Place place) {
  auto token = std::make_shared<FunctionPlace>(std::move(place));
  registerPlace(token);
  return token;
}

std::vector<std::shared_ptr<ShowsCaptures>> OpenCaptures::livingPlaces() const {
  std::lock_guard guard(lock_);
  std::vector<std::shared_ptr<ShowsCaptures>> living;
  for (const auto& entry : places_) {
    // The strong pointer keeps a place alive until the caller has finished asking it, even if its
    // owner releases it meanwhile.
    if (auto place = entry.lock()) living.push_back(std::move(place));
  }
  return living;
}

std::vector<OpenCapture> OpenCaptures::current() const {
  std::vector<OpenCapture> captures;
  for (const auto& place : livingPlaces()) {
    auto shown = place->openCaptures();
    captures.insert(captures.end(), std::make_move_iterator(shown.begin()), std::make_move_iterator(shown.end()));
  }
  return captures;
}

std::optional<HeldThumbnail> OpenCaptures::heldThumbnail(const std::filesystem::path& capture) const {
  std::optional<HeldThumbnail> kept;
  std::vector<const ShowsCaptures*> asked;
  for (const auto& place : livingPlaces()) {
    // A place registered twice is asked once.
    if (std::find(asked.begin(), asked.end(), place.get()) != asked.end()) continue;
    asked.push_back(place.get());
    auto answer = place->heldThumbnail(capture);
    if (!answer) continue;
    if (answer->isBlocked()) return HeldThumbnail::blocked();
    // Blocked answers have already returned, so both sides hold a snapshot here. Keys "a" and "a"
    // keep the later snapshot; "a" and "b" block.
    if (kept && kept->snapshot->key != answer->snapshot->key) return HeldThumbnail::blocked();
    kept = std::move(answer);
  }
  return kept;
}

bool OpenCaptures::inFolder(const std::filesystem::path& capture, const std::filesystem::path& folder) {
  // Identities are compared on the way up, so a folder reached under another name still matches.
  // For /p/a/x.png, /p/a is tried, then /p, then the root.
  if (const auto folderIdentity = fileIdentity(folder)) {
    auto enclosing = resolvingSymlinks(capture).parent_path();
    for (;;) {
      if (fileIdentity(enclosing) == folderIdentity) return true;
      // The root is its own parent, so without this stop the climb would not end.
      if (enclosing == enclosing.root_path() || !enclosing.has_relative_path()) return false;
      enclosing = enclosing.parent_path();
    }
  }
  // With no identity for the folder, whole path components are compared, so /a/bc is not inside
  // /a/b. The strict count keeps a folder from containing itself and std::equal from running past
  // the capture's path.
  const auto folderPath = resolvingSymlinks(folder);
  const auto capturePath = resolvingSymlinks(capture);
  const auto folderParts = std::distance(folderPath.begin(), folderPath.end());
  const auto captureParts = std::distance(capturePath.begin(), capturePath.end());
  return folderParts < captureParts && std::equal(folderPath.begin(), folderPath.end(), capturePath.begin());
}

bool OpenCaptures::anyEditedInFolder(const std::filesystem::path& folder) const {
  const auto captures = current();
  return std::any_of(captures.begin(), captures.end(),
                     [&](const OpenCapture& capture) { return capture.isEdited && inFolder(capture.url, folder); });
}

std::vector<OpenCapture> OpenCaptures::capturesOf(const std::filesystem::path& url) const {
  std::vector<OpenCapture> found;
  for (auto& capture : current()) {
    if (isSameFile(capture.url, url)) found.push_back(std::move(capture));
  }
  return found;
}

}  // namespace Vorell
