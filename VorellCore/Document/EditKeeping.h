#pragma once

#include "VorellCore/Document/EditorError.h"
#include "VorellCore/Document/HeldCaptureFiles.h"
#include "VorellCore/Marks/HeldCapture.h"
#include "VorellCore/Sidecars/CaptureSidecars.h"
#include "VorellCore/Files/TransactionCalls.h"
#include "VorellCore/Sidecars/SidecarTransaction.h"

#include <cstdint>
#include <optional>
#include <string>

namespace Vorell::EditKeeping {

// The steps a picture's marks and a video's cuts share when they are kept beside the capture:
// the calls a write goes through, the sorting of a failed write, and what a hand-out refuses.

// True on the application's main thread, and where there is no application at all.
bool onMainThread();

// The calls a kept edit's write goes through. The main thread never waits for another program's
// lock on the folder: a program stalled while holding it would freeze every window, so the edit
// is held unkept instead.
const TransactionCalls& writingCalls();

// Why a write of a kept edit failed, sorted as the failure handling needs.
struct WriteFailure {
  enum class Kind : std::uint8_t { unverified, conflict, tooMany, unreadable, scan, folderBusy, other };
  Kind kind = Kind::other;
  bool causeIsConflict = false;
  CaptureSidecars::ScanFailure scan;
  // The reason's text for `other`, and the system's for `folderBusy`.
  std::string description;

  static WriteFailure of(Kind kind) { return WriteFailure{kind, false, {}, {}}; }
  static WriteFailure other(std::string description) {
    return WriteFailure{Kind::other, false, {}, std::move(description)};
  }
  // Why the capture's sidecar may not be written now: its place cannot be resolved, another
  // capture shares it, or the folder cannot be looked through.
  static std::optional<WriteFailure> beforeWriting(const HeldCaptureFiles& files);
  // The sidecar write's own failure.
  static WriteFailure ofSidecar(const SidecarFile::Failure& failure);
};

// Why nothing may be handed out of a capture that stands so: its media is gone, or its files
// are not as they were held.
std::optional<EditorError> refusalFor(HeldCapture::Standing standing, const std::optional<EditorError>& refusal);

}  // namespace Vorell::EditKeeping
