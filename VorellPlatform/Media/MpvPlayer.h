#pragma once

#include "VorellPlatform/Media/CompositionPlayer.h"

#include <memory>
#include <string>

namespace VorellPlatform {

// The composition player over libmpv: the kept stretches become one timeline of mpv's edit list,
// several sound tracks are mixed in its filter graph, and a thread of its own renders each frame
// in software when it is due, so no graphics driver is needed.
class MpvPlayer final : public CompositionPlayer {
  Q_OBJECT

public:
  MpvPlayer();
  ~MpvPlayer() override;

  // False when libmpv could not start; such a player shows and plays nothing.
  bool isWorking() const;

  // mpv's edit list for the composition's stretches; empty without any.
  static std::string editList(const Composition& composition);

  void setComposition(const Composition& composition) override;
  void clear() override;
  bool hasComposition() const override;
  double rate() const override;
  void play() override;
  void pause() override;
  void seek(double seconds) override;
  void stepFrames(int count) override;
  double currentSeconds() const override;
  QImage currentPicture() const override;
  void setPictureSize(QSize pixels) override;
  long long droppedFrames() const override;

private:
  void serveEvents();
  void publishPicture();
  void setRate(double rate);

  struct Private;
  std::unique_ptr<Private> d_;
};

}  // namespace VorellPlatform
