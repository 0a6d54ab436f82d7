/*
 * Decides which of the video's buttons can be pressed and what they show, from the given state and
 * the current interface language alone. Nothing is remembered between calls, so a caller asks
 * again whenever either changes.
 */
#include "VorellApp/Editor/VideoControls.h"

#include "VorellCore/Phrases/PhraseChooser.h"

namespace Vorell::VideoControls {

QString howToText() {
  return phrased(u"在時間軸上拖曳選一段，再按上面的「剪掉」或「保留」。I 和 O 標出開頭和結尾，Delete 剪掉它。",
                 u"Drag along the timeline to choose a stretch, then press Cut or Keep above. I and O mark its start "
                 u"and end, and Delete takes it out.");
}

ButtonState cutState(const ControlState& state) {
  return {state.hasPicture && !state.isSaving && state.editable, "vorell.cut",
          phrase("剪掉", "Cut", currentInterfaceLanguage())};
}

ButtonState keepState(const ControlState& state) {
  return {state.hasPicture && !state.isSaving && state.editable, "vorell.keep",
          phrase("保留", "Keep", currentInterfaceLanguage())};
}

ButtonState soundState(const ControlState& state) {
  // Needs sound in the video itself, even for putting it back; removesSound changes only the
  // symbol and words.
  const bool enabled = state.hasPicture && !state.isSaving && state.editable && state.hasSound;
  if (state.removesSound)
    return {enabled, "vorell.sound.off", phrase("恢復聲音", "Unmute", currentInterfaceLanguage())};
  return {enabled, "vorell.sound", phrase("靜音", "Mute", currentInterfaceLanguage())};
}

ButtonState saveState(const ControlState& state) {
  const InterfaceLanguage language = currentInterfaceLanguage();
  // The editable flag is not asked, so an edit already made can be saved while further editing is
  // barred. Saving disables the button and changes its words.
  return {
      state.hasPicture && !state.isSaving && !state.isOriginal, "vorell.save",
      state.isSaving ? phrase("儲存中…", "Saving…", language) : phrase("快速儲存剪輯", "Quick Save Edit", language)};
}

ButtonState saveAsState(const ControlState& state) {
  // Open to an unedited video too, unlike the quick save.
  return {state.hasPicture && !state.isSaving, "vorell.save.as",
          phrase("另存為…", "Save As…", currentInterfaceLanguage())};
}

ButtonState revertState(const ControlState& state) {
  // Takes both an edit to undo and leave to edit.
  return {state.hasPicture && !state.isSaving && state.editable && !state.isOriginal, "vorell.revert",
          phrase("還原", "Revert", currentInterfaceLanguage())};
}

QString soundTip(const ControlState& state) {
  // Tested first, so sound that was left out is explained as such even when hasSound is false.
  // With no picture, the general tip below applies.
  if (state.removesSound) return phrased(u"聲音已拿掉。按一下放回來", u"The sound is left out. Press to put it back");
  if (state.hasPicture && !state.hasSound) return phrased(u"這支影片沒有聲音", u"This video has no sound");
  return phrased(u"存出的影片不帶聲音，例如去掉背景的雜音",
                 u"The saved video has no sound, for instance to be rid of noise in the background");
}

}  // namespace Vorell::VideoControls
