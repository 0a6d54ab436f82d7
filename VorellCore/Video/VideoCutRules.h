#pragma once

#include "VorellCore/Marks/HeldCapture.h"
#include "VorellCore/Video/VideoEdit.h"

#include <cstddef>
#include <optional>
#include <string>

// The arithmetic and the decisions of cutting a video, over plain values: where the playhead
// goes after an edit so that it shows the same moment of the recording, where a frame step
// lands, whether an edit may go on now, and the texts that tell what happened.
namespace Vorell::VideoCutRules {

// The playhead of `before`'s edited timeline moved onto `after`'s, on the same recorded moment.
double keptPlayhead(const VideoEdit& before, const VideoEdit& after, double duration, double playhead);

// The playhead `frames` frames on, within the edited video.
double steppedPlayhead(const VideoEdit& edit, double duration, double playhead, int frames, double frameTime);

// What the workbench knows, at one inspection, about whether its video may be edited.
struct EditingRecord {
  bool hasSession = true;
  bool makesNewEdit = true;
  HeldCapture::Standing standing = HeldCapture::Standing::asHeld;
  bool hasUnkeptChanges = false;
  // The inspection found another capture sharing the cuts' names.
  bool sidecarShared = false;
  bool fromLaterVersion = false;
  // The sharing last found by the held files (none: not known), and whether they were
  // marked unavailable.
  std::optional<bool> lastKnownSharing;
  bool filesUnavailable = false;
  // The player shows the session with its current edit.
  bool playerUpToDate = true;
  bool proven = false;
};

// Why an edit must not go on; each is told by whoever acts on it.
enum class Refusal {
  none,
  // The files changed elsewhere or are in conflict: the standing is shown.
  showStanding,
  sharedReadOnly,
  laterVersion,
  // The folder cannot be checked now.
  folderUnavailable,
  // The content proof is not made yet: it is started and the user is told.
  stillChecking,
};

struct Verdict {
  Refusal refusal = Refusal::none;
  // The player must show the current edit first; a render that fails refuses the edit.
  bool renderFirst = false;
  bool operator==(const Verdict&) const = default;
};

Verdict refusesEditing(const EditingRecord& record);

// The notice after a cut or a keep of a stretch of `length` seconds.
std::string cutNotice(double length);
std::string keepNotice(double length);
// The prompt after a stretch was proposed.
std::string cutPrompt(bool forKeeping);
// Why a cut adding `added` cuts to an edit holding `cuts` was refused.
std::string refusedCutText(std::size_t cuts, std::size_t added);
std::string stillCheckingText();
std::string sharedReadOnlyText();
std::string laterVersionText();

}  // namespace Vorell::VideoCutRules
