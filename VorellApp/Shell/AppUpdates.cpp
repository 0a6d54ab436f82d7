/*
 * Makes the update centre on first use and ties it to the rest of the application through
 * callbacks. The centre asks through them whether a capture or the welcome is in the way, and
 * reports back with notices and a refresh of the settings pane. When an installed update wants its
 * program started, the path is stored and an ordinary quit is requested, so the path can be read
 * as the application ends. The callbacks hold guarded pointers and do nothing, or answer false,
 * once their target is gone.
 */
#include "VorellApp/Shell/AppUpdates.h"

#include "VorellApp/Interface/NoticeCenter.h"
#include "VorellApp/Interface/Screens.h"
#include "VorellApp/Shell/AppDelegate.h"
#include "VorellApp/Shell/LauncherBar.h"
#include "VorellApp/Updates/UpdateCenter.h"
#include "VorellApp/Welcome/WelcomeWindowController.h"
#include "VorellCore/Phrases/PhraseChooser.h"

#include <QPointer>
#include <QWidget>

#include <utility>

namespace Vorell {

AppUpdates::AppUpdates(AppDelegate& delegate) : delegate_(delegate) {}

AppUpdates::~AppUpdates() = default;

UpdateCenter& AppUpdates::center() {
  if (center_) return *center_;
  QPointer<AppDelegate> delegate(&delegate_);
  QPointer<AppUpdates> self(this);
  // Beside the bar while it shows, else at the top of the screen under the pointer.
  const auto noticePlace = [delegate] {
    LauncherBar* launcher = delegate ? delegate->launcherIfMade() : nullptr;
    if (!launcher || !launcher->isShown() || !launcher->panel()) return MessagePlace::top();
    return MessagePlace::by(currentPlacementScreens().toPlacement(QRectF(launcher->panel()->frameGeometry())));
  };
  UpdateCenter::Callbacks callbacks;
  callbacks.sayWaiting = [noticePlace] {
    showNotice(phrase(u"Vorell 有新版可以看了：設定 › 疑難排解 › 看更新內容…",
                      u"A new Vorell version is ready to look at: Settings › Help › See What's New…",
                      currentInterfaceLanguage()),
               NoticeKind::info, noticePlace(), 8);
  };
  callbacks.sayLooking = [noticePlace] {
    showNotice(
        phrase(u"Vorell 正在看有沒有新版，請稍候再按一次。",
               u"Vorell is already looking for a new version. Try again in a moment.", currentInterfaceLanguage()),
        NoticeKind::info, noticePlace(), 4);
  };
  callbacks.changed = [delegate] {
    if (delegate) delegate->parts().refreshSettingsPane();
  };
  callbacks.isCapturing = [delegate] {
    if (!delegate) return false;
    // An area still being chosen for a recording counts too, although nothing is being recorded
    // yet.
    const CommandState state = delegate->parts().commandState();
    return state.captureBusy || state.recordingHeld || state.recordingChoosesArea;
  };
  callbacks.isWelcoming = [delegate] {
    // The hasWelcome() test must come first: welcome() would otherwise make the controller just to
    // answer this question.
    if (!delegate || !delegate->welcoming().hasWelcome()) return false;
    QWidget* window = delegate->welcoming().welcome().window();
    return window && window->isVisible();
  };
  // An installed update starts the new program through the second-launch handover: it waits for
  // this copy's lock, which this copy gives up as it ends.
  center_ =
      UpdateCenter::make(UpdateCenter::builtBundle(), std::move(callbacks),
                         UpdateCenter::signedUpdaterMaking([self, delegate](const std::filesystem::path& program) {
                           if (!self || !delegate) return;
                           // Stored before the request, because terminateRequested() may end the
                           // application right away and the path has to be in place by then.
                           self->relaunchAfterQuit_ = program;
                           delegate->quitting().terminateRequested(AppQuitting::TerminateSource::program);
                         }));
  // Has to follow the assignment to center_, since it returns early while there is no centre.
  followAutomaticChecks();
  return *center_;
}

void AppUpdates::followAutomaticChecks() {
  if (!center_ || !center_->updater) return;
  const bool wanted = delegate_.settings().checksForUpdates();
  // The updater is written to only on a difference. With the setting off and the updater on, the
  // first call turns it off and a second call changes nothing.
  if (center_->updater->automaticallyChecksForUpdates() != wanted) {
    center_->updater->setAutomaticallyChecksForUpdates(wanted);
  }
}

}  // namespace Vorell
