/*
 * Turns timeline key actions into changes of the playhead, the chosen stretch and playback.
 * Marking goes through choose and frame steps through stepFrame. Moves of the playhead first ask
 * checkShownSession, whose true result stops them, then set the timeline and the player to the
 * same time and refresh the time shown. A cut is put back through the workbench's callback.
 */
#include "VorellApp/Editor/VideoTimelineKeys.h"

#include "VorellApp/Editor/VideoControls.h"
#include "VorellApp/Editor/VideoPlayback.h"
#include "VorellApp/Editor/VideoViews.h"
#include "VorellApp/Editor/VideoWorkbench.h"
#include "VorellCore/Phrases/PhraseChooser.h"
#include "VorellCore/Video/VideoEdit.h"

#include <QString>

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>

namespace Vorell {

VideoTimelineKeys::VideoTimelineKeys(VideoWorkbench& workbench) : workbench_(workbench) {}

// Sets the stretch clipped to the edited video, or none when it covers the whole of it. In a 10
// second edit, 3 to 10 becomes a selection, while 0 to 10 clears it. Too short a stretch leaves
// the current selection as it was.
void VideoTimelineKeys::choose(double from, double to) {
  VideoTimelineView* timeline = workbench_.views().timeline();
  const double length = workbench_.editedLength();
  if (!VideoEdit::isLongEnough(to - from)) return;
  const double lower = std::max(from, 0.0);
  const double upper = std::min(to, length);
  if ((lower > 0 || to < length) && lower <= upper) {
    timeline->setSelection(VideoEdit::Stretch{lower, upper});
  } else {
    timeline->setSelection(std::nullopt);
  }
  timeline->update();
  workbench_.refreshControls();
}

void VideoTimelineKeys::handleKey(VideoTimelineView::Key key) {
  VideoWorkbench& workbench = workbench_;
  if (!workbench.hasPictureOnShow()) return;
  using Key = VideoTimelineView::Key;
  VideoTimelineView* timeline = workbench.views().timeline();
  const double playhead = timeline->position();
  const auto& chosen = timeline->selection();
  switch (key) {
    case Key::playPause:
      workbench.playback().togglePlay();
      return;
    case Key::back:
      stepFrame(-1);
      return;
    case Key::forward:
      stepFrame(1);
      return;
    case Key::markStart:
      // A chosen end that lies after the playhead is kept; otherwise the stretch runs to the end
      // of the edit. Marking the end mirrors this with the chosen start and 0.
      choose(playhead, chosen && chosen->end > playhead ? chosen->end : workbench.editedLength());
      return;
    case Key::markEnd:
      choose(chosen && chosen->start < playhead ? chosen->start : 0, playhead);
      return;
    case Key::cut:
      if (!chosen) {
        workbench.tell(VideoControls::howToText(), NoticeKind::info, 5);
      } else if (workbench.cutSelection) {
        workbench.cutSelection();
      }
      return;
    case Key::clear:
      timeline->setSelection(std::nullopt);
      timeline->update();
      workbench.refreshControls();
      return;
    case Key::start:
      if (!workbench.checkShownSession(true)) {
        timeline->setPosition(0);
        timeline->update();
        workbench.playback().seekExactly(0);
        workbench.playback().showTime();
      }
      return;
    case Key::end:
      workbench.playback().pause();
      if (!workbench.checkShownSession(true)) {
        const double length = workbench.editedLength();
        timeline->setPosition(length);
        timeline->update();
        workbench.playback().seekExactly(length);
        workbench.playback().showTime();
      }
      return;
  }
}

void VideoTimelineKeys::stepFrame(int frames) {
  VideoWorkbench& workbench = workbench_;
  if (!workbench.hasPictureOnShow()) return;
  // Paused first, so that playback does not carry the playhead on after the step.
  workbench.playback().pause();
  if (workbench.checkShownSession(true)) return;
  VideoTimelineView* timeline = workbench.views().timeline();
  // With a frame time of 0.04, one step on from 1.00 gives 1.04. The clamp below makes a step back
  // at 0, or on at the end, stay there.
  const double moved = timeline->position() + frames * workbench.session()->frameTime();
  const double position = std::clamp(moved, 0.0, workbench.editedLength());
  timeline->setPosition(position);
  timeline->update();
  workbench.playback().seekExactly(position);
  workbench.playback().showTime();
  workbench.playback().refreshButton();
}

void VideoTimelineKeys::restoreFromTimeline(int index) {
  VideoWorkbench& workbench = workbench_;
  const auto& session = workbench.session();
  if (!session || index < 0 || index >= static_cast<int>(session->currentEdit().cuts.size())) return;
  const auto& cut = session->currentEdit().cuts[static_cast<std::size_t>(index)];
  // Taken before restoreCut runs, since cut refers into the session's list, which the restoring
  // may change.
  const double length = cut.end - cut.start;
  if (!workbench.restoreCut || !workbench.restoreCut(index) || !workbench.canEdit()) return;
  const std::string seconds = QString::asprintf("%.1f", length).toStdString();
  workbench.tell(QString::fromStdString(phrase("剪掉的 " + seconds + " 秒放回來了（Ctrl+Z 再剪掉）",
                                               "The " + seconds + " s taken out are back (Ctrl+Z takes them out again)",
                                               currentInterfaceLanguage())),
                 NoticeKind::info, 3);
}

}  // namespace Vorell
