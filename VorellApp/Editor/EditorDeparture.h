#pragma once

#include "VorellCore/Document/SameFile.h"
#include "VorellCore/Marks/PictureEdit.h"
#include "VorellCore/Shell/TrashFailureText.h"
#include "VorellCore/Video/VideoEdit.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace Vorell {

class EditorDocument;
class HeldVideo;

// The capture about to go to the Trash, with the identity its file had when that was asked.
struct EditorRemovalScope {
  std::filesystem::path url;
  std::optional<FileIdentity> identity;

  // Takes the file's identity now.
  static EditorRemovalScope of(const std::filesystem::path& url);
  // Whether a capture opened with that identity and now at that place is the one to go. With
  // an identity taken, only the same identity matches; without one, the same file does.
  bool matches(const std::optional<FileIdentity>& captureIdentity, const std::filesystem::path& captureURL) const;
  bool matchesPicture(const EditorDocument& document) const;
};

// What the user reviewed during one quit, so that nothing answered is asked again while the
// edit stays as it was then.
struct EditorQuitReview {
  std::weak_ptr<EditorDocument> picture;
  std::optional<PictureEdit> pictureEdit;
  std::vector<std::pair<std::weak_ptr<HeldVideo>, VideoEdit>> videos;

  bool covers(EditorDocument& document) const;
  bool covers(const HeldVideo& video) const;
};

// How a move to the Trash through the editor came out: moved, failed, or nothing to report
// (the move was abandoned or the window is gone).
struct EditorRemovalEnd {
  enum class Case { moved, failed, nothingToReport };
  Case kind = Case::nothingToReport;
  std::optional<TrashError> error;
};

// A pending leave of the capture on show: what to do once it is left, and what to say when it
// is abandoned. Exactly one of the two is called; a departure let go without either calls its
// refusal.
class EditorDeparture {
public:
  using Step = std::function<void()>;

  EditorDeparture(Step whenLeft, Step whenRefused) : run(std::move(whenLeft)), refusal_(std::move(whenRefused)) {}
  ~EditorDeparture() { refuse(); }
  EditorDeparture(const EditorDeparture&) = delete;
  EditorDeparture& operator=(const EditorDeparture&) = delete;

  Step run;
  bool carriesDocument = false;
  std::shared_ptr<const EditorRemovalScope> removal;
  bool quitting = false;
  // A held video the departure opens: it needs no review before leaving.
  std::shared_ptr<HeldVideo> reviewingVideo;

  // Takes the refusal out, so that it is never called; for running the departure.
  Step takeRefusal() { return std::exchange(refusal_, nullptr); }
  // Calls the refusal once; taken out first, so a refusal that reaches back here finds none.
  void refuse() {
    if (Step refusal = takeRefusal()) refusal();
  }
  bool hasRefusal() const { return static_cast<bool>(refusal_); }

private:
  Step refusal_;
};

}  // namespace Vorell
