/*
 * Moves the playhead across edits and frame steps, decides whether an edit may go on, and words
 * the notices. The functions keep no state between calls. `refusesEditing` tests the standing
 * first, then sharing, version and player, and leaves what passes to `whileChecking`, which asks
 * for the content proof.
 */
#include "VorellCore/Video/VideoCutRules.h"

#include "VorellCore/Phrases/PhraseChooser.h"

#include <algorithm>
#include <cstdio>

namespace Vorell::VideoCutRules {

using Standing = HeldCapture::Standing;

namespace {

std::string oneDecimal(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", value);
  return text;
}

Refusal whileChecking(const EditingRecord& record) {
  if (record.fromLaterVersion) return Refusal::none;
  // An unknown sharing equals neither true nor false, so it falls through to the proof.
  if (record.lastKnownSharing == true && !record.filesUnavailable) return Refusal::none;
  return record.proven ? Refusal::none : Refusal::stillChecking;
}

}  // namespace

// Goes by way of the recorded time. If `after` newly cuts 2 to 5 s of a 10 s video, playhead 7
// becomes 4, and 3, now inside the cut, lands on the join at 2.
double keptPlayhead(const VideoEdit& before, const VideoEdit& after, double duration, double playhead) {
  // `true` makes a playhead on a join count as the start of the later stretch.
  const double recorded = before.originalTime(playhead, duration, true);
  return after.editedTime(recorded, duration);
}

double steppedPlayhead(const VideoEdit& edit, double duration, double playhead, int frames, double frameTime) {
  const double moved = playhead + frames * frameTime;
  // The inner max keeps the upper bound from falling below 0, which std::clamp requires; negative
  // `frames` step back.
  return std::clamp(moved, 0.0, std::max(0.0, edit.editedDuration(duration)));
}

// The first test that matches decides, so reordering them changes which refusal is told.
Verdict refusesEditing(const EditingRecord& record) {
  if (!record.hasSession) return {};
  switch (record.standing) {
    case Standing::changedElsewhere:
      return {Refusal::showStanding};
    case Standing::inConflict:
      // In conflict, only an existing edit with unkept changes goes on, and only if it is neither
      // shared nor from a later version.
      if (record.makesNewEdit || !record.hasUnkeptChanges || record.sidecarShared || record.fromLaterVersion) {
        return {Refusal::showStanding};
      }
      return {whileChecking(record)};
    case Standing::asHeld:
    case Standing::temporarilyUnavailable:
      break;
  }
  if (record.sidecarShared) return {Refusal::sharedReadOnly};
  if (record.fromLaterVersion) return {Refusal::laterVersion};
  // Stands before the player test, so this case never asks for a render.
  if (!record.makesNewEdit && record.standing == Standing::temporarilyUnavailable && record.lastKnownSharing == false) {
    return {whileChecking(record)};
  }
  // An up-to-date player is not enough: sharing must be known to be false, and unknown counts as
  // unavailable.
  if (record.playerUpToDate) {
    if (record.lastKnownSharing == false) return {whileChecking(record)};
    return {Refusal::folderUnavailable};
  }
  if (record.standing != Standing::asHeld) return {Refusal::showStanding};
  // `renderFirst` is set whatever `whileChecking` answers, so it can accompany `stillChecking`.
  return {whileChecking(record), true};
}

std::string cutNotice(double length) {
  const auto n = oneDecimal(length);
  return phrased("已剪掉 " + n + " 秒。如果剪錯了，按時間軸下方的小剪刀就能放回去",
                 n + " s taken out. If that was a slip, click the little scissors under the timeline to put it back");
}

std::string keepNotice(double length) {
  const auto n = oneDecimal(length);
  return phrased(
      "只留下選取的 " + n + " 秒。時間軸下方的小剪刀可以放回剪掉的部分",
      "Kept only the " + n + " s chosen. The little scissors under the timeline put back what was taken out");
}

std::string cutPrompt(bool forKeeping) {
  return forKeeping ? phrased("選擇要保留的片段：拖動兩端，再按一次「保留」",
                              "Choose the stretch to keep: drag its ends, then press Keep again")
                    : phrased("選擇要剪掉的片段：拖動兩端，再按一次「剪下」",
                              "Choose the stretch to take out: drag its ends, then press Cut again");
}

std::string refusedCutText(std::size_t cuts, std::size_t added) {
  // A sum equal to the limit still fits, so the refusal is then put down to length.
  if (cuts + added > VideoEdit::maximumCuts) {
    return phrased("這段影片剪掉的片段已經到上限，沒有再剪掉任何東西",
                   "This video has as many stretches taken out as it can hold; nothing more was taken out");
  }
  return phrased("這個片段太短，或剪掉之後影片就什麼都不剩了",
                 "That stretch is too short, or taking it out would leave nothing of the video");
}

std::string stillCheckingText() {
  return phrased("Vorell 還在檢查這段影片，檢查完就可以剪輯。",
                 "Vorell is still checking this video. It can be cut once that is done.");
}

std::string sharedReadOnlyText() {
  return phrased(
      "唯讀：這裡有另一個擷取共用這個擷取的標註或剪輯。要編輯的話，請把這個擷取單獨拷貝到另一個資料夾，"
      "在那裡編輯拷貝。這裡的東西都沒有移動或改名。",
      "Read-only: another capture here shares this capture's marks or cuts. To edit, copy this capture alone into "
      "another folder and edit the copy there. Nothing here is moved or renamed.");
}

std::string laterVersionText() {
  return phrased("這段影片是用較新的 Vorell 剪輯的。這個版本保持原樣，以免覆蓋那些剪輯；仍然可以播放和另存到別處。",
                 "This video was cut with a newer Vorell. This one leaves it as it is, so as not to write over those "
                 "cuts; it can still be played and saved elsewhere.");
}

}  // namespace Vorell::VideoCutRules
