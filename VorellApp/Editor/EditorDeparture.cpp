/*
 * Decides by comparison whether a capture is the one being removed, by file identity where one is
 * known and by place otherwise, and whether held work still equals what was reviewed.
 */
#include "VorellApp/Editor/EditorDeparture.h"

#include "VorellApp/Editor/HeldVideo.h"
#include "VorellCore/Document/EditorDocument.h"

#include <algorithm>

namespace Vorell {

EditorRemovalScope EditorRemovalScope::of(const std::filesystem::path& url) {
  return {url, fileIdentity(url)};
}

bool EditorRemovalScope::matches(const std::optional<FileIdentity>& captureIdentity,
                                 const std::filesystem::path& captureURL) const {
  if (identity) return captureIdentity == identity;
  // Neither side has an identity here, so the two places are compared.
  if (!captureIdentity) return isSameFile(url, captureURL);
  return fileIdentity(url) == captureIdentity;
}

bool EditorRemovalScope::matchesPicture(const EditorDocument& document) const {
  return matches(document.openedIdentity(), document.currentURL());
}

bool EditorQuitReview::covers(EditorDocument& document) const {
  // An expired picture locks to null and covers nothing; a later, different edit needs a new
  // review.
  return picture.lock().get() == &document && pictureEdit && *pictureEdit == document.history().current;
}

bool EditorQuitReview::covers(const HeldVideo& video) const {
  return std::any_of(videos.begin(), videos.end(), [&video](const auto& pair) {
    return pair.first.lock().get() == &video && pair.second == video.currentEdit();
  });
}

}  // namespace Vorell
