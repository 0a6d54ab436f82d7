/*
 * Makes the pictures that leave the document and turns keeping and saving errors into text.
 * handOut checks the files, notes the edit and the source state, composes, and then checks both
 * again, so a picture made while something changed is thrown away. composedImage and
 * imageForReading differ only in the marks they let through. The text functions at the end take
 * part of their wording from EditorError.
 */
#include "VorellCore/Document/EditorDocument.h"
#include "VorellCore/Marks/AnnotationRenderer.h"
#include "VorellCore/Phrases/PhraseChooser.h"

namespace Vorell {

std::optional<CaptureSourceState> EditorDocument::sourceState() const {
  // No value is normal for a blank document but means a failed reading for one with files, so
  // handOut looks at blankSize_ before it treats a missing state as a change.
  if (blankSize_) return std::nullopt;
  const auto edits = editsURL();
  std::vector<std::filesystem::path> sidecars{AnnotationStorage::sidecarURL(edits)};
  const auto others = AnnotationStorage::candidateURLs(edits);
  // The other candidate names are included so that the state also covers edits kept under one of
  // them.
  sidecars.insert(sidecars.end(), others.begin(), others.end());
  return CaptureSourceState::read(currentURL(), sidecars, SidecarFile::marksCap);
}

std::optional<EditorError> EditorDocument::verifyUnchanged(const PictureEdit& edit,
                                                           const std::optional<CaptureSourceState>& state) {
  if (auto refusal = ensureAsHeld()) return refusal;
  // For a blank document both states have no value and compare equal, so only a different edit can
  // fail this test.
  if (history_.current != edit || sourceState() != state) return EditorError::changedElsewhere();
  return std::nullopt;
}

std::variant<QImage, EditorError> EditorDocument::handOut(bool hidingOnly) {
  if (auto refusal = ensureAsHeld()) return *refusal;
  // A copy, so that the check after composing can notice an edit made in the meantime.
  const PictureEdit edit = history_.current;
  const auto state = sourceState();
  if (!blankSize_ && !state) return EditorError::changedElsewhere();
  const std::vector<SharedAnnotation> marks =
      hidingOnly ? AnnotationRenderer::flatHidingMarks(image_, edit.annotations, scale_) : edit.annotations;
  QImage picture = compose_(image_, scale_, marks, edit.crop);
  if (picture.isNull()) return EditorError::cannotCompose();
  if (auto changedMeanwhile = verifyUnchanged(edit, state)) return *changedMeanwhile;
  return picture;
}

std::variant<QImage, EditorError> EditorDocument::composedImage() {
  return handOut(false);
}

std::variant<QImage, EditorError> EditorDocument::imageForReading() {
  return handOut(true);
}

HeldThumbnail EditorDocument::heldThumbnail() {
  auto snapshot = thumbnailSnapshot();
  if (!snapshot) return HeldThumbnail::blocked();
  // This is the plain decoded picture, without marks or crop drawn into it.
  snapshot->picture = image_;
  return HeldThumbnail::ready(std::move(*snapshot));
}

std::string saveRefusalMessage(const CaptureDestination::Refusal& refusal) {
  switch (refusal.kind) {
    case CaptureDestination::Refusal::Case::sharesOriginalEdits:
    case CaptureDestination::Refusal::Case::keepsOtherEdits:
      return phrased("請換一個檔名，避免共用或沿用另一份擷取的編輯",
                     "Choose another name to avoid sharing or reusing another capture's edits");
    case CaptureDestination::Refusal::Case::temporarilyUnavailable:
      return EditorError::temporarilyUnavailable().errorDescription();
    case CaptureDestination::Refusal::Case::nameCannotBeCompared:
      return phrased(
          "在這個磁碟上，Vorell 無法拿「" + refusal.file +
              "」的名稱和選的名稱比對，分不出它們會不會共用標註或剪輯，所以不存在那裡。請換一個名稱或資料夾。",
          "On this disk Vorell cannot compare the name of “" + refusal.file +
              "” with the name chosen, so it cannot tell whether they would share marks or cuts, and "
              "does not save there. Choose another name or another folder.");
  }
  return {};
}

std::string failureText(const KeepingError& error) {
  // The visit compiles only if every kind of error finds a matching overload. An unverified change
  // passes no file name, so its text speaks of “this capture”.
  struct Visitor {
    std::string operator()(const SidecarFile::UnverifiedChange&) const {
      return EditorError::unverifiedWrite(std::nullopt).errorDescription();
    }
    std::string operator()(const CaptureDestination::Refusal& refusal) const { return saveRefusalMessage(refusal); }
    std::string operator()(const CaptureSidecars::ScanFailure& failure) const {
      return failure.kind == CaptureSidecars::ScanFailure::Case::nameCannotBeCompared
                 ? EditorError::nameCannotBeCompared(failure.file).errorDescription()
                 : EditorError::temporarilyUnavailable().errorDescription();
    }
    std::string operator()(const EditorError& editorError) const { return editorError.errorDescription(); }
    std::string operator()(const std::string& description) const { return description; }
  };
  return std::visit(Visitor{}, error);
}

}  // namespace Vorell
