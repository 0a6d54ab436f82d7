/*
 * Follows a held capture through renames and moves and works out under which name its edits live.
 * make records the file's identity, a handle and the first folder place; currentURL finds the
 * media file, locate turns the remembered places into candidates and picks one with sidecars, and
 * resolution turns doubtful outcomes into errors. Whether another capture shares the sidecar names
 * is kept in a separate record. Copies point to the same places and record, so const methods here
 * can change what other copies see.
 */
#include "VorellCore/Document/HeldCaptureFiles.h"

#include "VorellCore/Sidecars/CaptureStore.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

namespace Vorell {

namespace {

bool containsPlace(const std::vector<std::filesystem::path>& places, const std::filesystem::path& url) {
  return std::any_of(places.begin(), places.end(),
                     [&](const std::filesystem::path& place) { return isSamePlace(place, url); });
}

// Follows a held file or folder: the handle's answer checked against the identity taken when
// it was held. Without a separate file reference, a handle that no longer resolves gives none.
std::optional<std::filesystem::path> follow(const std::filesystem::path& recorded,
                                            const std::shared_ptr<const HeldHandle>& handle,
                                            const std::optional<FileIdentity>& identity) {
  std::filesystem::path candidate = recorded;
  if (handle) {
    auto resolved = handle->resolve();
    if (!resolved) return std::nullopt;
    candidate = std::move(*resolved);
  }
  if (!identity) return candidate;
  if (fileIdentity(candidate) == identity) return candidate;
  return std::nullopt;
}

}  // namespace

std::shared_ptr<HeldCaptureFiles::InitialSharing> HeldCaptureFiles::InitialSharing::make(std::optional<bool> shared) {
  auto record = std::make_shared<InitialSharing>();
  record->value = shared;
  record->lastKnown = shared;
  return record;
}

// Only the folder is followed; the name stays the recorded one. With x.png recorded in /a,
// renaming the folder to /b and the file to y.png gives /b/x.png, the name older sidecars would go
// by.
std::optional<std::filesystem::path> HeldCaptureFiles::Location::placeNow(
    const std::optional<std::filesystem::path>& currentURL) const {
  auto folder = follow(capture.parent_path(), folderBookmark, folderIdentity);
  // When the folder's handle fails, the media file's present folder serves instead, provided its
  // identity shows it to be the same folder.
  if (!folder && folderIdentity && currentURL) {
    auto currentFolder = currentURL->parent_path();
    if (fileIdentity(currentFolder) == folderIdentity) folder = std::move(currentFolder);
  }
  if (!folder) return std::nullopt;
  return *folder / capture.filename();
}

HeldCaptureFiles::HeldCaptureFiles(const std::filesystem::path& url, Access access) {
  const auto kind =
      CaptureStore::kindOf(url) == CaptureItem::Kind::video ? CaptureItem::Kind::video : CaptureItem::Kind::image;
  auto shared = CaptureSidecars::hasSidecars(url, kind, std::nullopt, *access.folders);
  // Stays empty when the scan failed, so that sharingUncertain reports doubt instead of "not
  // shared".
  std::optional<bool> answer;
  if (const auto* value = std::get_if<bool>(&shared)) answer = *value;
  *this = make(url, InitialSharing::make(answer), access);
}

HeldCaptureFiles HeldCaptureFiles::make(const std::filesystem::path& url, std::shared_ptr<InitialSharing> sharing,
                                        Access access) {
  HeldCaptureFiles holder;
  holder.access_ = access;
  holder.opened_ = url;
  holder.kind_ =
      CaptureStore::kindOf(url) == CaptureItem::Kind::video ? CaptureItem::Kind::video : CaptureItem::Kind::image;
  holder.identity_ = fileIdentity(url);
  holder.bookmark_ = HeldHandle::hold(url);
  holder.associations_ = std::make_shared<Associations>();
  holder.associations_->locations.push_back(holder.locationOf(url));
  holder.sharing_ = std::move(sharing);
  return holder;
}

// Links are resolved in the folder only; the capture keeps its own name even if it is itself a
// link.
HeldCaptureFiles::Location HeldCaptureFiles::locationOf(const std::filesystem::path& url) const {
  const auto folder = resolvingSymlinks(url.parent_path());
  return Location{folder / url.filename(), fileIdentity(folder), HeldHandle::hold(folder)};
}

std::int64_t HeldCaptureFiles::sidecarCap() const {
  return kind_ == CaptureItem::Kind::video ? SidecarFile::videoCutsCap : SidecarFile::marksCap;
}

std::vector<HeldCaptureFiles::Location> HeldCaptureFiles::locations() const {
  std::lock_guard hold(associations_->lock);
  return associations_->locations;
}

std::optional<std::filesystem::path> HeldCaptureFiles::currentURL() const {
  return follow(opened_, bookmark_, identity_);
}

std::vector<std::filesystem::path> HeldCaptureFiles::sidecarURLs(const std::filesystem::path& capture) const {
  return CaptureSidecars::sidecarURLs(capture, kind_);
}

bool HeldCaptureFiles::hasSidecarAt(const std::filesystem::path& capture) const {
  const auto urls = sidecarURLs(capture);
  return std::any_of(urls.begin(), urls.end(),
                     [&](const std::filesystem::path& url) { return SidecarFile::pathMayExist(url, *access_.files); });
}

std::optional<HeldCaptureFiles::Resolution> HeldCaptureFiles::locate() const {
  const auto current = currentURL();
  const auto place = current.value_or(opened_);
  std::lock_guard hold(associations_->lock);
  std::vector<std::filesystem::path> candidates;
  // Kept apart from candidates, which also gains the current place below; only this list tells
  // whether that place is already remembered.
  std::vector<std::filesystem::path> placesNow;
  for (const auto& location : associations_->locations) {
    auto now = location.placeNow(current);
    // One lost folder fails the whole search, because edits might lie there unseen.
    if (!now) return std::nullopt;
    placesNow.push_back(*now);
    if (!containsPlace(candidates, *now)) candidates.push_back(std::move(*now));
  }
  if (!containsPlace(candidates, place)) candidates.push_back(place);

  auto edits = place;
  // Candidates run from the oldest place to the current one, and the first with a sidecar wins.
  // After x.png is renamed y.png the list is x, y: a sidecar still at x makes x the edits' name,
  // and with no sidecar at all y is used.
  for (const auto& candidate : candidates) {
    if (hasSidecarAt(candidate)) {
      edits = candidate;
      break;
    }
  }
  // The current place is remembered once the edits follow it, never while they still live
  // under an older name.
  if (isSamePlace(edits, place) && !containsPlace(placesNow, place)) {
    associations_->locations.push_back(locationOf(place));
  }
  return Resolution{std::move(edits), place, std::move(candidates)};
}

std::variant<HeldCaptureFiles::Resolution, EditorError> HeldCaptureFiles::resolution() const {
  if (identity_) {
    struct ::stat status {};
    // ENOENT and ENOTDIR mean the path is missing; another failure, such as EACCES, does not count
    // as gone and the search goes on.
    if (access_.files->lstat(opened_.c_str(), &status) != 0 && (errno == ENOENT || errno == ENOTDIR) && !currentURL()) {
      return EditorError::sourceUnavailable();
    }
  }
  auto located = locate();
  if (!located) return EditorError::uncertainEdits();
  std::vector<std::filesystem::path> withSidecars;
  for (const auto& candidate : located->candidates) {
    if (hasSidecarAt(candidate)) withSidecars.push_back(candidate);
  }
  if (withSidecars.size() >= 2) {
    // Identical copies under several names are accepted; anything else cannot be paired.
    const auto first = sidecarBytes(withSidecars.front());
    if (!first.isContents()) return EditorError::uncertainEdits();
    for (std::size_t index = 1; index < withSidecars.size(); ++index) {
      const auto other = sidecarBytes(withSidecars[index]);
      if (!other.isContents() || other.bytes() != first.bytes()) return EditorError::uncertainEdits();
    }
  }
  return std::move(*located);
}

SidecarFile::Reading HeldCaptureFiles::sidecarBytes(const std::filesystem::path& capture) const {
  for (const auto& url : sidecarURLs(capture)) {
    if (!SidecarFile::pathMayExist(url, *access_.files)) continue;
    // The first name that may exist decides. If it cannot be read the answer is unreadable, never
    // the next name's bytes, which could pass off other contents as the edits.
    auto reading = SidecarFile::read(url, sidecarCap(), *access_.files);
    return reading.isContents() ? reading : SidecarFile::Reading::unreadable();
  }
  return SidecarFile::Reading::absent();
}

std::optional<std::filesystem::path> HeldCaptureFiles::firstPlaceNow() const {
  Location first;
  {
    // The place is copied so that its folder handle is resolved outside the lock. front() relies
    // on make having added a place.
    std::lock_guard hold(associations_->lock);
    first = associations_->locations.front();
  }
  return first.placeNow(currentURL());
}

bool HeldCaptureFiles::isReplacedAtFirstPlace() const {
  if (!identity_) return false;
  // A held file found elsewhere was moved, not replaced, even if a new file has taken its old
  // name.
  if (const auto current = currentURL(); current && fileIdentity(*current) == identity_) return false;
  const auto first = firstPlaceNow();
  if (!first) return false;
  const auto there = fileIdentity(*first);
  return there && *there != *identity_;
}

CaptureSidecars::Answer<bool> HeldCaptureFiles::Resolution::sharesSidecar(const HeldCaptureFiles& holder) const {
  for (const auto& candidate : candidates) {
    // The edits' name and the current name are checked even without a sidecar; other candidates
    // matter only while they may hold one.
    if (!isSamePlace(candidate, edits) && !isSamePlace(candidate, current) && !holder.hasSidecarAt(candidate)) {
      continue;
    }
    auto answer = CaptureSidecars::hasSidecars(candidate, holder.kind(), current, *holder.access().folders);
    // Order matters: sharing found at an earlier candidate answers true before a later folder can
    // fail to scan.
    if (std::holds_alternative<CaptureSidecars::ScanFailure>(answer)) return answer;
    if (std::get<bool>(answer)) return true;
  }
  return false;
}

std::optional<bool> HeldCaptureFiles::sharedAtOpen() const {
  std::lock_guard hold(sharing_->lock);
  return sharing_->value;
}

std::optional<bool> HeldCaptureFiles::lastKnownShared() const {
  std::lock_guard hold(sharing_->lock);
  return sharing_->lastKnown;
}

void HeldCaptureFiles::noteShared(bool shared) const {
  std::lock_guard hold(sharing_->lock);
  sharing_->lastKnown = shared;
}

bool HeldCaptureFiles::sharingUncertain() const {
  std::lock_guard hold(sharing_->lock);
  // A known answer is not enough: a lastKnown of false with unavailable set still counts as
  // uncertain.
  return !sharing_->lastKnown.has_value() || sharing_->unavailable;
}

}  // namespace Vorell
