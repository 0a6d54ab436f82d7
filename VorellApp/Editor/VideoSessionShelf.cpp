/*
 * Answers which open session belongs to a video file from one list, recent_, ordered by when
 * sessions were last shown. sessionFor finds or opens a session but does not add a new one; it
 * joins the list through putOnShow, the adopt methods or addRecentSessions. Only putOnShow trims
 * the list, and it passes over sessions with unkept changes, whereas forget and clear drop
 * whatever they are given or hold. Files are compared by identity and current place, so a moved
 * video can still find its session.
 */
#include "VorellApp/Editor/VideoSessionShelf.h"

#include "VorellCore/Document/SameFile.h"
#include "VorellCore/Marks/HeldCapture.h"

#include <algorithm>

namespace Vorell {

using Standing = HeldCapture::Standing;

std::filesystem::path VideoSessionShelf::currentPlace(const VideoSession& session) {
  return session.captureFiles().currentURL().value_or(session.captureFiles().opened());
}

bool VideoSessionShelf::matches(const VideoSession& session, const std::filesystem::path& url) const {
  return isSameCapture(url, session.url(), session.openedIdentity(), currentPlace(session));
}

VideoSessionShelf::SessionOrError VideoSessionShelf::sessionFor(const std::filesystem::path& url) {
  const auto found = std::find_if(recent_.begin(), recent_.end(),
                                  [&](const VideoSessionPointer& held) { return matches(*held, url); });
  if (found == recent_.end()) {
    auto opened = VideoSession::open(HeldCaptureFiles(url));
    if (auto* error = std::get_if<EditorError>(&opened)) return *error;
    return std::get<VideoSessionPointer>(opened);
  }
  const VideoSessionPointer held = *found;
  const VideoSession::Inspection inspection = held->inspect();
  if (inspection.standing == Standing::asHeld) return held;
  // Opening the file again would lose the unkept cuts, so the caller gets an error. Every standing
  // but a passing unavailability is reported as a conflict here.
  if (inspection.hasUnkeptChanges) {
    return inspection.standing == Standing::temporarilyUnavailable ? EditorError::temporarilyUnavailable()
                                                                   : EditorError::inConflict();
  }
  if (inspection.standing == Standing::temporarilyUnavailable) return EditorError::temporarilyUnavailable();
  // The files found by the inspection are used only while it still holds; if the session has moved
  // on since, the request is refused below.
  if (held->inspectionIsCurrent(inspection)) {
    auto files = held->captureFiles().filesToOpen(*inspection.files);
    if (auto* error = std::get_if<EditorError>(&files)) return *error;
    auto opened = VideoSession::open(std::get<HeldCaptureFiles>(files));
    if (auto* error = std::get_if<EditorError>(&opened)) return *error;
    // The old session goes only after the new one has opened, so a failed opening leaves the list
    // as it was.
    std::erase(recent_, held);
    return std::get<VideoSessionPointer>(opened);
  }
  return EditorError::unkeptChanges();
}

void VideoSessionShelf::putOnShow(const VideoSessionPointer& shown) {
  std::erase(recent_, shown);
  recent_.push_back(shown);
  // Counts the clean sessions, the shown one included if it is clean. With ten clean ones and a
  // limit of eight, the two nearest the front are erased; sessions with unkept changes neither
  // count nor go.
  std::size_t clean = static_cast<std::size_t>(std::count_if(
      recent_.begin(), recent_.end(), [](const VideoSessionPointer& held) { return !held->hasUnkeptChanges(); }));
  for (auto place = recent_.begin(); place != recent_.end() && clean > recentSessionLimit;) {
    // The session on show is the last member and stays.
    if (*place != shown && !(*place)->hasUnkeptChanges()) {
      place = recent_.erase(place);
      --clean;
    } else {
      ++place;
    }
  }
}

// No value means success. The review must be another session that still fits the replaced one,
// whose unkept changes are then dropped with it. The list is not trimmed here.
std::optional<EditorError> VideoSessionShelf::adoptRecovered(const VideoSessionPointer& replaced,
                                                             const VideoSessionPointer& review) {
  if (replaced == review || !review->reviewStillFits(*replaced)) return EditorError::unkeptChanges();
  std::erase(recent_, replaced);
  if (std::find(recent_.begin(), recent_.end(), review) == recent_.end()) recent_.push_back(review);
  return std::nullopt;
}

// Adopting the same session is a success that changes nothing. Unlike a recovery review, a
// reopened session may not replace one with unkept changes.
std::optional<EditorError> VideoSessionShelf::adoptReopened(const VideoSessionPointer& replaced,
                                                            const VideoSessionPointer& reopened) {
  if (replaced == reopened) return std::nullopt;
  if (replaced->hasUnkeptChanges()) return EditorError::unkeptChanges();
  std::erase(recent_, replaced);
  if (std::find(recent_.begin(), recent_.end(), reopened) == recent_.end()) recent_.push_back(reopened);
  return std::nullopt;
}

std::optional<HeldThumbnail> VideoSessionShelf::heldThumbnail(const std::filesystem::path& url,
                                                              const VideoSessionPointer& onShow) const {
  std::vector<VideoSession*> holders;
  auto consider = [&](const VideoSessionPointer& held) {
    if (!held || std::find(holders.begin(), holders.end(), held.get()) != holders.end()) return;
    // The identity decides when the session has one, so another file now at the old path does not
    // match; otherwise the places are compared.
    const bool names =
        held->openedIdentity() ? fileIdentity(url) == held->openedIdentity() : isSameFile(currentPlace(*held), url);
    if (names) holders.push_back(held.get());
  };
  consider(onShow);
  for (const VideoSessionPointer& held : recent_) consider(held);
  if (holders.empty()) return std::nullopt;
  // With two sessions naming the file, neither thumbnail can be preferred.
  if (holders.size() > 1) return HeldThumbnail::blocked();
  if (auto snapshot = holders.front()->heldThumbnail()) return HeldThumbnail::ready(std::move(*snapshot));
  return HeldThumbnail::blocked();
}

std::vector<OpenCapture> VideoSessionShelf::openCaptures() const {
  std::vector<OpenCapture> captures;
  for (const VideoSessionPointer& held : recent_) {
    std::filesystem::path url = held->url();
    bool resolved = false;
    if (const auto& bookmark = held->captureFiles().bookmark()) {
      if (const auto place = bookmark->resolve()) {
        url = *place;
        resolved = true;
      }
    }
    // The bookmark led to a file with a different identity, so the capture is left out instead of
    // being listed under a place that is not its own.
    if (resolved && held->openedIdentity() && fileIdentity(url) != held->openedIdentity()) continue;
    captures.push_back({url, CaptureItem::Kind::video, !held->currentEdit().isOriginal()});
  }
  return captures;
}

std::vector<VideoSessionPointer> VideoSessionShelf::heldSessions(const VideoSessionPointer& onShow) const {
  std::vector<VideoSessionPointer> held;
  // The session on show may also be in the list, so duplicates are skipped; asking it first puts
  // it at the front.
  auto consider = [&](const VideoSessionPointer& candidate) {
    if (!candidate || std::find(held.begin(), held.end(), candidate) != held.end()) return;
    if (candidate->hasUnkeptChanges()) held.push_back(candidate);
  };
  consider(onShow);
  for (const VideoSessionPointer& candidate : recent_) consider(candidate);
  return held;
}

// New sessions go to the end and known ones keep their place. The limit is applied only at the
// next putOnShow.
void VideoSessionShelf::addRecentSessions(const std::vector<VideoSessionPointer>& sessions) {
  for (const VideoSessionPointer& held : sessions) {
    if (held && std::find(recent_.begin(), recent_.end(), held) == recent_.end()) recent_.push_back(held);
  }
}

// Drops sessions even when they have unkept cuts, so the caller must have settled that first. The
// pointers are only compared, never followed.
void VideoSessionShelf::forget(const std::vector<const VideoSession*>& sessions) {
  std::erase_if(recent_, [&](const VideoSessionPointer& held) {
    return std::find(sessions.begin(), sessions.end(), held.get()) != sessions.end();
  });
}

}  // namespace Vorell
