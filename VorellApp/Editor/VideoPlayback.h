#pragma once

#include "VorellApp/Editor/VideoParts.h"
#include "VorellCore/Document/EditorError.h"
#include "VorellCore/Video/MediaFailure.h"
#include "VorellCore/Video/VideoEdit.h"
#include "VorellPlatform/Media/FrameGenerator.h"

#include <QImage>
#include <QObject>

#include <functional>
#include <memory>
#include <optional>
#include <variant>

namespace VorellPlatform {
class CompositionPlayer;
class VideoSession;
}  // namespace VorellPlatform

namespace Vorell {

class VideoWorkbench;

// Playing the video the workbench shows: the player, made on first use, and the edit it was last
// given, so that nothing plays an edit the session no longer holds; the play button's face, the
// time readout, and the frame at the playhead for reading text. Main thread only.
class VideoPlayback : public QObject {
  Q_OBJECT

public:
  explicit VideoPlayback(VideoWorkbench& workbench);
  ~VideoPlayback() override;

  // The player, made on first use; none when no player can start here.
  VorellPlatform::CompositionPlayer* player();
  bool isPlaying() const;
  // The player holds the current edit of the session on show.
  bool isCurrent() const;
  // Gives the player, the timeline and the filmstrip the current edit at that moment (kept within
  // the edited length); true when the player then holds it.
  bool render(double wanted);
  // Empties the player; it holds no edit until the next `render`.
  void clear();
  // Moves the player to the moment, exactly, while it holds a video.
  void seekExactly(double seconds);
  void pause();
  void togglePlay();
  // While the timeline is held the player waits; let go, it plays on if it played before.
  void hold(bool held);
  // The player moved on to `seconds`.
  void tick(double seconds);
  void showTime();
  void refreshButton();

  // Makes frames of the session on show, as edited.
  std::unique_ptr<VorellPlatform::FrameGenerator> makeGenerator(
      const VorellPlatform::FrameGenerator::Settings& settings) const;
  // A picture of the edited video's frame at the playhead for text recognition; `done` gets
  // none without a video with a picture, the picture, or why there is none.
  using ReadingFrame = std::variant<std::optional<QImage>, EditorError, MediaFailure>;
  void frameForReading(std::function<void(ReadingFrame)> done);

private:
  VideoWorkbench& workbench_;
  std::unique_ptr<VorellPlatform::CompositionPlayer> player_;
  bool playerTried_ = false;
  std::weak_ptr<VorellPlatform::VideoSession> renderedSession_;
  std::optional<VideoEdit> renderedEdit_;
  bool playsOnWhenLetGo_ = false;
  int timeWidth_ = 0;
};

}  // namespace Vorell
