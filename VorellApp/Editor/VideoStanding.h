#pragma once

#include "VorellApp/Editor/VideoParts.h"
#include "VorellCore/Marks/HeldCapture.h"

#include <QObject>
#include <QString>

namespace Vorell {

class VideoWorkbench;

// What the workbench does when the files of the video on show stop standing as held: a folder
// gone for a while is told once and waited for, files changed elsewhere open the video again as
// they now are, and unkept cuts are never written over but warned of. Main thread only.
class VideoStanding : public QObject {
  Q_OBJECT

public:
  using Standing = HeldCapture::Standing;

  explicit VideoStanding(VideoWorkbench& workbench);
  ~VideoStanding() override;

  // Pauses and shows the standing at the playhead's position; false, as nothing may go on.
  bool show(Standing standing, bool tellAgain, double position);
  // `tellAgain` is false for a look taken without the user's action (work finishing in the
  // background), which does not repeat a warning already told for the video on show.
  void react(Standing standing, bool tellAgain = true);
  // Opens the video on show again as its files now are, unless another came on show meanwhile.
  void reopenShown(const VideoSessionPointer& old, Standing standing, bool afterAction);
  // Why the folder of the video on show cannot be read now.
  QString unavailableText() const;

  // The files stand as held again, or another video is on show: warnings may be told again.
  void forgetUnavailableNotice() { lastUnavailableNotice_ = false; }
  void forgetHeldCutsWarning() { heldCutsWarned_ = false; }
  bool lastUnavailableNotice() const { return lastUnavailableNotice_; }

private:
  VideoWorkbench& workbench_;
  bool lastUnavailableNotice_ = false;
  bool heldCutsWarned_ = false;
};

}  // namespace Vorell
