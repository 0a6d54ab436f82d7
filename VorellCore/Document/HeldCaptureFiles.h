#pragma once

#include "VorellCore/Document/EditorError.h"
#include "VorellCore/Document/SameFile.h"
#include "VorellCore/Document/HeldHandle.h"
#include "VorellCore/Marks/HeldCapture.h"
#include "VorellCore/Sidecars/CaptureItem.h"
#include "VorellCore/Sidecars/CaptureSidecars.h"
#include "VorellCore/Sidecars/FolderAccess.h"
#include "VorellCore/Sidecars/SidecarFile.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <variant>
#include <vector>

namespace Vorell {

namespace AnnotationStorage {
class Reader;
}

// The calls a holder of capture files makes, replaceable so that tests can make them fail.
struct HeldCaptureFilesAccess {
  const FileCalls* files = &FileCalls::system();
  const FolderAccess* folders = &FolderAccess::system();
};

// What every place that holds a capture open keeps about the capture's files: where the media
// file is now, under which capture name its edits live, and whether another capture shares
// those names. The media file and every folder its sidecar names have lived in are held by
// handles that follow renames and moves; nothing here asks the user or mounts anything.
// Copies share the remembered places and the sharing record, each behind its own lock; the
// two locks are never held together.
class HeldCaptureFiles {
public:
  // One folder place where the capture's sidecar names have lived.
  struct Location {
    // The folder (links resolved) joined with the capture's name in it.
    std::filesystem::path capture;
    std::optional<FileIdentity> folderIdentity;
    std::shared_ptr<const HeldHandle> folderBookmark;

    // The capture's name in that folder where the folder is now; none when it cannot be found.
    std::optional<std::filesystem::path> placeNow(const std::optional<std::filesystem::path>& currentURL) const;
  };

  // The remembered places: the first is where the holder was made; the list only grows.
  struct Associations {
    std::mutex lock;
    std::vector<Location> locations;
  };

  // Whether the sidecar names were shared with another capture when held (none: could not
  // be told), the sharing found last, and whether the last inspection could not scan a folder.
  struct InitialSharing {
    std::mutex lock;
    std::optional<bool> value;
    std::optional<bool> lastKnown;
    bool unavailable = false;

    static std::shared_ptr<InitialSharing> make(std::optional<bool> shared);
  };

  // Where a held capture's edits are now.
  struct Resolution {
    // The capture name whose sidecar names hold the edits; reads and writes use it.
    std::filesystem::path edits;
    // Where the media file is now, or where it was opened when it cannot be followed.
    std::filesystem::path current;
    // Every capture name that may hold edits of this capture, no two the same place.
    std::vector<std::filesystem::path> candidates;

    // Whether another capture shares the sidecar names of a candidate that matters.
    CaptureSidecars::Answer<bool> sharesSidecar(const HeldCaptureFiles& holder) const;
    bool operator==(const Resolution&) const = default;
  };

  using Access = HeldCaptureFilesAccess;

  // Holds the capture at the URL and records whether its sidecar names are shared now.
  explicit HeldCaptureFiles(const std::filesystem::path& url, Access access = {});
  // The holder of the URL with the given sharing record.
  static HeldCaptureFiles make(const std::filesystem::path& url, std::shared_ptr<InitialSharing> sharing,
                               Access access = {});

  const std::filesystem::path& opened() const { return opened_; }
  const std::shared_ptr<const HeldHandle>& bookmark() const { return bookmark_; }
  const std::optional<FileIdentity>& identity() const { return identity_; }
  CaptureItem::Kind kind() const { return kind_; }
  // The most bytes read of one sidecar name of the kind.
  std::int64_t sidecarCap() const;
  // The same for every copy of one holder; differs for a holder made elsewhere.
  const void* owner() const { return associations_.get(); }
  const Access& access() const { return access_; }
  std::vector<Location> locations() const;

  std::optional<std::filesystem::path> currentURL() const;
  // May remember the current place once the edits follow it.
  std::optional<Resolution> locate() const;
  // `sourceUnavailable` when the media file is gone and cannot be followed; `uncertainEdits`
  // when the edits cannot be accounted for or two candidate sidecars differ.
  std::variant<Resolution, EditorError> resolution() const;

  std::vector<std::filesystem::path> sidecarURLs(const std::filesystem::path& capture) const;
  bool hasSidecarAt(const std::filesystem::path& capture) const;
  std::optional<std::filesystem::path> firstPlaceNow() const;
  // Another file now lies where the capture was first held.
  bool isReplacedAtFirstPlace() const;
  SidecarFile::Reading sidecarBytes(const std::filesystem::path& capture) const;

  // How the capture stands against its files at one moment; no inspection fails, every
  // failure becomes a standing and a refusal.
  struct Inspection {
    HeldCapture::Standing standing = HeldCapture::Standing::asHeld;
    // Whether a candidate place's sidecar names are shared now; none when it cannot be told.
    std::optional<bool> shared;
    // The inspected holder's `owner()`.
    const void* owner = nullptr;
    // The files to open the capture from from now on; none when the inspection failed.
    std::shared_ptr<const HeldCaptureFiles> reopenFiles;
    std::optional<EditorError> refusal;
  };

  // `unkept`: the caller holds changes not yet kept in the sidecar; `conflicted`: the caller
  // already knows that a kept write read back differently.
  Inspection inspect(bool unkept, bool conflicted) const;
  // Also compares the sidecar now with the snapshot the picture document kept, read through
  // its marks reader; only when the media and sidecar readings are unchanged since opening.
  Inspection inspectPicture(bool unkept, bool conflicted, bool unchangedSinceOpen,
                            const std::optional<SidecarFile::Snapshot>& keptSnapshot,
                            AnnotationStorage::Reader& marksReader) const;
  // Compares the sidecar now with a given snapshot, as the checks behind held thumbnails do.
  using SnapshotMaker = std::function<SidecarFile::Snapshot(const std::filesystem::path& capture)>;
  // The same for any kind of sidecar: `snapshot` reads one place, and a candidate place for
  // which `holdsNothing` is true is passed over.
  using HoldsNothing = std::function<bool(const std::filesystem::path& capture)>;
  Inspection inspectKept(bool unkept, bool conflicted, bool unchangedSinceOpen,
                         const std::optional<SidecarFile::Snapshot>& keptSnapshot, const SnapshotMaker& snapshot,
                         const HoldsNothing& holdsNothing) const;
  Inspection recheck(bool unkept, bool conflicted, const SidecarFile::Snapshot& baseline,
                     const SnapshotMaker& maker) const;
  Inspection recheckPicture(bool unkept, bool conflicted, const SidecarFile::Snapshot& baseline) const;
  // The holder to open from after the inspection, or why there is none.
  std::variant<HeldCaptureFiles, EditorError> filesToOpen(const Inspection& inspection) const;

  std::optional<bool> sharedAtOpen() const;
  std::optional<bool> lastKnownShared() const;
  void noteShared(bool shared) const;
  bool sharingUncertain() const;
  const std::shared_ptr<InitialSharing>& sharingAtOpen() const { return sharing_; }

private:
  HeldCaptureFiles() = default;
  Location locationOf(const std::filesystem::path& url) const;
  // Whether the contents of the edits changed; runs only while the sharing is unchanged.
  using ContentsCheck = std::function<bool(const Resolution&)>;
  Inspection inspecting(bool unkept, bool conflicted, const ContentsCheck& changedContents) const;

  std::filesystem::path opened_;
  std::shared_ptr<const HeldHandle> bookmark_;
  std::optional<FileIdentity> identity_;
  CaptureItem::Kind kind_ = CaptureItem::Kind::image;
  std::shared_ptr<Associations> associations_;
  std::shared_ptr<InitialSharing> sharing_;
  Access access_;
};

}  // namespace Vorell
