/*
 * Reads the words in a picture or a video frame and hands them to the user, guarding against
 * changes made while the recognizer works. Both readings follow one path: obtain the image, start
 * the recognizer, check on its answer that the source is still the same, then present the text or
 * a notice. Failures go first to the window's standingError hook and become a notice if it
 * declines. On every path the ended hook runs once, as the last step.
 */
#include "VorellApp/Editor/EditorTextReading.h"

#include "VorellApp/Interface/NoticeCenter.h"
#include "VorellCore/Phrases/PhraseChooser.h"

#include <functional>
#include <optional>
#include <utility>
#include <variant>

namespace Vorell {

namespace {

constexpr double failureSeconds = 4;
constexpr double nothingFoundSeconds = 3;

void notice(const std::string& traditionalChinese, const std::string& english, NoticeKind kind, double seconds) {
  showNotice(QString::fromStdString(phrase(traditionalChinese, english, currentInterfaceLanguage())), kind,
             MessagePlace::bottom(), seconds);
}

void tellFailure(const std::string& reason) {
  notice("文字辨識失敗：" + reason, "Text recognition failed: " + reason, NoticeKind::failure, failureSeconds);
}

// The words read are handed on, or the reader is told there were none.
void hand(const QString& text, const std::function<void(const QString& text)>& present) {
  if (text.isEmpty()) {
    // This notice takes the place of the working notice, which is why that one isn't hidden
    // separately here.
    notice("這張圖裡找不到文字", "No text was found in this picture", NoticeKind::warning, nothingFoundSeconds);
    return;
  }
  hideWorkingNotice();
  if (present) present(text);
}

}  // namespace

EditorTextReading EditorTextReading::standard() {
  return {[](const QImage& picture, std::function<void(Recognized)> done) {
            TextResults::recognize(picture, std::move(done));
          },
          [](const QString& text) { TextResults::copyRecognizedText(text, true); }};
}

// Steps before the recognizer starts can fail at once, so the ended hook may run before this
// method returns.
void EditorTextReading::readPicture(const std::shared_ptr<EditorDocument>& document, PictureHooks hooks) const {
  const auto fail = [hooks](const EditorError& error) {
    hideWorkingNotice();
    if (!hooks.standingError || !hooks.standingError(error)) tellFailure(failureText(error));
    if (hooks.ended) hooks.ended();
  };

  if (auto refusal = document->ensureAsHeld()) return fail(*refusal);
  // The edit and the file state are taken before the image is made, so a change during rendering
  // also shows up in the later comparison.
  const PictureEdit edit = document->history().current;
  const auto state = document->sourceState();
  // A blank picture has no source files, so a missing state is a failure for the others alone.
  if (!document->blankSize() && !state) return fail(EditorError::changedElsewhere());
  auto picture = document->imageForReading();
  if (auto* error = std::get_if<EditorError>(&picture)) return fail(*error);

  // The presenter is copied into the callback, as this object may be gone when the answer comes.
  // The document is held by shared pointer for the same reason.
  recognize(std::get<QImage>(picture), [document, edit, state, hooks, fail, present = present](Recognized result) {
    if (const auto* error = std::get_if<TextRecognitionError>(&result)) {
      hideWorkingNotice();
      tellFailure(message(*error, currentInterfaceLanguage()));
      if (hooks.ended) hooks.ended();
      return;
    }
    const auto shown = hooks.documentOnShow ? hooks.documentOnShow() : nullptr;
    // Without a documentOnShow hook the shown document is null and the text is refused, so a
    // caller must supply it.
    if (shown != document) return fail(EditorError::changedElsewhere());
    // The same document can still have been edited, or its files changed, during the reading; this
    // compares both with what was taken at the start.
    if (auto changed = document->verifyUnchanged(edit, state)) return fail(*changed);

    hand(std::get<QString>(result), present);
    if (hooks.ended) hooks.ended();
  });
}

void EditorTextReading::readFrame(FrameHooks hooks) const {
  const auto fail = [hooks](const EditorError& error) {
    hideWorkingNotice();
    if (!hooks.standingError || !hooks.standingError(error)) tellFailure(failureText(error));
    if (hooks.ended) hooks.ended();
  };
  // Two waits follow one another, for the frame and for the recognizer, so the hooks and both
  // functions are copied into the callbacks. The frame hook itself must be set, for it is called
  // unchecked.
  hooks.frame([hooks, fail, recognize = recognize, present = present](FrameHooks::Frame frame) {
    if (const auto* error = std::get_if<EditorError>(&frame)) return fail(*error);
    if (const auto* other = std::get_if<std::string>(&frame)) {
      hideWorkingNotice();
      tellFailure(*other);
      if (hooks.ended) hooks.ended();
      return;
    }
    const auto& picture = std::get<std::optional<QImage>>(frame);
    // No frame and no error: the reading ends without a message, but the working notice still has
    // to go.
    if (!picture) {
      hideWorkingNotice();
      if (hooks.ended) hooks.ended();
      return;
    }
    recognize(*picture, [hooks, fail, present](Recognized result) {
      if (const auto* error = std::get_if<TextRecognitionError>(&result)) {
        hideWorkingNotice();
        tellFailure(message(*error, currentInterfaceLanguage()));
        if (hooks.ended) hooks.ended();
        return;
      }
      // A missing hook counts as unchanged, unlike the picture's documentOnShow, whose absence
      // refuses the text.
      if (auto changed = hooks.unchanged ? hooks.unchanged() : std::nullopt) return fail(*changed);
      hand(std::get<QString>(result), present);
      if (hooks.ended) hooks.ended();
    });
  });
}

}  // namespace Vorell
