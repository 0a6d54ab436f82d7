/*
 * Turns a document's picture into PNG or JPEG bytes and writes them under a new name. save()
 * checks the name, confirms the document's files, notes the edit and source state, draws, encodes,
 * then repeats the checks just before writing, because drawing leaves time for files to change.
 * When the files can no longer vouch for the edits, saveFromMemory() takes over and writes the
 * marks beside the copy. Each route ends in an Outcome, which notice() puts into words.
 */
#include "VorellCore/Document/PictureCopy.h"

#include "VorellCore/Capture/CaptureError.h"
#include "VorellCore/Capture/Screenshot.h"
#include "VorellCore/Files/StagedFile.h"
#include "VorellCore/Phrases/PhraseChooser.h"

#include <QBuffer>
#include <QImageWriter>

#include <algorithm>
#include <cctype>
#include <cstring>

namespace Vorell::PictureCopy {

namespace {

// The calls are borrowed through a pointer, so they must outlive the save that uses them.
const TransactionCalls& callsOf(const Hooks& hooks) {
  return hooks.fileCalls ? *hooks.fileCalls : TransactionCalls::system();
}

std::optional<QByteArray> jpegBytes(const QImage& picture, double scale) {
  // QImage shares its pixels until one copy is modified, so stamping the resolution here leaves
  // the caller's picture as it was.
  QImage stamped = picture;
  stamped.setDotsPerMeterX(Screenshot::dotsPerMeter(scale));
  stamped.setDotsPerMeterY(Screenshot::dotsPerMeter(scale));
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "jpeg");
  writer.setQuality(jpegQuality);
  if (!writer.write(stamped) || bytes.isEmpty()) return std::nullopt;
  return bytes;
}

// The size in points of the picture drawn from the document.
PictureSize pointsOf(const EditorDocument& document, const QImage& image) {
  // The crop comes first because it decides what is drawn. With neither crop nor blank size, an
  // image 2880 pixels wide at scale 2 measures 1440 points.
  if (const auto& crop = document.history().current.crop) {
    const PictureRect shown = crop->standardized();
    return {shown.width, shown.height};
  }
  if (const auto& blank = document.blankSize()) return *blank;
  return {image.width() / document.scale(), image.height() / document.scale()};
}

// The picture and marks on show, drawn without asking the files.
Representation drawnFromMemory(const EditorDocument& document) {
  const PictureEdit& edit = document.history().current;
  Representation picture{document.compose()(document.image(), document.scale(), edit.annotations, edit.crop), {}};
  // Filled in after composing, since the size may have to be worked out from the drawn image's
  // pixels.
  picture.points = pointsOf(document, picture.image);
  return picture;
}

bool heldOnlyInMemory(EditorDocument& document) {
  // A blank document is ruled out before its files are inspected, so its errors are reported and
  // not bypassed by drawing from memory.
  return !document.blankSize() && isHeldOnlyInMemory(document.inspect());
}

// The marks as the copy holds them: its top-left corner is the crop's.
std::vector<SharedAnnotation> marksOnCopy(const PictureEdit& edit) {
  if (!edit.crop) return edit.annotations;
  // Uses the same standardised rectangle as pointsOf(), so marks and picture agree. With the
  // crop's corner at (100, 50), a mark at (120, 80) lands at (20, 30). Marks outside the crop are
  // moved too, not dropped.
  const PictureRect shown = edit.crop->standardized();
  std::vector<SharedAnnotation> moved;
  moved.reserve(edit.annotations.size());
  for (const SharedAnnotation& mark : edit.annotations) moved.emplace_back(mark->moved(-shown.x, -shown.y));
  return moved;
}

// Unwraps two levels of variant: first whether the sidecar file failed, then how. Unverified
// changes and scan failures pass through unchanged, a system error becomes its text, and a
// remaining sidecar failure counts as a change made elsewhere. A failure outside the sidecar file
// is reported as a picture that cannot be composed.
KeepingError marksNotWritten(const AnnotationStorage::WriteFailure& failure) {
  if (const auto* sidecar = std::get_if<SidecarFile::Failure>(&failure)) {
    if (const auto* unverified = std::get_if<SidecarFile::UnverifiedChange>(sidecar)) return *unverified;
    if (const auto* scan = std::get_if<CaptureSidecars::ScanFailure>(sidecar)) return *scan;
    if (const auto* posix = std::get_if<SidecarFile::PosixError>(sidecar))
      return std::string(std::strerror(posix->code));
    return EditorError::changedElsewhere();
  }
  return EditorError::cannotCompose();
}

// Writes the picture on show and, beside it, its marks; the capture's files are not asked.
Outcome saveFromMemory(EditorDocument& document, const std::filesystem::path& destination, Format format,
                       const Hooks& hooks) {
  // A copy, not a reference, so the marks written at the end are those held before drawing, even
  // if the hook alters the document.
  const PictureEdit edit = document.history().current;
  const Representation drawn = drawnFromMemory(document);
  if (drawn.image.isNull()) return Failed{EditorError::cannotCompose()};
  if (hooks.afterRendering) hooks.afterRendering();
  const auto bytes = encoded(drawn, format);
  if (!bytes) return Failed{message(CaptureError::encodingFailed)};

  // The folder may have changed while the picture was drawn.
  if (auto refused = nameRefusal(document, destination)) return NameRefused{*refused};
  if (isOverCapture(document, destination)) return OverCapture{};
  // The copy's sidecar names hold nothing now (the name check refuses a name with edits of its
  // own); the marks are written only while they still hold nothing.
  const SidecarFile::Snapshot before = AnnotationStorage::snapshot(destination);
  if (auto reason = writeAtomically(destination, *bytes, callsOf(hooks))) return Failed{*reason};
  const auto marks = marksOnCopy(edit);
  // Without marks no sidecar is written, and the outcome rests on the picture alone.
  if (!marks.empty()) {
    if (auto failure = AnnotationStorage::write(marks, std::nullopt, destination, nullptr, &before)) {
      return Failed{marksNotWritten(*failure)};
    }
  }
  return Saved{destination.filename().string(), false};
}

}  // namespace

// Only the last extension counts: "a.JPEG" gives JPEG, "a.jpg.png" gives PNG. The lambda takes
// unsigned char because std::tolower is undefined for negative values other than EOF, which plain
// char can produce for non-ASCII bytes.
Format formatFor(const std::filesystem::path& destination) {
  std::string extension = destination.extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension == ".jpg" || extension == ".jpeg" ? Format::jpeg : Format::png;
}

double Representation::scale() const {
  // Written as a negation so that a NaN width is caught along with zero and negative ones.
  // Otherwise 2880 pixels over 1440 points gives 2.
  if (!(points.width > 0) || image.isNull()) return 1;
  return image.width() / points.width;
}

bool isHeldOnlyInMemory(const EditorDocument::Inspection& inspection) {
  // Without unkept changes nothing would be lost, so the files' state does not matter. After that,
  // an unavailable source is enough by itself; any other refusal leaves the decision to the
  // standing.
  if (!inspection.hasUnkeptChanges) return false;
  if (inspection.refusal && inspection.refusal->kind() == EditorError::Case::sourceUnavailable) return true;
  return inspection.standing == HeldCapture::Standing::changedElsewhere ||
         inspection.standing == HeldCapture::Standing::inConflict;
}

std::variant<Representation, EditorError> representation(EditorDocument& document) {
  auto composed = document.composedImage();
  if (auto* error = std::get_if<EditorError>(&composed)) {
    // The files are inspected only after composing has failed. Unless the edits live in memory
    // alone, the original error goes back to the caller.
    if (heldOnlyInMemory(document)) return drawnFromMemory(document);
    return *error;
  }
  Representation picture{std::move(std::get<QImage>(composed)), {}};
  picture.points = pointsOf(document, picture.image);
  return picture;
}

std::optional<QByteArray> encoded(const Representation& picture, Format format) {
  if (picture.image.isNull()) return std::nullopt;
  if (format == Format::jpeg) return jpegBytes(picture.image, picture.scale());
  // The PNG encoder's own error is dropped here; save() reports every encoding failure with one
  // message.
  auto png = Screenshot::pngData(picture.image, picture.scale());
  if (auto* bytes = std::get_if<QByteArray>(&png)) return *bytes;
  return std::nullopt;
}

std::optional<std::string> writeAtomically(const std::filesystem::path& destination, const QByteArray& bytes,
                                           const TransactionCalls& calls) {
  // The explicit length matters because picture bytes contain zeros, which would cut a C string
  // short. The result is 0 for success, else an error number that strerror can describe.
  const int error = StagedFile::replace(
      destination, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())), calls);
  if (error != 0) return std::string(std::strerror(error));
  return std::nullopt;
}

bool isOverCapture(const EditorDocument& document, const std::filesystem::path& destination) {
  // Checks the name and identity from opening as well as the current name, so a capture that was
  // renamed is still recognised. A destination whose identity cannot be read, such as a name not
  // yet in use, does not match.
  return sharesIdentity(destination, document.url(), document.openedIdentity()) ||
         sharesIdentity(destination, document.currentURL(), std::nullopt);
}

std::optional<CaptureDestination::Refusal> nameRefusal(const EditorDocument& document,
                                                       const std::filesystem::path& destination) {
  for (const auto& capture : {document.editsURL(), document.currentURL()}) {
    if (auto refused = CaptureDestination::refusal(destination, capture, CaptureItem::Kind::image)) return refused;
  }
  return std::nullopt;
}

Outcome save(EditorDocument& document, const std::filesystem::path& destination, const Hooks& hooks) {
  if (isOverCapture(document, destination)) {
    if (hooks.beep) hooks.beep();
    return OverCapture{};
  }
  if (auto refused = nameRefusal(document, destination)) return NameRefused{*refused};
  const Format format = formatFor(destination);

  // A refusal has two ways out: edits that survive only in memory are saved from there, and
  // anything else stops before drawing.
  if (auto refusal = document.ensureAsHeld()) {
    if (heldOnlyInMemory(document)) return saveFromMemory(document, destination, format, hooks);
    return Failed{*refusal};
  }
  // Both values must be taken before drawing, because verifyUnchanged() later compares the
  // document with them. Taken afterwards, they would hide a change made in between.
  const PictureEdit edit = document.history().current;
  const auto state = document.sourceState();
  // A blank document may lack a source state; for any other, a missing one means its file can no
  // longer be matched.
  if (!document.blankSize() && !state) return Failed{EditorError::changedElsewhere()};

  auto drawn = representation(document);
  if (auto* error = std::get_if<EditorError>(&drawn)) return Failed{*error};
  if (hooks.afterRendering) hooks.afterRendering();
  const auto bytes = encoded(std::get<Representation>(drawn), format);
  if (!bytes) return Failed{message(CaptureError::encodingFailed)};

  // The folder may have changed while the picture was drawn.
  if (auto refused = nameRefusal(document, destination)) return NameRefused{*refused};
  if (auto changed = document.verifyUnchanged(edit, state)) return Failed{*changed};
  // Asked again because the destination may have become the capture's own file during drawing.
  // This time there is no beep.
  if (isOverCapture(document, destination)) return OverCapture{};

  if (auto reason = writeAtomically(destination, *bytes, callsOf(hooks))) return Failed{*reason};
  // Comes after the write, so a failed save leaves the recovered edit under review. Outside a
  // review, returnToDisk() is not called.
  const bool returnedToDisk = document.isReviewingRecovery() && document.returnToDisk();
  return Saved{destination.filename().string(), returnedToDisk};
}

EditorNotice notice(const Outcome& outcome) {
  using Kind = EditorNotice::Kind;
  struct Visitor {
    EditorNotice operator()(const Saved& saved) const {
      if (saved.returnedToDisk) return {savedAsMessage(saved.fileName), Kind::success, 4};
      return {phrased("已另存為 " + saved.fileName, "Saved as " + saved.fileName), Kind::success, 1.6};
    }
    EditorNotice operator()(const OverCapture&) const {
      return {phrased("不能存到原本的圖片上，請換一個檔名",
                      "The picture cannot be saved over the original; choose another name"),
              Kind::warning, 3};
    }
    EditorNotice operator()(const NameRefused& refused) const {
      return {saveRefusalMessage(refused.refusal), Kind::warning, 3};
    }
    EditorNotice operator()(const Failed& failed) const {
      const std::string reason = failureText(failed.error);
      return {phrased("無法儲存：" + reason, "It could not be saved: " + reason), Kind::failure, 4};
    }
  };
  // std::visit needs an overload for each alternative, so a new kind of outcome will not compile
  // until it has a message here.
  return std::visit(Visitor{}, outcome);
}

}  // namespace Vorell::PictureCopy
