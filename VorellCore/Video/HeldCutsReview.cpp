#include "VorellCore/Video/HeldCuts.h"

#include "VorellCore/Files/Trash.h"
#include "VorellCore/Phrases/PhraseChooser.h"
#include "VorellCore/Video/VideoWork.h"

#include <sstream>

namespace Vorell {

using Standing = HeldCapture::Standing;

void HeldCuts::openRecoveryReview(const Inspection& inspection, std::function<void(Reviewed)> done) {
  if (!inspectionIsCurrent(inspection) || !inspection.hasUnkeptChanges || inspection.standing != Standing::inConflict) {
    done(inspection.refusal.value_or(EditorError::inConflict()));
    return;
  }
  if (inspection.refusal) {
    done(*inspection.refusal);
    return;
  }
  if (inspection.shared != false) {
    done(EditorError::sharedEdits());
    return;
  }
  if (!openedIdentity_ || !openedMediaState_) {
    done(EditorError::sourceUnavailable());
    return;
  }
  auto toOpen = captureFiles_.filesToOpen(inspection.files);
  if (const auto* error = std::get_if<EditorError>(&toOpen)) {
    done(*error);
    return;
  }
  auto opened = reopen(std::get<HeldCaptureFiles>(toOpen));
  if (const auto* error = std::get_if<EditorError>(&opened)) {
    done(*error);
    return;
  }
  auto other = std::get<std::shared_ptr<HeldCuts>>(std::move(opened));
  if (other->isFromLaterVersion_) {
    done(
        EditorError::editsBeyondThisVersion(VideoEditStore::existingSidecarURL(other->editsURL()).filename().string()));
    return;
  }
  if (other->openedIdentity_ != openedIdentity_) {
    done(EditorError::mediaChanged());
    return;
  }
  if (other->openedMediaState_ == openedMediaState_) {
    finishReview(inspection, std::move(other), std::move(done));
    return;
  }
  if (!openedContentProof_ || !other->openedMediaState_) {
    done(EditorError::mediaChanged());
    return;
  }
  // The whole file is digested on a worker, not on the main thread: a window that holds unkept
  // cuts must not freeze for seconds while it is read.
  notify(phrased("Vorell 還在檢查這段影片，檢查完才能剪輯。",
                 "Vorell is still checking this video. It can be cut once that is done."),
         EditorNotice::Kind::info, 3);
  std::weak_ptr<HeldCuts> self = weak_from_this();
  auto options = hooks_.proof;
  VideoWork::onWorker([self, other, options, done = std::move(done), inspection]() mutable {
    auto proof = CaptureContentProof::make(other->mediaURL(), other->openedMediaState_, options);
    VideoWork::onMain([self, other, proof, done = std::move(done), inspection]() mutable {
      const auto video = self.lock();
      if (!video) return;
      if (!proof || proof != video->openedContentProof_) {
        done(EditorError::mediaChanged());
        return;
      }
      video->finishReview(inspection, std::move(other), std::move(done));
    });
  });
}

void HeldCuts::finishReview(const Inspection& inspection, std::shared_ptr<HeldCuts> other,
                            std::function<void(Reviewed)> done) {
  // The proof may have let the video take another edit meanwhile.
  if (!inspectionIsCurrent(inspection)) {
    done(inspection.refusal.value_or(EditorError::inConflict()));
    return;
  }
  const auto otherInspection = other->inspect();
  if (otherInspection.standing != Standing::asHeld || otherInspection.shared != false ||
      CaptureSourceState::read(other->mediaURL(), {}, 0, *other->captureFiles_.access().files) !=
          other->openedMediaState_) {
    done(otherInspection.refusal.value_or(EditorError::inConflict()));
    return;
  }
  auto merged = history_.current.merged(other->history_.current, duration_);
  if (const auto* refusal = std::get_if<HidingRecoveryRefusal>(&merged)) {
    done(EditorError::recoveryRefused(*refusal, true));
    return;
  }
  const auto& edit = std::get<VideoEdit>(merged);
  other->adoptTracks(*this);
  other->openedContentProof_ = openedContentProof_;
  other->isReviewingRecovery_ = true;
  if (edit != other->history_.current) {
    other->history_.record(edit);
    ++other->thumbnailGeneration_;
    other->holdsUnkept_ = true;
  }
  other->reviewedReplacement_ = Replacement{inspection, edit};
  done(std::move(other));
}

bool HeldCuts::reviewStillFits(const HeldCuts& replaced) const {
  return isReviewingRecovery_ && reviewedReplacement_ && history_.current == reviewedReplacement_->recovered &&
         replaced.inspectionIsCurrent(reviewedReplacement_->source);
}

std::optional<std::string> HeldCuts::associationNoticeText() {
  const auto edits = editsURL();
  const auto media = mediaURL();
  if (!VideoEditStore::hasSidecar(edits)) return std::nullopt;
  // A capture put in the Trash keeps its cuts where it was, and finds them again when restored.
  if (Trash::isInTrash(media)) return std::nullopt;
  const auto shares = CaptureSidecars::shareSidecars(edits, media);
  if (const auto* same = std::get_if<int>(&shares); same && *same == 1) return std::nullopt;
  const std::string key = edits.string() + "|" + media.string();
  if (associationNotice_ == key) return std::nullopt;
  associationNotice_ = key;
  const auto kept = VideoEditStore::existingSidecarURL(edits).filename().string();
  const auto wanted = VideoEditStore::sidecarURL(media).filename().string();
  if (kept == wanted) {
    // Moved to another folder under its name: the copy needs no other name, only that folder.
    const auto folder = media.parent_path().filename().string();
    return phrased("剪輯仍在擷取原本資料夾裡的「" + kept +
                       "」。要讓重新開啟這個擷取時找得到，請在檔案管理器把那個檔案拷貝到擷取現在所在的「" + folder +
                       "」；原檔留在原處。",
                   "The cuts are still in “" + kept +
                       "” in the capture's earlier folder. So that they are found when this capture is "
                       "reopened, copy that file in the file manager into “" +
                       folder + "”, where the capture is now; leave the original where it is.");
  }
  return phrased("剪輯仍在「" + kept + "」。要讓重新開啟這個擷取時找得到，請在檔案管理器拷貝那個檔案，把拷貝命名為「" +
                     wanted + "」；原檔留在原處。",
                 "The cuts are still in “" + kept +
                     "”. So that they are found when this capture is reopened, copy that file in the file manager and "
                     "name the copy “" +
                     wanted + "”; leave the original where it is.");
}

std::optional<HeldThumbnail::Snapshot> HeldCuts::heldThumbnail() {
  if (hasUnkeptChanges() || readbackConflict_ || !openedMediaState_) return std::nullopt;
  const auto media = mediaURL();
  const auto edits = editsURL();
  const auto same = CaptureSidecars::shareSidecars(edits, media);
  if (const auto* answer = std::get_if<int>(&same); !answer || *answer != 1) return std::nullopt;
  if (!keptReadingMatches(history_.current, true)) return std::nullopt;

  std::ostringstream key;
  key << "video|" << static_cast<const void*>(this) << "|" << thumbnailGeneration_ << "|" << media.string() << "|"
      << edits.string();
  const HeldCaptureFiles files = captureFiles_;
  const auto identity = openedIdentity_;
  const auto mediaState = openedMediaState_;
  const auto snapshot = keptSnapshot_;
  const std::weak_ptr<HeldCuts> video = weak_from_this();
  const auto generation = thumbnailGeneration_;
  return HeldThumbnail::Snapshot{
      media, edits, key.str(),
      [=] { return validateThumbnailSource(files, media, edits, identity, mediaState, snapshot); },
      [=] { return thumbnailIsCurrent(video, generation); }};
}

bool HeldCuts::validateThumbnailSource(const HeldCaptureFiles& files, const std::filesystem::path& media,
                                       const std::filesystem::path& edits, const std::optional<FileIdentity>& identity,
                                       const std::optional<CaptureSourceState>& mediaState,
                                       const SidecarFile::Snapshot& keptSnapshot) {
  if (files.currentURL().value_or(files.opened()).lexically_normal() != media.lexically_normal()) return false;
  const auto located = files.locate();
  if ((located ? located->edits : files.opened()).lexically_normal() != edits.lexically_normal()) return false;
  if (identity ? fileIdentity(media) != identity : !isSameFile(media, media)) return false;
  if (CaptureSourceState::read(media, {}, 0) != mediaState) return false;
  return files
             .recheck(false, false, keptSnapshot,
                      [](const std::filesystem::path& capture) { return VideoEditStore::snapshot(capture); })
             .standing == Standing::asHeld;
}

bool HeldCuts::thumbnailIsCurrent(const std::weak_ptr<HeldCuts>& video, std::uint64_t generation) {
  const auto alive = video.lock();
  return alive && alive->thumbnailGeneration_ == generation && !alive->holdsUnkept_ && !alive->readbackConflict_;
}

}  // namespace Vorell
