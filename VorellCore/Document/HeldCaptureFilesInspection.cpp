/*
 * Judges how an open capture stands against the files on disk now, and prepares the files to
 * reopen it from. The inspect and recheck calls all end in inspecting and differ in the contents
 * check they hand it. It resolves the places, settles whether the edits are shared, and only then
 * asks the contents check, if nothing has changed yet. Though const, it updates the sharing record
 * behind sharing_ under that record's lock. filesToOpen turns the result into files or an error.
 */
#include "VorellCore/Document/HeldCaptureFiles.h"
#include "VorellCore/Marks/AnnotationStorageFiles.h"
#include "VorellCore/Sidecars/SidecarStem.h"
#include "VorellCore/Sidecars/UnicodeForms.h"

namespace Vorell {

namespace {

using Standing = HeldCapture::Standing;

// Only the Snapshot alternative means a match; any other outcome counts as a change.
bool confirms(const SidecarFile::Snapshot& now, const SidecarFile::Snapshot& baseline) {
  return std::holds_alternative<SidecarFile::Snapshot>(now.confirmUnchanged(baseline));
}

}  // namespace

HeldCaptureFiles::Inspection HeldCaptureFiles::inspecting(bool unkept, bool conflicted,
                                                          const ContentsCheck& changedContents) const {
  Inspection inspection;
  inspection.owner = owner();
  // A failed scan leaves the disk unjudged, so it yields temporarilyUnavailable, while an
  // EditorError counts as changedElsewhere; conflicted turns either into inConflict, unkept only
  // the second. reopenFiles stays null on both paths, so filesToOpen answers with the refusal.
  const auto fail = [&](const std::variant<CaptureSidecars::ScanFailure, EditorError>& error) {
    if (const auto* scan = std::get_if<CaptureSidecars::ScanFailure>(&error)) {
      inspection.standing = conflicted ? Standing::inConflict : Standing::temporarilyUnavailable;
      inspection.refusal = EditorError::temporarilyUnavailable();
      if (scan->kind == CaptureSidecars::ScanFailure::Case::nameCannotBeCompared) {
        const auto own = lastPathComponentBytes(currentURL().value_or(opened_));
        // True when the name the scan reported is the repaired form of the capture's own
        // undecodable name.
        const bool ownNameNotText = !UnicodeForms::isValidUtf8(own) && UnicodeForms::repairedUtf8(own) == scan->file;
        inspection.refusal =
            ownNameNotText ? EditorError::ownNameNotText(scan->file) : EditorError::nameCannotBeCompared(scan->file);
      }
      std::lock_guard hold(sharing_->lock);
      sharing_->unavailable = true;
    } else {
      inspection.standing = unkept || conflicted ? Standing::inConflict : Standing::changedElsewhere;
      inspection.refusal = std::get<EditorError>(error);
    }
    return inspection;
  };

  auto resolved = resolution();
  if (auto* error = std::get_if<EditorError>(&resolved)) return fail(*error);
  const auto& found = std::get<Resolution>(resolved);

  std::vector<std::filesystem::path> places;
  for (const auto& candidate : found.candidates) {
    // The edits and current places count even without a sidecar, other candidates only with one.
    if (isSamePlace(candidate, found.edits) || isSamePlace(candidate, found.current) || hasSidecarAt(candidate)) {
      places.push_back(candidate);
    }
  }
  auto assessed = CaptureSidecars::assess(places, kind_, found.current, *access_.folders);
  if (auto* failure = std::get_if<CaptureSidecars::ScanFailure>(&assessed)) return fail(*failure);
  const auto& assessment = std::get<CaptureSidecars::Assessment>(assessed);
  bool shared = false;
  for (const auto& place : places) {
    auto answer = assessment.answer(place);
    if (auto* failure = std::get_if<CaptureSidecars::ScanFailure>(&answer)) return fail(*failure);
    if (std::get<bool>(answer)) {
      shared = true;
      break;
    }
  }

  bool changed = false;
  {
    std::lock_guard hold(sharing_->lock);
    sharing_->lastKnown = shared;
    sharing_->unavailable = false;
    // With no baseline yet, unshared edits set it to false. Shared ones count as a change and
    // leave it unset, so a later pass that still finds them shared reports a change again.
    if (!sharing_->value) {
      if (shared) {
        changed = true;
      } else {
        sharing_->value = false;
      }
    } else {
      changed = *sharing_->value != shared;
    }
  }
  // Skipped once sharing differs; the null check from inspect leaves changed false.
  if (!changed) changed = changedContents && changedContents(found);
  const bool replaced = isReplacedAtFirstPlace();
  if (replaced) changed = true;

  // Without conflicted, unkept matters only when something changed: unkept with a replaced file
  // gives inConflict, unkept with nothing changed gives asHeld.
  if (conflicted) {
    inspection.standing = Standing::inConflict;
  } else if (changed) {
    inspection.standing = unkept ? Standing::inConflict : Standing::changedElsewhere;
  } else {
    inspection.standing = Standing::asHeld;
  }
  inspection.shared = shared;

  // The reopened capture takes the sharing found now as its new baseline.
  auto fresh = InitialSharing::make(shared);
  std::optional<std::filesystem::path> firstPlace = replaced ? firstPlaceNow() : std::nullopt;
  if (firstPlace) {
    inspection.reopenFiles = std::make_shared<const HeldCaptureFiles>(make(*firstPlace, fresh, access_));
  } else {
    // A plain copy would point to the same sharing record, and inspecting the reopened files would
    // then write into this object's state.
    auto copy = *this;
    copy.sharing_ = fresh;
    inspection.reopenFiles = std::make_shared<const HeldCaptureFiles>(std::move(copy));
  }
  return inspection;
}

HeldCaptureFiles::Inspection HeldCaptureFiles::inspect(bool unkept, bool conflicted) const {
  return inspecting(unkept, conflicted, nullptr);
}

HeldCaptureFiles::Inspection HeldCaptureFiles::inspectPicture(bool unkept, bool conflicted, bool unchangedSinceOpen,
                                                              const std::optional<SidecarFile::Snapshot>& keptSnapshot,
                                                              AnnotationStorage::Reader& marksReader) const {
  return inspectKept(
      unkept, conflicted, unchangedSinceOpen, keptSnapshot,
      [&](const std::filesystem::path& capture) { return marksReader.readingAndSnapshot(capture).second; },
      [&](const std::filesystem::path& capture) {
        // Only NoFile lets a candidate be passed over; any other reading goes on to the snapshot
        // comparison.
        return std::holds_alternative<AnnotationStorage::NoFile>(marksReader.reading(capture));
      });
}

HeldCaptureFiles::Inspection HeldCaptureFiles::inspectKept(bool unkept, bool conflicted, bool unchangedSinceOpen,
                                                           const std::optional<SidecarFile::Snapshot>& keptSnapshot,
                                                           const SnapshotMaker& snapshot,
                                                           const HoldsNothing& holdsNothing) const {
  return inspecting(unkept, conflicted, [&](const Resolution& found) {
    // With no kept snapshot to match, or the open-time state already lost, this counts as changed
    // before any snapshot is made.
    if (!unchangedSinceOpen || !keptSnapshot) return true;
    if (!confirms(snapshot(found.edits), *keptSnapshot)) return true;
    for (const auto& candidate : found.candidates) {
      if (holdsNothing(candidate)) continue;
      if (!confirms(snapshot(candidate), *keptSnapshot)) return true;
    }
    return false;
  });
}

HeldCaptureFiles::Inspection HeldCaptureFiles::recheck(bool unkept, bool conflicted,
                                                       const SidecarFile::Snapshot& baseline,
                                                       const SnapshotMaker& maker) const {
  return inspecting(unkept, conflicted, [&](const Resolution& found) {
    // The edits place must match the baseline even when nothing is there; the loop below skips
    // candidates whose files are all absent.
    if (!confirms(maker(found.edits), baseline)) return true;
    for (const auto& candidate : found.candidates) {
      const auto now = maker(candidate);
      if (now.allAbsent()) continue;
      if (!confirms(now, baseline)) return true;
    }
    return false;
  });
}

HeldCaptureFiles::Inspection HeldCaptureFiles::recheckPicture(bool unkept, bool conflicted,
                                                              const SidecarFile::Snapshot& baseline) const {
  return recheck(unkept, conflicted, baseline,
                 [](const std::filesystem::path& capture) { return AnnotationStorage::snapshot(capture); });
}

std::variant<HeldCaptureFiles, EditorError> HeldCaptureFiles::filesToOpen(const Inspection& inspection) const {
  // An inspection with a different owner is refused even if it carries files to reopen.
  if (inspection.owner != owner()) return EditorError::uncertainEdits();
  if (inspection.reopenFiles) return *inspection.reopenFiles;
  return inspection.refusal.value_or(EditorError::uncertainEdits());
}

}  // namespace Vorell
