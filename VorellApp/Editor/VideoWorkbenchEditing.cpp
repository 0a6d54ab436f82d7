/*
 * Builds one cutting object and one saving object and hangs them on the workbench's action
 * members. A press on a button runs an action, the action calls the object, and the object reaches
 * back into the workbench through the small functions of its host: reading the session and
 * playhead, rendering, telling notices. The actions share ownership of the two objects, which
 * therefore live as long as some action still holds them. The host functions look the workbench up
 * anew on each call, so they follow whatever session is on show at that moment. Before
 * `installVideoEditing` runs, these actions are empty functions unless set elsewhere.
 */
#include "VorellApp/Editor/VideoWorkbenchEditing.h"

#include "VorellApp/Editor/VideoCutting.h"
#include "VorellApp/Editor/VideoFilmstrip.h"
#include "VorellApp/Editor/VideoLoading.h"
#include "VorellApp/Editor/VideoPlayback.h"
#include "VorellApp/Editor/VideoSaving.h"
#include "VorellApp/Editor/VideoStanding.h"
#include "VorellApp/Editor/VideoViews.h"
#include "VorellApp/Editor/VideoWorkbench.h"
#include "VorellPlatform/Sound/CaptureSound.h"

#include <QApplication>
#include <QPointer>

#include <memory>

namespace Vorell {

namespace {

// The switch has no default, so a compiler that warns about unhandled enumerators can point here
// when a kind is added.
NoticeKind kindOf(EditorNotice::Kind kind) {
  switch (kind) {
    case EditorNotice::Kind::success:
      return NoticeKind::success;
    case EditorNotice::Kind::info:
      return NoticeKind::info;
    case EditorNotice::Kind::warning:
      return NoticeKind::warning;
    case EditorNotice::Kind::failure:
      return NoticeKind::failure;
  }
  // Reached only by a value outside the four named kinds; such a notice is shown as plain
  // information.
  return NoticeKind::info;
}

}  // namespace

void installVideoEditing(VideoWorkbench& workbench) {
  // A `QPointer` turns null when its object is destroyed. Holding the workbench this way also
  // avoids an ownership ring, since the workbench owns the actions, and the actions own the
  // objects that call back into it.
  QPointer<VideoWorkbench> bench(&workbench);
  const auto session = [bench] { return bench ? bench->session() : VideoWorkbench::SessionPointer(); };
  const auto tell = [bench](const EditorNotice& notice) {
    if (bench) bench->tell(QString::fromStdString(notice.text), kindOf(notice.kind), notice.seconds);
  };
  const auto beep = [] { QApplication::beep(); };
  const auto isSaving = [bench] { return bench && bench->isSaving(); };
  const auto refresh = [bench] {
    if (bench) bench->refreshControls();
  };
  // With no workbench or timeline the playhead reads as 0.0, so callers need no separate case for
  // it.
  const auto position = [bench] {
    return bench && bench->views().timeline() ? bench->views().timeline()->position() : 0.0;
  };
  const auto setPosition = [bench](double at) {
    if (bench && bench->views().timeline()) {
      bench->views().timeline()->setPosition(at);
      bench->views().timeline()->update();
    }
  };
  // False covers both a workbench that is gone and a render that did not leave the player current.
  const auto render = [bench](double at) { return bench && bench->playback().render(at); };
  const auto announce = [bench] {
    if (bench) bench->announceEdit(bench->session());
  };
  const auto pause = [bench] {
    if (bench) bench->playback().pause();
  };

  // The workbench's `checkShownSession` answers with an error or nothing, while the host wants a
  // yes or no, hence the negation: no error becomes true, and a missing workbench becomes false.
  // The same holds for the saving host below.
  auto cutting = std::make_shared<VideoCutting>(VideoCutting::Host{
      .session = session,
      .position = position,
      .setPosition = setPosition,
      .selection =
          [bench] {
            return bench && bench->views().timeline() ? bench->views().timeline()->selection()
                                                      : std::optional<VideoEdit::Stretch>();
          },
      .setSelection =
          [bench](std::optional<VideoEdit::Stretch> stretch) {
            if (bench && bench->views().timeline()) {
              bench->views().timeline()->setSelection(stretch);
              bench->views().timeline()->update();
            }
          },
      .isSaving = isSaving,
      .playerUpToDate = [bench] { return bench && bench->playback().isCurrent(); },
      .render = render,
      .showStanding =
          [bench](HeldCapture::Standing standing, double at) {
            // The `true` stands where `checkShownSession` passes its `announce`.
            if (bench) bench->standing().show(standing, true, at);
          },
      .refreshControls = refresh,
      .announceEdit = announce,
      .stopFilmstrip =
          [bench] {
            if (bench) bench->filmstrip().stop();
          },
      .startProving =
          [bench] {
            // Does nothing while a proving is under way, so repeated edits do not start a second
            // one beside it.
            if (bench && !bench->loading().isProving() && bench->session())
              bench->loading().startProving(bench->session());
          },
      .onFolderUnavailable =
          [bench] {
            if (bench && bench->onFolderUnavailable) bench->onFolderUnavailable();
          },
      .pausePlayer = pause,
      .checkShownSession = [bench] { return bench && !bench->checkShownSession(true); },
      .seekExactly = {},
      .tell = tell,
      .beep = beep,
      .playCaptureSound = [] { VorellPlatform::playCaptureSound(); },
  });
  auto saving = std::make_shared<VideoSaving>(VideoSaving::Host{
      .session = session,
      .isSaving = isSaving,
      .setSaving =
          [bench](bool now) {
            if (bench) bench->setSaving(now);
          },
      .pausePlayer = pause,
      .checkShownSession = [bench] { return bench && !bench->checkShownSession(true); },
      .refreshControls = refresh,
      .position = position,
      .setPosition = setPosition,
      .render = render,
      .announceEdit = announce,
      .reactToStanding =
          [bench](HeldCapture::Standing standing, const EditorError&) {
            // Only the standing decides the reaction; the error passed along is not used.
            if (bench) bench->standing().react(standing);
          },
      .onSaved =
          [bench](const std::filesystem::path& url) {
            if (bench && bench->onSaved) bench->onSaved(url);
          },
      .window = [bench]() -> QWidget* {
        // Asked for at each call rather than captured, so the answer stays right if the stage is
        // moved to another window.
        return bench && bench->views().stage() ? bench->views().stage()->window() : nullptr;
      },
      .tell = tell,
      .beep = beep,
  });

  // Each action copies the shared pointer, which is what keeps the object alive after this
  // function returns.
  workbench.cutSelection = [cutting] { cutting->cutSelection(); };
  workbench.keepSelection = [cutting] { cutting->keepSelection(); };
  workbench.toggleSound = [cutting] { cutting->toggleSound(); };
  workbench.revert = [cutting] { cutting->revert(); };
  workbench.undo = [cutting] { cutting->undo(); };
  workbench.redo = [cutting] { cutting->redo(); };
  workbench.restoreCut = [cutting](int index) { return cutting->restoreCut(true, index); };
  workbench.savePressed = [saving] { saving->savePressed(); };
  workbench.saveAs = [saving] { saving->saveAs(); };
  workbench.saveCopy = [saving](const VideoWorkbench::SessionPointer& shown, const std::filesystem::path& destination,
                                std::function<void(bool)> done) {
    saving->saveCopy(shown, destination, std::move(done));
  };
  // Copying runs the same save as the save button, with the clipboard function handed along to
  // receive the file.
  workbench.copyEditedFile = [saving](std::function<void(const std::filesystem::path&)> toClipboard) {
    saving->savePressed(std::nullopt, std::move(toClipboard));
  };
}

}  // namespace Vorell
