#pragma once

#include "VorellCore/Sound/WaveSound.h"

#include <memory>

namespace VorellPlatform {

// One sound started on an output; it keeps playing on its own.
class PlayingSound {
public:
  virtual ~PlayingSound() = default;
  virtual bool isPlaying() const = 0;
};

// Where sounds go. Each start is independent, so starts overlap.
class SoundOutput {
public:
  virtual ~SoundOutput() = default;
  // None when the sound cannot be started; that is never reported further.
  virtual std::shared_ptr<PlayingSound> start(const Vorell::WaveSound& sound) = 0;
};

}  // namespace VorellPlatform
