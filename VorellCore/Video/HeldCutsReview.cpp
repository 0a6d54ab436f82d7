/*
 * Gives the shared review and its notices what they need from a video: a content proof of another
 * opened copy, the merge of two copies' cuts, sidecar lookups and the texts about a sidecar left
 * behind. proveContent is the only slow part; it works on a worker and hands its result to `then`
 * on the main thread. The others answer directly, the lookups by asking VideoEditStore.
 */
#include "VorellCore/Video/HeldCuts.h"

#include "VorellCore/Phrases/PhraseChooser.h"
#include "VorellCore/Video/VideoWork.h"

namespace Vorell {

// What the held edits ask of a video for its review and its notices

void HeldCuts::proveContent(const std::shared_ptr<HeldCuts>& other,
                            std::function<void(std::optional<CaptureContentProof>)> then) {
  // The whole file is digested on a worker, not on the main thread: a window that holds unkept
  // cuts must not freeze for seconds while it is read.
  notify(phrased("Vorell 還在檢查這段影片，檢查完才能剪輯。",
                 "Vorell is still checking this video. It can be cut once that is done."),
         EditorNotice::Kind::info, 3);
  // Not tied to proofWork_, so cancelProofWork does not stop it. The capture keeps `other` alive
  // but not this object, so `then` must allow for this one being gone.
  VideoWork::onWorker([other, options = hooks_.proof, then = std::move(then)]() mutable {
    auto proof = CaptureContentProof::make(other->mediaURL(), other->openedMediaState_, options);
    VideoWork::onMain([proof, then = std::move(then)] { then(proof); });
  });
}

// Changes neither history; the caller gets the merged edit or the reason for a refusal. duration_
// must have been set from the tracks first, as it starts at 0.
std::variant<VideoEdit, HidingRecoveryRefusal> HeldCuts::combined(const HeldCuts& other) const {
  return history_.current.merged(other.history_.current, duration_);
}

EditorError HeldCuts::beyondThisVersion(const std::string& name) {
  return EditorError::editsBeyondThisVersion(name);
}

bool HeldCuts::keepsNoSidecar(const std::filesystem::path& edits) {
  return !VideoEditStore::hasSidecar(edits);
}

std::filesystem::path HeldCuts::existingSidecarURL(const std::filesystem::path& edits) {
  return VideoEditStore::existingSidecarURL(edits);
}

std::filesystem::path HeldCuts::sidecarURL(const std::filesystem::path& media) {
  return VideoEditStore::sidecarURL(media);
}

// The user is asked to copy the file because a sidecar is not moved from here.
std::string HeldCuts::movedNotice(const std::string& kept, const std::string& folder) {
  return phrased("剪輯仍在擷取原本資料夾裡的「" + kept +
                     "」。要讓重新開啟這個擷取時找得到，請在檔案管理器把那個檔案拷貝到擷取現在所在的「" + folder +
                     "」；原檔留在原處。",
                 "The cuts are still in “" + kept +
                     "” in the capture's earlier folder. So that they are found when this capture is "
                     "reopened, copy that file in the file manager into “" +
                     folder + "”, where the capture is now; leave the original where it is.");
}

// For a sidecar whose name no longer fits: the copy gets the name in `wanted`, and the file in
// `kept` stays.
std::string HeldCuts::renamedNotice(const std::string& kept, const std::string& wanted) {
  return phrased("剪輯仍在「" + kept + "」。要讓重新開啟這個擷取時找得到，請在檔案管理器拷貝那個檔案，把拷貝命名為「" +
                     wanted + "」；原檔留在原處。",
                 "The cuts are still in “" + kept +
                     "”. So that they are found when this capture is reopened, copy that file in the file manager and "
                     "name the copy “" +
                     wanted + "”; leave the original where it is.");
}

}  // namespace Vorell
